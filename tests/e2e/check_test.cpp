// orvalen-intro --check on good and broken intros: the start's lines, then
// the check's own findings and its summary, and the exit status. Every check
// runs with no display and no audio device.

#include "run_fixture.h"

#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Joins two lists of expected lines, the first taken by value and extended, so a case can add its
// own lines after a list built by missingSlideLines.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reads a whole JSON file by streaming it into a document; edit relies on this to load a catalogue
// that writeShow has written.
json readJson(const fs::path& path)
{
    json document;
    std::ifstream(path) >> document;
    return document;
}

// Replaces the file with the text byte for byte; binary mode keeps line ends as given, and the
// temporary stream closes the file before the call returns.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Changes one catalogue of the intro in `folder`
void edit(const std::string& folder, const char* catalogue, const std::function<void(json&)>& change)
{
    // catalogue is a file name under assets/, such as sprites.json; the file is read, changed in
    // memory and written back indented by two spaces, so a later edit in the same case sees an
    // earlier one.
    const fs::path path = fs::path(folder) / "assets" / catalogue;
    json document = readJson(path);
    change(document);
    writeText(path, document.dump(2));
}

// The line a check writes when the show asks for a sprite the sprites catalogue lacks; use says
// where in the show, as in "for entry 7 (0:42 to 0:49)".
std::string showNeeds(const std::string& key, const std::string& use)
{
    return "Check: Problem: The show needs sprite " + key + " " + use + ", and assets/sprites.json gives none.";
}

// A sprite that was not loaded, for a reason of its own or, given its
// texture, because that texture was not
std::string showNeedsLoaded(const std::string& key, const std::string& use, const std::string& texture = "")
{
    // With no texture the reason is an earlier line, hence "(see above)"; with one, the texture is
    // named as the cause, so ov2 with blue ends "its texture blue in assets/textures.json was not
    // loaded."
    return "Check: Problem: The show needs sprite " + key + " " + use + "; its entry in assets/sprites.json was not loaded" +
           (texture.empty() ? " (see above)." : ": its texture " + texture + " in assets/textures.json was not loaded.");
}

// The graphics and audio libraries' own lines, which a start writes and the
// check does not: its findings say more, and say it first
const char* const loopRefused = "LoopPoints offset val must be in range [0, Duration).";

// Lines the media library writes itself begin with "Failed to "; the comparison with a start drops
// them, since the check never writes them.
bool fromTheMediaLibrary(const std::string& line)
{
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    return line.rfind("Failed to ", 0) == 0;
}

// One intro to check: how the complete intro is spoiled, every line expected on standard error,
// and the exit status.
struct CheckCase {
    const char* name;
    std::function<void(const std::string& folder)> spoil; // changes the complete intro of show_fixture
    std::function<std::vector<std::string>(const std::string& folder)> expected; // every line; '*' ends a prefix
    // 0 when the check finds no problem and 1 otherwise; notes alone leave it 0, as in
    // VolumeAboveAHundred.
    int status;
    // A start writes exactly the lines before the "Check: " ones; false where
    // the check reads more than a start (a song the show never plays) or the
    // graphics card decides (a picture larger than the check assumes)
    bool sameAsStart = true;
};

// Lets GoogleTest print a failing case by its name instead of its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// Each case starts from the same complete intro that writeShow writes, so a spoil states only the
// difference and its expected lines name only what follows from it.
const CheckCase checkCases[] = {
    {"GoodIntro", [](const std::string&) {}, [](const std::string&) {
         // The untouched intro: the check writes its summary alone and exits with 0.
         return std::vector<std::string>{"Check: 0 problems, 0 notes."};
     }, 0},
    {"MissingKeys",
     [](const std::string& folder) {
         // Taking away ov5 and black leaves their textures magenta and shade used by no sprite,
         // and emptying the music leaves the song the show starts with missing: three problems and
         // two notes.
         edit(folder, "sprites.json", [](json& d) {
             d["sprites"].erase("ov5");
             d["sprites"].erase("black");
         });
         writeText(fs::path(folder) / "assets/music.json", R"({"music": {}})");
     },
     [](const std::string&) {
         // The managers' own lines come first, in the order they load, then the check's problems,
         // then its notes, then the summary.
         return std::vector<std::string>{
             "SpriteManager: Sprite with key black does not exist.",
             "MusicManager: Song with key song does not exist.",
             "SpriteManager: Sprite with key ov5 does not exist.",
             showNeeds("ov5", "for entry 7 (0:42 to 0:49)"),
             showNeeds("black", "as the fade overlay over every frame"),
             "Check: Problem: The show needs song song to play from the start, and assets/music.json gives none.",
             // Their textures are left over
             "Check: Note: Texture magenta is used by no sprite.",
             "Check: Note: Texture shade is used by no sprite.",
             "Check: 3 problems, 2 notes."};
     },
     1},
    {"SpriteNotLoaded",
     [](const std::string& folder) { edit(folder, "sprites.json", [](json& d) { d["sprites"]["ov2"]["rectX"] = "left"; }); },
     [](const std::string&) {
         // A rectX that is a string stops the sprite from loading; the check points back at the
         // manager's line instead of repeating its reason.
         return std::vector<std::string>{"SpriteManager: Invalid rectX property for [ov2]: must be a number, not string.",
                                         "SpriteManager: Sprite with key ov2 does not exist.",
                                         showNeedsLoaded("ov2", "for entry 4 (0:21 to 0:28)"),
                                         "Check: 1 problem, 0 notes."};
     },
     1},
    {"RepeatedKeysMissing",
     [](const std::string& folder) {
         // title and end are each shown by several entries, so each gets a single finding that
         // names those entries as a pair or a range, with their times.
         edit(folder, "sprites.json", [](json& d) {
             d["sprites"].erase("title");
             d["sprites"].erase("end");
         });
     },
     [](const std::string&) {
         // The thirteen slide keys handed to missingSlideLines; after them come one finding each
         // for title and end and two notes for the textures left unused.
         return missingSlideLines({"ov1", "ov2", "ov3", "ov4", "ov5", "ov6", "ov7", "ov8", "ov9", "ov10", "ov11", "ov12",
                                   "ov13"}) +
                std::vector<std::string>{showNeeds("title", "for entries 1 and 2 (0:00 to 0:14)"),
                                         showNeeds("end", "for entries 16 to 20 (1:45 to 2:20)"),
                                         "Check: Note: Texture lavender is used by no sprite.",
                                         "Check: Note: Texture red is used by no sprite.",
                                         "Check: 2 problems, 2 notes."};
     },
     1},
    {"RectangleOutsideItsTexture",
     [](const std::string& folder) {
         // These four textures are made not repeated, so a rectangle cut from them must lie within
         // their 4 by 4 pixels; ov6's texture stays repeated, which is why its rectangle may reach
         // past the edge.
         edit(folder, "textures.json", [](json& d) {
             for (const char* texture : {"green", "blue", "yellow", "cyan"})
                 d["textures"][texture]["repeated"] = false;
         });
         edit(folder, "sprites.json", [](json& d) {
             // ov1 keeps its 1800 by 1014 rectangle on green's 4 by 4
             d["sprites"]["ov2"].update({{"rectX", 1}, {"rectY", 0}, {"rectW", 3}, {"rectH", 4}}); // fits exactly
             // x runs from -1 to 3, so this rectangle is reported.
             d["sprites"]["ov3"].update({{"rectX", -1}, {"rectY", 0}, {"rectW", 4}, {"rectH", 4}}); // one column left of it
             // A negative width and height flip the picture: x 4 with width -4 covers 0 to 4, so
             // the rectangle stays inside and writes no finding.
             d["sprites"]["ov4"].update({{"rectX", 4}, {"rectY", 4}, {"rectW", -4}, {"rectH", -4}}); // flipped, inside
             d["sprites"]["ov6"].update({{"rectX", 3}, {"rectY", 3}, {"rectW", 2}, {"rectH", 1}});  // repeated: allowed
         });
     },
     [](const std::string&) {
         // Only ov1 and ov3 are reported, with their rectangles as written in the catalogue.
         return std::vector<std::string>{
             "Check: Problem: Sprite ov1's rectangle (x 0, y 0, 1800 by 1014) reaches outside its texture green (4 by 4 "
             "pixels), which is not repeated.",
             "Check: Problem: Sprite ov3's rectangle (x -1, y 0, 4 by 4) reaches outside its texture yellow (4 by 4 "
             "pixels), which is not repeated.",
             "Check: 2 problems, 0 notes."};
     },
     1},
    // The song lasts 6000 ms exactly
    {"LoopPointAtTheEnd",
     [](const std::string& folder) { edit(folder, "music.json", [](json& d) { d["music"]["song"]["loopTo"] = 6000; }); },
     [](const std::string&) {
         // loopRefused is the audio library's own line for a loop point it rejects; the start
         // writes it, so it comes first.
         return std::vector<std::string>{loopRefused,
                                         "Check: Problem: Song song loops back to 6000 ms, at or past its end at 6000 "
                                         "ms, so it loops from its beginning instead.",
                                         "Check: 1 problem, 0 notes."};
     },
     1},
    {"LoopPointPastTheEnd",
     [](const std::string& folder) { edit(folder, "music.json", [](json& d) { d["music"]["song"]["loopTo"] = 90000.5; }); },
     [](const std::string&) {
         // 90000.5 is reported as 90000: the milliseconds are written without their fraction.
         return std::vector<std::string>{loopRefused,
                                         "Check: Problem: Song song loops back to 90000 ms, at or past its end at 6000 "
                                         "ms, so it loops from its beginning instead.",
                                         "Check: 1 problem, 0 notes."};
     },
     1},
    {"LoopPointJustBeforeTheEnd",
     [](const std::string& folder) { edit(folder, "music.json", [](json& d) { d["music"]["song"]["loopTo"] = 5999.9; }); },
     [](const std::string&) { return std::vector<std::string>{"Check: 0 problems, 0 notes."}; }, 0},
    {"LoopPointBeforeTheBeginning",
     [](const std::string& folder) { edit(folder, "music.json", [](json& d) { d["music"]["song"]["loopTo"] = -1; }); },
     [](const std::string&) {
         // A negative loop point gets a reason of its own, before the beginning, instead of the
         // one about the end.
         return std::vector<std::string>{loopRefused,
                                         "Check: Problem: Song song loops back to -1 ms, before its beginning, so it "
                                         "loops from its beginning instead.",
                                         "Check: 1 problem, 0 notes."};
     },
     1},
    {"VolumeAboveAHundred",
     [](const std::string& folder) { edit(folder, "music.json", [](json& d) { d["music"]["song"]["volume"] = 150.5; }); },
     [](const std::string&) {
         // 150.5 is written as 150, and a volume past 100 is only a note, so the status stays 0.
         return std::vector<std::string>{
             "Check: Note: Song song's volume is 150: the player plays nothing louder than 100.",
             "Check: 0 problems, 1 note."};
     },
     0},
    {"FittedSpriteKeepsItsOrigin",
     [](const std::string& folder) {
         // A fitted sprite is placed by its fit, so an originY on it is only noted.
         edit(folder, "sprites.json", [](json& d) { d["sprites"]["title"].update({{"fit", "cover"}, {"originY", 4}}); });
     },
     [](const std::string&) {
         return std::vector<std::string>{"Check: Note: Sprite title is fitted (cover), so its originY is not used.",
                                         "Check: 0 problems, 1 note."};
     },
     0},
    {"FitMisspelt",
     [](const std::string& folder) { edit(folder, "sprites.json", [](json& d) { d["sprites"]["ov1"]["fit"] = "contian"; }); },
     [](const std::string&) {
         // An unknown fit value stops the sprite from loading just as a wrong type does; the check
         // then points back at that line.
         return std::vector<std::string>{"SpriteManager: Invalid fit property for [ov1]: must be none, contain or cover, not contian.",
                                         "SpriteManager: Sprite with key ov1 does not exist.",
                                         showNeedsLoaded("ov1", "for entry 3 (0:14 to 0:21)"),
                                         "Check: 1 problem, 0 notes."};
     },
     1},
    {"UnusedEntriesAreNotes",
     [](const std::string& folder) {
         // One spare entry in each catalogue: a texture no sprite uses, a sprite the show never
         // shows and a song it never plays, each only a note.
         edit(folder, "textures.json", [](json& d) { d["textures"]["spare"] = {{"file", "assets/img/red.png"}}; });
         edit(folder, "sprites.json", [](json& d) { d["sprites"]["extra"] = {{"texture", "red"}}; });
         edit(folder, "music.json", [](json& d) { d["music"]["jingle"] = {{"file", "assets/song.wav"}}; });
     },
     [](const std::string&) {
         return std::vector<std::string>{"Check: Note: Texture spare is used by no sprite.",
                                         "Check: Note: Sprite extra is not in the show.",
                                         "Check: Note: Song jingle is never played: the show plays song only.",
                                         "Check: 0 problems, 3 notes."};
     },
     0},
    {"UnknownNamesAreNotes",
     [](const std::string& folder) {
         // A schema named for an editor is no unknown name
         writeText(fs::path(folder) / "config.json",
                   R"({"$schema": "../schemas/config.schema.json", "fullscreen": false, "fulscreen": true, "titel": "Mine"})");
         // A member beside a catalogue's main one is noted as ignored with no guess, while an
         // unknown property of an entry gets the likely name and the value that stays.
         edit(folder, "textures.json", [](json& d) { d["comment"] = "made by hand"; });
         // A $schema member writes no note here, as in config.json.
         edit(folder, "music.json", [](json& d) { d["$schema"] = "../schemas/music.schema.json"; });
         // rectw differs from rectW by letter case alone and is still unknown: names are matched
         // exactly.
         edit(folder, "sprites.json", [](json& d) { d["sprites"]["title"]["rectw"] = 5; });
     },
     [](const std::string&) {
         return std::vector<std::string>{
             "Check: Note: config.json has a member fulscreen that the program does not know; it is ignored. Did you "
             "mean fullscreen? fullscreen stays false.",
             "Check: Note: config.json has a member titel that the program does not know; it is ignored. Did you "
             "mean title? title stays Orvalen 2017 - 2024.",
             "Check: Note: assets/textures.json has a member comment beside textures that the program ignores.",
             "Check: Note: Sprite title has a property rectw that the program does not know; it is ignored. Did you mean "
             "rectW? rectW stays -1.",
             "Check: 0 problems, 4 notes."};
     },
     0},
    {"ConfigMissingIsANote",
     [](const std::string& folder) { fs::remove(fs::path(folder) / "config.json"); },
     [](const std::string&) {
         // Without config.json the start writes its own line and the check adds a note; a missing
         // config is no problem.
         return std::vector<std::string>{
             "Config.json missing.",
             "Check: Note: No config.json: the window settings keep their defaults (a window, vertical sync on).",
             "Check: 0 problems, 1 note."};
     },
     0},
    {"ConfigWrongType",
     [](const std::string& folder) { writeText(fs::path(folder) / "config.json", R"({"vsync": "yes"})"); },
     [](const std::string&) {
         // A value of the wrong type keeps its default and is a problem that points back at the
         // start's line.
         return std::vector<std::string>{
             "config.json: Invalid vsync property: must be true or false, not string.",
             "Check: Problem: config.json's vsync is not true or false, so it keeps its default (see above).",
             "Check: 1 problem, 0 notes."};
     },
     1},
    {"BrokenCatalogue",
     [](const std::string& folder) {
         // The song's entry is whole; the file ends before the closing braces
         writeText(fs::path(folder) / "assets/music.json",
                   R"({"music": {"song": {"file": "assets/song.wav", "loopTo": 3000})");
     },
     [](const std::string&) {
         // The star ends a prefix, since the parser's message goes on with details of its own; the
         // file holds 62 characters, so column 63 is just past its end, where the input runs out.
         return std::vector<std::string>{
             "MusicManager: Error while parsing JSON.", "[json.exception.parse_error.101]*",
             "Check: Problem: assets/music.json is not valid JSON (line 1, column 63): only what came before the error was "
             "read (see above).",
             "Check: 1 problem, 0 notes."};
     },
     1},
    {"CatalogueWithoutItsMember",
     [](const std::string& folder) {
         // The file parses but names its member songs instead of music: three start lines, a
         // problem for the catalogue, a problem for the song the show needs, and a note for the
         // ignored member.
         writeText(fs::path(folder) / "assets/music.json", R"({"songs": {"song": {"file": "assets/song.wav"}}})");
     },
     [](const std::string&) {
         return std::vector<std::string>{
             "validateJson: Missing prop: music.", "MusicManager: Missing properties in musicfile.",
             "MusicManager: Song with key song does not exist.",
             "Check: Problem: assets/music.json has no member music, so it gives no songs (see above).",
             "Check: Problem: The show needs song song to play from the start, and assets/music.json gives none.",
             "Check: Note: assets/music.json has a member songs beside music that the program ignores.",
             "Check: 2 problems, 1 note."};
     },
     1},
    {"PictureMissing",
     [](const std::string& folder) {
         // A texture whose file does not exist takes down the sprite cut from it, and the sprite's
         // finding names that texture as its cause.
         edit(folder, "textures.json", [](json& d) { d["textures"]["blue"]["file"] = "assets/img/nothere.png"; });
     },
     [](const std::string&) {
         return std::vector<std::string>{"TextureManager: Unable to load file assets/img/nothere.png.",
                                         "TextureManager: Texture with key blue does not exist.",
                                         "SpriteManager: Sprite with key ov2 does not exist.",
                                         "Check: Problem: Texture blue in assets/textures.json was not loaded: there is "
                                         "no file assets/img/nothere.png.",
                                         showNeedsLoaded("ov2", "for entry 4 (0:21 to 0:28)", "blue"),
                                         "Check: 2 problems, 0 notes."};
     },
     1},
    {"PictureCutShort",
     [](const std::string& folder) {
         // A whole header, then pixel data that ends early: only decoding finds it
         sf::Image noise;
         // The pixels vary with x and y, so the saved file has pixel data to cut; it is saved,
         // read back and cut to its first half, which keeps a whole header.
         noise.create(64, 64);
         for (unsigned y = 0; y < 64; ++y)
             for (unsigned x = 0; x < 64; ++x)
                 noise.setPixel(x, y, sf::Color((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
         const fs::path path = fs::path(folder) / "assets/img/cut.png";
         noise.saveToFile(path.string());
         std::ifstream in(path, std::ios::binary);
         const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         in.close();
         // Half the bytes, rounded down, replace the file in place.
         writeText(path, bytes.substr(0, bytes.size() / 2));
         edit(folder, "textures.json", [](json& d) { d["textures"]["blue"]["file"] = "assets/img/cut.png"; });
     },
     [](const std::string&) {
         // Refused before the media library's decoder sees it: our line alone,
         // and the decoder's reason in the check's
         return std::vector<std::string>{"TextureManager: Unable to load file assets/img/cut.png.",
                                         "TextureManager: Texture with key blue does not exist.",
                                         "SpriteManager: Sprite with key ov2 does not exist.",
                                         "Check: Problem: Texture blue in assets/textures.json was not loaded: its picture is "
                                         "damaged (libpng says: Read Error).",
                                         showNeedsLoaded("ov2", "for entry 4 (0:21 to 0:28)", "blue"),
                                         "Check: 2 problems, 0 notes."};
     },
     1},
    {"PictureLargerThanACardTakes",
     [](const std::string& folder) {
         // A strip: few pixels, but one side longer than any card takes
         const std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\0\x64\x08\x06\0\0\0\0\0\0\0", 33);
         // The header is built with its length, 33, because it holds zero bytes that would end a
         // plain C string; 4096 filler bytes follow as pixel data.
         writeText(fs::path(folder) / "assets/huge.png", header + std::string(4096, '\x11'));
         edit(folder, "textures.json", [](json& d) { d["textures"]["blue"]["file"] = "assets/huge.png"; });
     },
     [](const std::string&) {
         // This case is not compared with a start (the false below), since whether a start loads
         // this picture is up to the graphics card.
         return std::vector<std::string>{
             "TextureManager: Unable to load file assets/huge.png.",
             "TextureManager: Texture with key blue does not exist.",
             "SpriteManager: Sprite with key ov2 does not exist.",
             "Check: Problem: Texture blue in assets/textures.json was not loaded: its picture is 20000 by 100 "
             "pixels, more than the 16384 a side that the check takes a graphics card to accept.",
             showNeedsLoaded("ov2", "for entry 4 (0:21 to 0:28)", "blue"),
             "Check: 2 problems, 0 notes."};
     },
     1, false},
    // More pixels than any camera makes: refused from its header, before any decoding
    {"PictureOfTooManyPixels",
     [](const std::string& folder) {
         // A header of the same form as the strip's, with a size the check refuses from the header
         // alone, whatever the card.
         const std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x75\x30\0\0\x4e\x20\x08\x06\0\0\0\0\0\0\0", 33);
         writeText(fs::path(folder) / "assets/photo.png", header + std::string(4096, '\x11'));
         edit(folder, "textures.json", [](json& d) { d["textures"]["blue"]["file"] = "assets/photo.png"; });
     },
     [](const std::string&) {
         return std::vector<std::string>{
             "TextureManager: Unable to load file assets/photo.png.",
             "TextureManager: Texture with key blue does not exist.",
             "SpriteManager: Sprite with key ov2 does not exist.",
             "Check: Problem: Texture blue in assets/textures.json was not loaded: its picture is 30000 by 20000 pixels, "
             "more than the 268435456 pixels any picture may have (16384 by 16384); resize it.",
             showNeedsLoaded("ov2", "for entry 4 (0:21 to 0:28)", "blue"),
             "Check: 2 problems, 0 notes."};
     },
     1},
    {"PictureThatIsNoPicture",
     [](const std::string& folder) {
         // Plain text under a .png name: the check says it is no picture and lists the formats it
         // reads.
         writeText(fs::path(folder) / "assets/notes.png", "These are my notes, not a picture.\n");
         edit(folder, "textures.json", [](json& d) { d["textures"]["blue"]["file"] = "assets/notes.png"; });
     },
     [](const std::string&) {
         return std::vector<std::string>{
             "TextureManager: Unable to load file assets/notes.png.",
             "TextureManager: Texture with key blue does not exist.",
             "SpriteManager: Sprite with key ov2 does not exist.",
             "Check: Problem: Texture blue in assets/textures.json was not loaded: its file is not a picture in a format "
             "the program reads (PNG, JPEG, WebP, HEIC, AVIF, BMP, TGA, GIF, PSD, HDR or PIC).",
             showNeedsLoaded("ov2", "for entry 4 (0:21 to 0:28)", "blue"),
             "Check: 2 problems, 0 notes."};
     },
     1},
    {"PictureOverSmallCards",
     [](const std::string& folder) { writeImage((fs::path(folder) / "assets/img/blue.png").string(), 8193, 2, sf::Color::Blue); },
     [](const std::string&) {
         // One pixel wider than 8192 still loads here, but it is noted, since cards that stop at
         // 8192 a side would refuse it.
         return std::vector<std::string>{
             "Check: Note: Texture blue is 8193 by 2 pixels: graphics cards that take at most 8192 a side refuse it.",
             "Check: 0 problems, 1 note."};
     },
     0},
    {"SongUnreadable",
     [](const std::string& folder) { writeText(fs::path(folder) / "assets/song.wav", "not a sound"); },
     [](const std::string&) {
         // The song's file holds no sound; the start's line comes first, then the problem with the
         // formats the program plays.
         return std::vector<std::string>{"MusicManager: Unable to load music file assets/song.wav.",
                                         "Check: Problem: Song song's file assets/song.wav cannot be opened: it is not "
                                         "sound in a format the program plays (WAV, OGG Vorbis, FLAC, MP3, AAC or M4A, or Opus).",
                                         "Check: 1 problem, 0 notes."};
     },
     1},
    {"OtherSongUnreadable",
     [](const std::string& folder) {
         // A second song, never played, whose file is missing: a problem for the file and a note
         // for the song; not compared with a start, since a start does not read a song the show
         // never plays.
         edit(folder, "music.json", [](json& d) { d["music"]["jingle"] = {{"file", "assets/nothere.ogg"}}; });
     },
     [](const std::string&) {
         return std::vector<std::string>{"MusicManager: Unable to load music file assets/nothere.ogg.",
                                         "Check: Problem: Song jingle's file assets/nothere.ogg cannot be opened: there "
                                         "is no file assets/nothere.ogg.",
                                         "Check: Note: Song jingle is never played: the show plays song only.",
                                         "Check: 1 problem, 1 note."};
     },
     1, false},
    // The repository's root, say: nothing of an intro in the working folder
    {"NothingHere",
     [](const std::string& folder) {
         // Every entry of the working folder is removed, leaving it empty, as if the check ran
         // where there is no intro.
         for (const auto& entry : fs::directory_iterator(folder))
             fs::remove_all(entry.path());
     },
     [](const std::string& folder) {
         // What only follows from the missing catalogues is counted, not listed
         return std::vector<std::string>{
             "Config.json missing.",
             "TextureManager: Unable to open file assets/textures.json.",
             "SpriteManager: Unable to open file assets/sprites.json.",
             "MusicManager: Unable to open file assets/music.json.",
             "Check: Problem: No assets/textures.json in the intro's folder, so there are no pictures.",
             "Check: Problem: No assets/sprites.json in the intro's folder, so there are no sprites. 16 findings that "
             "follow from it are not listed.",
             "Check: Problem: No assets/music.json in the intro's folder, so there are no songs. 1 finding that follows "
             "from it is not listed.",
             "Check: Note: No config.json: the window settings keep their defaults (a window, vertical sync on).",
             "Check: Note: Every file is read from the intro's folder, " + fs::canonical(folder).string() +
                 ": name the folder that holds config.json and assets/ (orvalen-intro --check FOLDER), or run the "
                 "program in it.",
             "Check: 3 problems, 2 notes."};
     },
     1, false},
    // A comma missing halfway through the sprites: the cause first, with
    // where it is, and the sprites the show then lacks counted under it
    {"SpriteCatalogueMissesAComma",
     [](const std::string& folder) {
         // The catalogue is read whole, the last comma before the key ov5 is removed, and it is
         // written back, so the JSON breaks partway through the sprites.
         const fs::path path = fs::path(folder) / "assets/sprites.json";
         std::ifstream in(path);
         std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         in.close();
         // at is where the quoted key ov5 begins; rfind from there finds the comma that ends the
         // entry before it.
         const std::size_t at = text.find("\"ov5\"");
         text.erase(text.rfind(',', at), 1);
         writeText(path, text);
     },
     [](const std::string&) {
         // The findings that follow from the break, twelve here, are counted in the cause's
         // finding instead of written one by one.
         return std::vector<std::string>{
             "SpriteManager: Error while parsing JSON.", "[json.exception.parse_error.101]*",
             "Check: Problem: assets/sprites.json is not valid JSON (line 80, column 9): only what came before the "
             "error was read (see above). 12 findings that follow from it are not listed.",
             "Check: 1 problem, 0 notes."};
     },
     1, false},
    // No pictures: the sprites cut from them, and the show's, are counted
    {"TextureCatalogueMissing",
     [](const std::string& folder) { fs::remove(fs::path(folder) / "assets/textures.json"); },
     [](const std::string&) {
         // The note about the intro's folder is matched by prefix, since it ends with the folder's
         // canonical path.
         return std::vector<std::string>{
             "TextureManager: Unable to open file assets/textures.json.",
             "Check: Problem: No assets/textures.json in the intro's folder, so there are no pictures. 16 findings that "
             "follow from it are not listed.",
             "Check: Note: Every file is read from the intro's folder, *",
             "Check: 1 problem, 1 note."};
     },
     1, false},
    {"PathsThatBreakElsewhere",
     [](const std::string& folder) {
         // Four ways of naming a picture: an absolute path and one that leaves the folder and
         // comes back both load, so they are notes; a backslash and a wrong letter case do not
         // load on Linux, so they are problems.
         edit(folder, "textures.json", [&folder](json& d) {
             d["textures"]["green"]["file"] = (fs::path(folder) / "assets/img/green.png").string();
             d["textures"]["blue"]["file"] = "../" + fs::path(folder).filename().string() + "/assets/img/blue.png";
             d["textures"]["yellow"]["file"] = "assets\\img\\yellow.png";
             d["textures"]["cyan"]["file"] = "assets/IMG/Cyan.png";
         });
     },
     [](const std::string& folder) {
         // The advice that ends both notes about paths that do not travel with the intro.
         const std::string intoFolder = "put the file in the intro's folder and give its path from there.";
         // The temporary folder's own name, as the ../ path spells it out.
         const std::string name = fs::path(folder).filename().string();
         // The cause first, once: the path is why the picture did not load;
         // the graphics library's own line says less, and is not written
         return std::vector<std::string>{
             "TextureManager: Unable to load file assets/IMG/Cyan.png.",
             "TextureManager: Unable to load file assets\\img\\yellow.png.",
             "TextureManager: Texture with key yellow does not exist.",
             "TextureManager: Texture with key cyan does not exist.",
             "SpriteManager: Sprite with key ov3 does not exist.",
             "SpriteManager: Sprite with key ov4 does not exist.",
             "Check: Problem: Texture cyan in assets/textures.json names its file assets/IMG/Cyan.png, but the file on "
             "disk is assets/img/cyan.png: the letter case matters on Linux, so the file is not found there: write "
             "assets/img/cyan.png.",
             "Check: Problem: Texture yellow in assets/textures.json names its file assets\\img\\yellow.png with a "
             "backslash, a folder separator on Windows only: write assets/img/yellow.png.",
             showNeedsLoaded("ov3", "for entry 5 (0:28 to 0:35)", "yellow"),
             showNeedsLoaded("ov4", "for entry 6 (0:35 to 0:42)", "cyan"),
             "Check: Note: Texture blue in assets/textures.json names its file ../" + name +
                 "/assets/img/blue.png, outside the intro's folder, so it does not travel with the intro: " + intoFolder,
             "Check: Note: Texture green in assets/textures.json names its file " + folder +
                 "/assets/img/green.png by an absolute path, which other machines lack: " + intoFolder,
             "Check: 4 problems, 2 notes."};
     },
     1, false},
    // Misspelt names: each finding names the one meant, where the misspelling is
    {"NamesMisspelt",
     [](const std::string& folder) {
         // Seven entries with misspelt names, the song snog, the property secnods on the third
         // entry and the sprite ov1O; sprites.json then gives ov3 the texture blu and drops the
         // slides from ov5 on, and music.json gets loopto.
         writeText(fs::path(folder) / "assets/show.json", R"({"song": "snog", "entries": [
             {"sprite": "title"}, {"sprite": "ov1"}, {"sprite": "ov2", "secnods": 3}, {"sprite": "ov3"}, {"sprite": "ov4"},
             {"sprite": "ov1O"}, {"sprite": "end"}]})");
         edit(folder, "sprites.json", [](json& d) {
             d["sprites"]["ov3"]["texture"] = "blu";
             for (const char* key : {"ov5", "ov6", "ov7", "ov8", "ov9", "ov10", "ov11", "ov12", "ov13"})
                 d["sprites"].erase(key);
         });
         edit(folder, "music.json", [](json& d) { d["music"]["song"]["loopto"] = 500; });
     },
     [](const std::string&) {
         // Each misspelt name gets the nearest existing name; entries are counted from 1 here but
         // from 0 in the pointer, so secnods on the third entry is /entries/2, and the ten texture
         // notes are matched by prefix.
         return std::vector<std::string>{
                    "TextureManager: Texture with key blu does not exist.",
                    "MusicManager: Song with key snog does not exist.",
                    "SpriteManager: Sprite with key ov3 does not exist.",
                    "SpriteManager: Sprite with key ov1O does not exist.",
                    "Check: Problem: The show needs sprite ov3 for entry 4 (0:21 to 0:28); its entry in assets/sprites.json "
                    "was not loaded: its texture blu is not in assets/textures.json (did you mean blue?).",
                    // The sixth entry of the file, as its author counts
                    "Check: Problem: The show needs sprite ov1O for entry 6 (0:35 to 0:42), and assets/sprites.json gives "
                    "none (did you mean ov1?).",
                    "Check: Problem: The show needs song snog to play from the start, and assets/music.json gives none (did "
                    "you mean song?).",
                    "Check: Note: assets/show.json at /entries/2 has a member secnods that the program does not know; it is "
                    "ignored. Did you mean seconds? Its slot is the show's secondsPerEntry."} +
                std::vector<std::string>(10, "Check: Note: Texture *") +
                std::vector<std::string>{
                    "Check: Note: Song song has a property loopto that the program does not know; it is ignored. Did you "
                    "mean loopTo? loopTo stays 0.",
                    "Check: Note: Song song is never played: the show plays snog only.", "Check: 3 problems, 13 notes."};
     },
     1},
    // What a show file asks that cannot be meant: each note says what happens instead
    {"TimelineThatCannotBeMeant",
     [](const std::string& folder) {
         // Five entries of two seconds each, each asking for something the show cannot do as
         // written.
         writeText(fs::path(folder) / "assets/show.json", R"({"entries": [
             {"sprite": "title", "seconds": 2, "fadeIn": 3},
             {"sprite": "ov1", "seconds": 2, "leave": "fade", "fadeOut": 2.5},
             {"sprite": "ov2", "seconds": 2, "sound": "snog"},
             {"sprite": "ov3", "seconds": 2, "motion": {"to": {"x": 4000}}},
             {"sprite": "end", "seconds": 2, "leave": "crossfade"}]})");
         // With the slides from ov4 on taken away, their ten textures are used by no sprite, which
         // the ten texture notes below match.
         edit(folder, "sprites.json", [](json& d) {
             for (const char* key : {"ov4", "ov5", "ov6", "ov7", "ov8", "ov9", "ov10", "ov11", "ov12", "ov13"})
                 d["sprites"].erase(key);
         });
     },
     [](const std::string&) {
         // Entries are counted from 1 in these notes, and each names its sprite.
         const std::string entry = "Check: Note: Entry ";
         std::vector<std::string> lines(10, "Check: Note: Texture *"); // those of the sprites taken away
         const std::vector<std::string> entries{
             entry + "1 (title) of assets/show.json has a fadeIn of 3 s, longer than its slot of 2 s: it comes in over "
                     "its whole slot and is never held.",
             entry + "2 (ov1) of assets/show.json has a fadeOut of 2.5 s, longer than its slot of 2 s: it fades out over "
                     "its whole slot.",
             entry + "3 (ov2) of assets/show.json plays sound snog, which assets/music.json does not have (did you mean "
                     "song?): it plays no sound.",
             entry + "4 (ov3) of assets/show.json ends its motion wholly off the canvas: it is not seen there.",
             entry + "5 (end) of assets/show.json is the last and leaves by crossfade, but no entry comes after it: it "
                     "stays to the end.",
             "Check: 0 problems, 15 notes."};
         // Ten texture notes, then the five entry notes, then the summary: fifteen notes and no
         // problem, so the status is 0.
         lines.insert(lines.end(), entries.begin(), entries.end());
         return lines;
     },
     0},
};

// GoogleTest builds a new fixture for each case, so each gets a fresh TempDir and one case's
// spoiled files never reach another.
class Check : public ::testing::TestWithParam<CheckCase> {
protected:
    TempDir work;
};

TEST_P(Check, WritesTheStartsLinesThenItsFindingsAndASummary)
{
    // The complete intro is written first and only then spoiled, so spoil can read and edit its
    // catalogues.
    writeShow(work.root());
    GetParam().spoil(work.root());
    Program program(work.root(), headless(), {"--check"});
    ASSERT_TRUE(program.started());
    const ExitStatus status = program.waitForExit(60);
    // Both must hold: the program ended by itself, and with the case's status; on failure its
    // standard error is printed to show what it wrote.
    EXPECT_TRUE(status.exited && status.code == GetParam().status) << describe(status) << "\nstderr:\n"
                                                                   << joined(program.errorLines());
    // In the text form every line goes to standard error, so standard output must stay empty.
    expectLines(program.errorLines(), GetParam().expected(work.root()));
    EXPECT_TRUE(program.outputLines().empty()) << joined(program.outputLines());
}

// The same findings as JSON on standard output, and with --strict as
// problems only: both agree with the text form, finding for finding
TEST_P(Check, SaysTheSameAsJsonAndUnderStrict)
{
    writeShow(work.root());
    GetParam().spoil(work.root());
    // Findings of the text form with their prefix cut off: 16 characters for "Check: Problem: "
    // and 13 for "Check: Note: ".
    std::vector<std::pair<std::string, std::string>> text; // severity, message
    std::vector<std::string> startLines;
    int status = -1;
    {
        Program program(work.root(), headless(), {"--check"});
        const ExitStatus exit = program.waitForExit(60);
        ASSERT_TRUE(exit.exited) << describe(exit);
        status = exit.code;
        // A line that begins with "Check: " but is neither a problem nor a note, such as the
        // summary, goes into neither list.
        for (const std::string& line : program.errorLines()) {
            if (line.rfind("Check: Problem: ", 0) == 0)
                text.emplace_back("problem", line.substr(16));
            else if (line.rfind("Check: Note: ", 0) == 0)
                text.emplace_back("note", line.substr(13));
            else if (line.rfind("Check: ", 0) != 0)
                startLines.push_back(line);
        }
    }

    // The JSON run must end with the same status, and write to standard error the start's lines
    // and nothing else.
    Program asJson(work.root(), headless(), {"--check", "--format", "json"});
    const ExitStatus jsonExit = asJson.waitForExit(60);
    ASSERT_TRUE(jsonExit.exited) << describe(jsonExit);
    EXPECT_EQ(jsonExit.code, status);
    // Standard error keeps the start's lines, and only those
    EXPECT_EQ(asJson.errorLines(), startLines);
    std::string output;
    for (const std::string& line : asJson.outputLines())
        output += line + "\n";
    // Parsing without exceptions: malformed output gives a discarded value, and the assertion then
    // prints it.
    const json document = json::parse(output, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << output;
    // The JSON has no "above": each such finding gives the line it points to
    // or the finding it follows from, and leaves the words out
    const std::string seeAbove = " (see above)";
    // The text findings with " (see above)" taken out, which is how the JSON words them.
    std::vector<std::pair<std::string, std::string>> findings, textAsJsonSaysIt;
    for (auto [severity, message] : text) {
        const std::size_t above = message.find(seeAbove);
        if (above != std::string::npos)
            message.erase(above, seeAbove.size());
        textAsJsonSaysIt.emplace_back(severity, message);
    }
    std::size_t problems = 0;
    // JSON findings are walked in order, and the one at i is paired with the text line at i to
    // learn whether that line said "see above".
    for (std::size_t i = 0; i < document.at("findings").size(); ++i) {
        const json& finding = document.at("findings")[i];
        findings.emplace_back(finding.at("severity"), finding.at("message"));
        // Where the text said "see above", the JSON must say what it meant: a source, or the index
        // of the finding it follows from.
        if (i < text.size() && text[i].second.find(seeAbove) != std::string::npos)
            EXPECT_TRUE(finding.contains("source") || finding.contains("cause")) << finding.dump();
        if (finding.contains("cause")) {
            // cause is an index into findings and must be an earlier one, so a reader can resolve
            // it going down the list.
            const std::size_t cause = finding.at("cause");
            ASSERT_LT(cause, i) << "a finding's cause comes after it: " << finding.dump();
        }
        // A bool added to a size_t counts 1 for each problem; the notes are then whatever is left.
        problems += finding.at("severity") == "problem";
        // Where a finding is about one entry, its pointer leads to it
        if (finding.contains("key") && finding.contains("pointer"))
            EXPECT_NE(finding.at("pointer").get<std::string>().find(finding.at("key").get<std::string>()), std::string::npos)
                << finding.dump();
    }
    // Severity and words must match the text's, finding for finding, once "see above" is taken
    // out.
    EXPECT_EQ(findings, textAsJsonSaysIt);
    EXPECT_EQ(document.at("problems"), problems);
    EXPECT_EQ(document.at("notes"), findings.size() - problems);

    // Under --strict every note is written as a problem with its words unchanged, "see above"
    // kept; for one finding the summary reads "1 problem, 0 notes."
    Program strict(work.root(), headless(), {"--check", "--strict"});
    const ExitStatus strictExit = strict.waitForExit(60);
    ASSERT_TRUE(strictExit.exited) << describe(strictExit);
    // Any finding, note or problem, makes the strict exit status 1.
    EXPECT_EQ(strictExit.code, text.empty() ? 0 : 1);
    std::vector<std::string> expected = startLines;
    for (const auto& [severity, message] : text)
        expected.push_back("Check: Problem: " + message);
    expected.push_back("Check: " + std::to_string(text.size()) + (text.size() == 1 ? " problem" : " problems") +
                       ", 0 notes.");
    EXPECT_EQ(strict.errorLines(), expected);
}

// Each test is named after its case, so a failure names the intro it broke.
INSTANTIATE_TEST_SUITE_P(Intros, Check, ::testing::ValuesIn(checkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sprite or song the show file names and no catalogue gives is the show
// file's finding: its pointer leads to the entry as the file holds it
TEST(CheckJson, PointsAFindingAboutAShowEntryIntoTheShowFile)
{
    TempDir work;
    writeShow(work.root());
    // Reuses the NamesMisspelt case's spoil, found by its name, so the spoil is written only once,
    // in the table.
    const auto misspelt = std::find_if(std::begin(checkCases), std::end(checkCases),
                                       [](const CheckCase& c) { return std::string(c.name) == "NamesMisspelt"; });
    ASSERT_NE(misspelt, std::end(checkCases));
    misspelt->spoil(work.root());
    Program program(work.root(), headless(), {"--check", "--format", "json"});
    ASSERT_TRUE(program.waitForExit(60).exited);
    std::string output;
    for (const std::string& line : program.outputLines())
        output += line + "\n";
    const json document = json::parse(output, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << output;
    std::vector<std::pair<std::string, std::string>> places; // file, pointer
    // Only findings that suggest a name are kept; value gives an empty string where a finding has
    // no file or pointer.
    for (const json& finding : document.at("findings"))
        if (finding.value("message", "").find("(did you mean") != std::string::npos)
            places.emplace_back(finding.value("file", ""), finding.value("pointer", ""));
    // Pointers count entries from 0, so ov1O on the sixth entry is /entries/5; the texture's
    // misspelling points at the property itself in sprites.json.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"assets/sprites.json", "/sprites/ov3/texture"},
        {"assets/show.json", "/entries/5/sprite"},
        {"assets/show.json", "/song"}};
    EXPECT_EQ(places, expected) << output;
}

// The lines before the check's own are those a start of the same intro
// writes, in the same order
class CheckAgainstAStart : public ProgramRun, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckAgainstAStart, BeginsWithTheLinesAStartWrites)
{
    writeShow(work.root());
    GetParam().spoil(work.root());
    std::vector<std::string> startLines;
    {
        // The check's start lines come first: every line that does not begin with "Check: ".
        Program check(work.root(), headless(), {"--check"});
        ASSERT_TRUE(check.waitForExit(60).exited);
        for (const std::string& line : check.errorLines())
            if (line.rfind("Check: ", 0) != 0)
                startLines.push_back(line);
    }
    start(recording());
    ASSERT_NE(waitForWindow(), 0u);
    // Waits until the start has written as many lines as the check did; the second that follows,
    // before Escape ends it, lets a line written after them show up in the comparison.
    EXPECT_TRUE(program->waitForOwnLines(startLines.size(), 20)) << "lines so far:\n" << joined(program->ownLines());
    sleepSeconds(1.0);
    const ExitStatus status = quitWithEscape();
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
    std::vector<std::string> ownLines;
    // The media library's own lines are dropped from the start's, since the check never writes
    // them.
    for (const std::string& line : program->ownLines())
        if (!fromTheMediaLibrary(line))
            ownLines.push_back(line);
    EXPECT_EQ(ownLines, startLines) << "the start wrote:\n" << joined(program->ownLines()) << "the check wrote:\n"
                                    << joined(startLines);
}

// Only cases marked sameAsStart run against a start; the others read more than a start does, or
// depend on the graphics card.
std::vector<CheckCase> casesLikeAStart()
{
    std::vector<CheckCase> cases;
    for (const CheckCase& c : checkCases)
        if (c.sameAsStart)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Intros, CheckAgainstAStart, ::testing::ValuesIn(casesLikeAStart()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
