/*
 * Builds the Problem records behind the program's reports. Each function composes the sentence a
 * reader sees and fills the fields that locate it, such as the file, property, JSON pointer or
 * catalogue key. make() sets the severity, finding and message, with Problem severity unless told
 * otherwise; quiet() only raises the record's quiet flag. aboutShow() and aboutTexture() add the
 * openings shared by show and texture messages, and names and values taken from files pass through
 * printable() before they enter a message. Nothing here reports: each function only returns the
 * record.
 */
#include "base/messages.h"

#include <cctype>

#include "base/files.h"

#include <cstdio>
#include <sstream>

namespace Messages {

namespace {

// Every constructor below starts here, so a finding and its sentence always travel together;
// fields it does not set keep whatever a Problem holds by default.
Problem make(Finding finding, std::string message, Severity severity = Severity::Problem)
{
    Problem problem;
    problem.severity = severity;
    problem.finding = finding;
    problem.message = std::move(message);
    return problem;
}

Problem quiet(Problem problem)
{
    problem.quiet = true;
    return problem;
}

// The settings file's name, used both inside the messages and as the record's file.
const char* const configFile = "config.json";

} // namespace

// Sizes as the messages write them: 1920 and 1080 give "1920 by 1080 pixels".
std::string pixels(unsigned int width, unsigned int height)
{
    return std::to_string(width) + " by " + std::to_string(height) + " pixels";
}

Problem configMissing()
{
    // Uses FileUnreadable with config.json as the record's file; this message has no manager
    // prefix.
    Problem problem = make(Finding::FileUnreadable, "Config.json missing.");
    problem.file = configFile;
    return problem;
}

Problem notJson(const char* who, const std::string& file, const std::string& parserText)
{
    // who opens the message, naming the reader that met the bad JSON; the parser's text is kept
    // whole in detail.
    Problem problem = make(Finding::NotJson, std::string(who) + ": Error while parsing JSON.");
    problem.file = file;
    problem.detail = printable(parserText);
    // The JSON library says where, in its own words: "... at line 3, column 14: ..."
    const std::size_t at = parserText.find(" at line ");
    // sscanf fills line, then column, only as far as the text matches; when " at line " is absent,
    // both keep the values they had.
    if (at != std::string::npos)
        std::sscanf(parserText.c_str() + at, " at line %d, column %d", &problem.line, &problem.column);
    return problem;
}

Problem invalidSetting(const std::string& member, const char* wanted, const char* typeName)
{
    // The JSON pointer names the member at the top of config.json: for a member width it is
    // "/width".
    Problem problem = make(Finding::InvalidProperty, std::string(configFile) + ": Invalid " + member +
                                                         " property: must be " + wanted + ", not " + typeName + ".");
    problem.file = configFile;
    problem.property = member;
    problem.pointer = "/" + member;
    return problem;
}

Problem configNotAnObject()
{
    // Quiet, yet of Problem severity, unlike the unknown-member notes that follow.
    Problem problem = quiet(make(Finding::NotAnObject, std::string(configFile) +
                                                           " is not a JSON object, so the window settings keep their defaults."));
    problem.file = configFile;
    return problem;
}

Problem unknownSetting(const std::string& member, const std::string& meant, const std::string& meantsDefault)
{
    // A Note. With meant "width" and meantsDefault "800", the question "Did you mean" is followed
    // by "width stays 800."; with no meant the sentence ends at "ignored."; a meant with no
    // default gives the question alone.
    Problem problem = quiet(make(Finding::UnknownMember,
                                 std::string(configFile) + " has a member " + printable(member) +
                                     " that the program does not know; it is ignored" +
                                     (meant.empty() ? "." : ". Did you mean " + printable(meant) + "?" +
                                                                (meantsDefault.empty() ? "" : " " + meant + " stays " + meantsDefault + ".")),
                                 Severity::Note));
    problem.file = configFile;
    problem.property = member;
    problem.meant = meant;
    return problem;
}

namespace {

Problem aboutShow(Finding finding, const std::string& file, std::string message)
{
    // Every show message opens with "Show: ", and the record carries the show's file.
    Problem problem = make(finding, "Show: " + std::move(message));
    problem.file = file;
    return problem;
}

// Where the JSON library says its parse stopped, in its own words
void parsePosition(const std::string& parserText, Problem& problem)
{
    // Reads the position the same way as notJson(): line and column are left untouched when the
    // text gives none.
    const std::size_t at = parserText.find(" at line ");
    if (at != std::string::npos)
        std::sscanf(parserText.c_str() + at, " at line %d, column %d", &problem.line, &problem.column);
}

} // namespace

namespace {

const char* insteadOfTheShow(bool reloading)
{
    // The clause that ends each show message: a reload keeps the last good intro, while a first
    // load falls back to the built-in show.
    return reloading ? "the last good intro keeps playing." : "the built-in show plays.";
}

} // namespace

Problem showUnreadable(const std::string& file, bool reloading)
{
    return aboutShow(Finding::FileUnreadable, file,
                     "Unable to open file " + printable(file) + "; " + insteadOfTheShow(reloading));
}

Problem showNotJson(const std::string& file, const std::string& parserText, bool reloading)
{
    Problem problem = aboutShow(Finding::NotJson, file, "");
    parsePosition(parserText, problem);
    problem.message += printable(file) + " is not valid JSON" +
                       (problem.line ? " (line " + std::to_string(problem.line) + ", column " +
                                           std::to_string(problem.column) + ")"
                                     : std::string()) +
                       "; " + insteadOfTheShow(reloading);
    problem.detail = printable(parserText);
    return problem;
}

Problem showNotAnObject(const std::string& file, const char* typeName, bool reloading)
{
    return aboutShow(Finding::NotAnObject, file,
                     printable(file) + " is " + typeName + ", not an object; " + insteadOfTheShow(reloading));
}

Problem showWithoutEntries(const std::string& file, const char* entriesType, bool reloading)
{
    // A null entriesType means the entries held nothing playable; otherwise it names the wrong
    // JSON type that entries has. Both cases point at /entries.
    Problem problem = aboutShow(Finding::MissingMember, file,
                                printable(file) + (entriesType ? "'s entries are " + std::string(entriesType) +
                                                                     ", not an array of entries"
                                                               : " gives no entry that can play") +
                                    "; " + insteadOfTheShow(reloading));
    problem.property = "entries";
    problem.pointer = "/entries";
    return problem;
}

Problem showInvalid(const std::string& file, const char* member, const char* wanted, const nlohmann::json& value,
                    const std::string& kept)
{
    // The offending value appears as its JSON dump, so a string keeps its quotes and an object its
    // braces; kept says what is used instead.
    Problem problem = aboutShow(Finding::InvalidProperty, file,
                                "Invalid " + std::string(member) + " in " + printable(file) + ": must be " + wanted +
                                    ", not " + printable(value.dump()) + "; " + kept + ".");
    problem.property = member;
    problem.pointer = "/" + std::string(member);
    return problem;
}

Problem showEntryLeftOut(const std::string& file, std::size_t index, const std::string& why)
{
    // The reader counts entries from 1 and the pointer counts from 0: index 2 reads "Entry 3" and
    // points at /entries/2.
    Problem problem = aboutShow(Finding::EntryLeftOut, file,
                                "Entry " + std::to_string(index + 1) + " of " + printable(file) + " is left out: " +
                                    printable(why) + ".");
    problem.pointer = "/entries/" + std::to_string(index);
    return problem;
}

Problem showEntryInvalid(const std::string& file, std::size_t index, const char* member, const char* wanted,
                         const nlohmann::json& value, const char* kept)
{
    Problem problem = aboutShow(Finding::InvalidProperty, file,
                                "Invalid " + std::string(member) + " in entry " + std::to_string(index + 1) + " of " +
                                    printable(file) + ": must be " + wanted + ", not " + printable(value.dump()) +
                                    "; " + kept + ".");
    problem.property = member;
    // The entry's place, /entries/index, is followed by what Problems::pointerTo makes of member.
    problem.pointer = "/entries/" + std::to_string(index) + Problems::pointerTo(member);
    return problem;
}

Problem showEntrySecondsKept(const std::string& file, std::size_t index, const nlohmann::json& value, float secondsPerEntry)
{
    std::ostringstream seconds;
    // The stream's default float form: 1.5 reads "1.5" and 2 reads "2"; only exactly 1 takes the
    // singular "second".
    seconds << secondsPerEntry;
    Problem problem = aboutShow(Finding::InvalidProperty, file,
                                "Invalid seconds in entry " + std::to_string(index + 1) + " of " + printable(file) +
                                    ": must be a number greater than 0, not " + printable(value.dump()) +
                                    "; it keeps its place with secondsPerEntry, " + seconds.str() +
                                    (secondsPerEntry == 1.f ? " second." : " seconds."));
    problem.property = "seconds";
    problem.pointer = "/entries/" + std::to_string(index) + "/seconds";
    return problem;
}

Problem showUnknownMember(const std::string& file, const std::string& member, const std::string& pointerToEntry,
                          const std::string& meant, const std::string& meantsDefault)
{
    std::string effect;
    // The default's sentence follows the question only when both meant and meantsDefault are
    // given, with its first byte raised to upper case: a default "stays 5 seconds" becomes " Stays
    // 5 seconds.".
    if (!meant.empty() && !meantsDefault.empty())
        effect = " " + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(meantsDefault[0])))) +
                 meantsDefault.substr(1) + ".";
    Problem problem = quiet(make(Finding::UnknownMember,
                                 printable(file) + (pointerToEntry.empty() ? "" : " at " + pointerToEntry) +
                                     " has a member " + printable(member) + " that the program does not know; it is ignored" +
                                     (meant.empty() ? "." : ". Did you mean " + printable(meant) + "?" + effect),
                                 Severity::Note));
    problem.file = file;
    problem.property = member;
    // With an empty pointerToEntry, the message has no " at " part and the pointer is only the
    // member's own step.
    problem.pointer = pointerToEntry + Problems::pointerTo(member);
    problem.meant = meant;
    return problem;
}

Problem standInNeedsMissing(const std::string& file, std::size_t count)
{
    // One line covers all the missing sprites by count: 1 gives "1 sprite" and 4 gives "4
    // sprites".
    return aboutShow(Finding::MissingKey, file,
                     "The built-in show, playing in place of " + printable(file) + ", lacks " + std::to_string(count) +
                         (count == 1 ? " sprite" : " sprites") +
                         " of the sprite catalogue; they follow from the show file and are not listed one by one.");
}

Problem lastGoodIntroKept(const std::vector<std::string>& files)
{
    std::string named;
    // Names are joined the way a list is spoken: three files a, b and c read "a, b and c are
    // broken", and a single file a reads "a is broken".
    for (std::size_t i = 0; i < files.size(); ++i)
        named += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + printable(files[i]);
    return make(Finding::LastGoodIntroKept, "Watch: " + named + (files.size() == 1 ? " is" : " are") +
                                         " broken; the last good intro keeps playing.");
}

Problem unableToOpen(const char* manager, const std::string& path)
{
    // manager opens the message, so the reader sees which loader failed; the path also becomes the
    // record's file.
    Problem problem = make(Finding::FileUnreadable, std::string(manager) + ": Unable to open file " + printable(path) + ".");
    problem.file = path;
    return problem;
}

Problem missingProp(const std::string& name)
{
    // Only the property is set; the record holds no file.
    Problem problem = make(Finding::MissingMember, "validateJson: Missing prop: " + printable(name) + ".");
    problem.property = name;
    return problem;
}

Problem missingEntries(const char* manager, const char* catalogueName, const std::string& file)
{
    // The catalogue's file goes into the record, while the manager and the catalogue's name appear
    // only in the sentence.
    Problem problem = make(Finding::MissingMember, std::string(manager) + ": Missing properties in " + catalogueName + "file.");
    problem.file = file;
    return problem;
}

Problem entriesNotAnObject(const std::string& file, const char* topKey, const char* typeName)
{
    // Quiet, with the top-level key as the property, so the reader sees which part of the file had
    // the wrong shape.
    Problem problem = quiet(make(Finding::NotAnObject, file + "'s " + topKey + " is " + typeName +
                                                           ", not an object of entries by key."));
    problem.file = file;
    problem.property = topKey;
    return problem;
}

Problem unknownMember(const std::string& file, const std::string& member, const char* topKey)
{
    // A Note on a member found beside topKey; the member becomes the property.
    Problem problem = quiet(make(Finding::UnknownMember, file + " has a member " + printable(member) + " beside " +
                                                             topKey + " that the program ignores.",
                                 Severity::Note));
    problem.file = file;
    problem.property = member;
    return problem;
}

Problem missingRequired(const char* manager, const char* label, const std::string& key)
{
    // NOTE: no full stop, as ever
    Problem problem = make(Finding::MissingProperty, std::string(manager) + ": Missing " + label + " property for [" +
                                                         printable(key) + "]");
    // The key alone locates this finding; the missing label appears only in the sentence.
    problem.key = key;
    return problem;
}

Problem invalidProperty(const char* manager, const std::string& property, const std::string& key, const std::string& why)
{
    // A full stop is added after why, which ends the sentence; the record keeps both the key and
    // the property.
    Problem problem = make(Finding::InvalidProperty, std::string(manager) + ": Invalid " + property + " property for [" +
                                                         printable(key) + "]: " + why + ".");
    problem.key = key;
    problem.property = property;
    return problem;
}

Problem unknownProperty(const char* what, const std::string& key, const std::string& property)
{
    // A Note keyed by the record that holds the property, with both named in the sentence.
    Problem problem = quiet(make(Finding::UnknownProperty, std::string(what) + " " + printable(key) + " has a property " +
                                                               printable(property) +
                                                               " that the program does not know; it is ignored.",
                                 Severity::Note));
    problem.key = key;
    problem.property = property;
    return problem;
}

Problem pathTravelsBadly(const char* what, const std::string& catalogueFile, const std::string& key, const char* property,
                         const std::string& path, const PathTravel& travel)
{
    // The opening shared by every trouble: which record, which catalogue, which property and which
    // path. Each case then adds why the path will not travel and, for Backslash and LetterCase,
    // the path to write instead, from travel.fixed.
    const std::string named = std::string(what) + " " + printable(key) + " in " + catalogueFile + " names its " + property +
                              " " + printable(path);
    std::string said;
    switch (travel.trouble) {
    case PathTrouble::Absolute:
        said = named + " by an absolute path, which other machines lack: put the file in the intro's folder and give its "
                       "path from there.";
        break;
    case PathTrouble::LeavesFolder:
        said = named + ", outside the intro's folder, so it does not travel with the intro: put the file in the intro's "
                       "folder and give its path from there.";
        break;
    case PathTrouble::Backslash:
        said = named + " with a backslash, a folder separator on Windows only: write " + printable(travel.fixed) + ".";
        break;
    case PathTrouble::LetterCase:
        said = named + ", but the file on disk is " + printable(travel.fixed) +
               ": the letter case matters on Linux, so the file is not found there: write " + printable(travel.fixed) + ".";
        break;
    // With no trouble, said stays empty and the record carries an empty message.
    case PathTrouble::None:
        break;
    }
    Problem problem = quiet(make(Finding::PathTravelsBadly, said, Severity::Note));
    problem.key = key;
    problem.property = property;
    return problem;
}

Problem duplicateKey(const char* manager, const char* what, const std::string& key)
{
    Problem problem = make(Finding::DuplicateKey, std::string(manager) + ": " + what + " with key " + printable(key) +
                                                      " already exists.");
    problem.key = key;
    return problem;
}

Problem missingKey(const char* manager, const char* what, const std::string& key)
{
    Problem problem = make(Finding::MissingKey, std::string(manager) + ": " + what + " with key " + printable(key) +
                                                    " does not exist.");
    problem.key = key;
    // Only missingKey copies the key into named as well; duplicateKey leaves named unset.
    problem.named = key;
    return problem;
}

Problem unloadablePicture(const std::string& file)
{
    // Only the sentence names the file; the record has no fields beyond the ones make() sets.
    return make(Finding::UnloadablePicture, "TextureManager: Unable to load file " + printable(file) + ".");
}

Problem rectangleOutside(const std::string& sprite, int x, int y, int width, int height, const std::string& texture,
                         unsigned int textureWidth, unsigned int textureHeight)
{
    std::ostringstream text;
    // Gives the rectangle as the sprite declares it and the texture's size in pixels, so the
    // overreach shows when the two are compared.
    text << "Sprite " << printable(sprite) << "'s rectangle (x " << x << ", y " << y << ", " << width << " by " << height
         << ") reaches outside its texture " << printable(texture) << " (" << pixels(textureWidth, textureHeight)
         << "), which is not repeated.";
    // Quiet but of Problem severity, and keyed by the sprite.
    Problem problem = quiet(make(Finding::RectangleOutside, text.str()));
    problem.key = sprite;
    return problem;
}

Problem loopsBeforeItsBeginning(const std::string& key, long long milliseconds)
{
    // Quiet, yet of Problem severity; the sentence states the fallback to the song's beginning,
    // and the record points at loopTo.
    Problem problem = quiet(make(Finding::DoubtfulValue, "Song " + printable(key) + " loops back to " +
                                                             std::to_string(milliseconds) +
                                                             " ms, before its beginning, so it loops from its beginning instead."));
    problem.key = key;
    problem.property = "loopTo";
    return problem;
}

Problem volumeAboveFull(const std::string& key, int volume)
{
    // A Note at volume, with the volume printed exactly as given.
    Problem problem = quiet(make(Finding::DoubtfulValue, "Song " + printable(key) + "'s volume is " + std::to_string(volume) +
                                                             ": the player plays nothing louder than 100.",
                                 Severity::Note));
    problem.key = key;
    problem.property = "volume";
    return problem;
}

Problem unusedByFit(const std::string& sprite, const char* property, const std::string& fit)
{
    Problem problem = quiet(make(Finding::UnusedProperty, "Sprite " + printable(sprite) + " is fitted (" + fit + "), so its " +
                                                              property + " is not used.",
                                 Severity::Note));
    problem.key = sprite;
    problem.property = property;
    return problem;
}

namespace {

Problem aboutTexture(Finding finding, const std::string& texture, const std::string& said)
{
    // Every texture note is quiet, a Note and keyed by the texture; said continues the sentence
    // after "'s picture ".
    Problem problem = quiet(make(finding, "Texture " + printable(texture) + "'s picture " + said, Severity::Note));
    problem.key = texture;
    return problem;
}

// "90\xc2\xb0 clockwise", what each EXIF orientation does to the stored picture
const char* orientationInWords(int orientation)
{
    // Orientations 2 to 8 each have their own words; 1, and any other value, reads as upright.
    switch (orientation) {
    case 2: return "mirrored left to right";
    case 3: return "turned upside down";
    case 4: return "mirrored top to bottom";
    case 5: return "mirrored across its diagonal from the top left";
    case 6: return "turned 90\xc2\xb0 clockwise";
    case 7: return "mirrored across its diagonal from the top right";
    case 8: return "turned 90\xc2\xb0 counterclockwise";
    default: return "upright";
    }
}

// Seconds as a reader writes them: "2", "1.25"
std::string seconds(double value)
{
    char text[32];
    // Rounds to two decimals, then cuts trailing zeros and a bare point: 2.0 gives "2.00" and then
    // "2", and 1.50 gives "1.5". 10 keeps its own zero, because the cutting stops at the point.
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string written = text;
    while (!written.empty() && written.back() == '0')
        written.pop_back();
    if (!written.empty() && written.back() == '.')
        written.pop_back();
    return written;
}

} // namespace

Problem pictureScaled(const std::string& texture, unsigned int width, unsigned int height, unsigned long long mostPixels,
                      unsigned int toWidth, unsigned int toHeight)
{
    // The message carries the stored size, the pixel limit and the loaded size, so the reader sees
    // how far the picture was scaled down.
    return aboutTexture(Finding::PictureScaled, texture,
                        "is " + pixels(width, height) + ", more than the " + std::to_string(mostPixels) +
                            " a texture may have: it is scaled down to " + std::to_string(toWidth) + " by " +
                            std::to_string(toHeight) + " as it loads, and its sprites still measure it in its own pixels.");
}

Problem pictureTurned(const std::string& texture, int orientation)
{
    return aboutTexture(Finding::PictureTurned, texture,
                        "is shown as its camera said (EXIF orientation " + std::to_string(orientation) + ": " +
                            orientationInWords(orientation) + "); its sprites measure it as shown.");
}

Problem pictureAnimated(const std::string& texture, std::size_t frames, double length, bool framesDropped)
{
    // run appears in either sentence: 12 frames over 1.5 seconds read "12 frames (1.5 seconds)".
    const std::string run = std::to_string(frames) + " frames (" + seconds(length) + " seconds)";
    // framesDropped picks the sentence saying that only the first frames are kept.
    return aboutTexture(Finding::PictureAnimated, texture,
                        framesDropped ? "has more frames than the program keeps: only its first " + run +
                                            " play, over and over while its entry shows."
                                      : "is animated: its " + run + " play over and over while its entry shows.");
}

Problem animatedPngShownStill(const std::string& texture)
{
    return aboutTexture(Finding::PictureAnimated, texture,
                        "is an animated PNG, which the program shows still, as its plain picture; save it as an "
                        "animated WebP or GIF to play it.");
}

Problem unloadableSong(const std::string& file, const std::string& why)
{
    // An empty why ends the sentence at the file; otherwise why follows a colon.
    return make(Finding::UnloadableSong, "MusicManager: Unable to load music file " + printable(file) +
                                             (why.empty() ? "." : ": " + printable(why) + "."));
}

Problem noAudioDevice(const std::string& key)
{
    return make(Finding::NoAudioDevice, "MusicManager: No audio device could be opened; " + printable(key) +
                                            " will not play and the show runs silent.");
}

Problem loopPointRefused(const std::string& libraryText)
{
    // The library's own text is the whole message, with no prefix.
    return make(Finding::LoopPointRefused, libraryText);
}

Problem unloadableFont(const std::string& file, FontTrouble trouble, const std::string& libraryText,
                       std::uintmax_t largestBytes)
{
    std::string why;
    // Each trouble gives a short reason, and NotAFont passes on the library's text. The reason is
    // also kept in the record's why.
    switch (trouble) {
    case FontTrouble::Missing: why = "no such file"; break;
    case FontTrouble::NotAFile: why = "not a regular file"; break;
    case FontTrouble::Unreadable: why = "the file cannot be read"; break;
    case FontTrouble::Empty: why = "the file is empty"; break;
    // Whole mebibytes by integer division: 67108864 bytes read "64 MB", and a limit below 1048576
    // bytes reads "0 MB".
    case FontTrouble::TooLarge: why = "larger than " + std::to_string(largestBytes / (1024 * 1024)) + " MB, more than any font"; break;
    case FontTrouble::NotAFont: why = printable(libraryText); break;
    case FontTrouble::NotOpenType: why = "not a TrueType or OpenType font"; break;
    }
    Problem problem = make(Finding::UnloadableFont, "Font: Unable to load file " + printable(file) + " (" + why + ").");
    problem.why = why;
    return problem;
}

Problem shippedFontMissing(const std::string& name, const std::vector<std::string>& folders)
{
    std::string where;
    // Folders are joined with commas; with no folder at all, the parenthesis says that the
    // program's own folder is unknown.
    for (const std::string& folder : folders)
        where += (where.empty() ? "" : ", ") + printable(folder);
    return make(Finding::UnloadableFont, "Font: The program's own font " + name + " is missing (looked in " +
                                             (where.empty() ? std::string("no folder: the program's own folder is unknown")
                                                            : where) +
                                             "); texts without a font of their own are not drawn.");
}

Problem noDisplay(const std::string& displayName)
{
    // displayName is written as given, without passing through printable().
    return make(Finding::NoDisplay, "Window: Unable to open the display " + displayName +
                                        "; the intro needs a graphical desktop.");
}

Problem noIntro(const std::string& folder)
{
    // Names the folder and lists the four files an intro's folder must hold, so the reader can
    // tell what is absent.
    return make(Finding::NoIntro, "Intro: No intro in " + printable(folder) +
                                      ": an intro's folder holds config.json, assets/textures.json, "
                                      "assets/sprites.json and assets/music.json.");
}

Problem noPicture(unsigned int width, unsigned int height)
{
    // Preview's failures to make a picture and to write one share Finding::NotWritten.
    return make(Finding::NotWritten, "Preview: Unable to make a picture of " + std::to_string(width) + " by " +
                                         std::to_string(height) + ".");
}

Problem notWritten(const std::string& path)
{
    return make(Finding::NotWritten, "Preview: Unable to write " + printable(path) + ".");
}

Problem exportFailed(const std::string& path, const std::string& why)
{
    // Export messages give why in parentheses, followed by the statement that nothing was written.
    return make(Finding::NotWritten, "Export: Unable to write " + printable(path) + " (" + why + "); nothing was written.");
}

Problem exportStopped(const std::string& path, const std::string& signal)
{
    // signal is written as the caller names it, ahead of the path that was not written.
    return make(Finding::NotWritten, "Export: Stopped by " + signal + "; " + printable(path) + " was not written.");
}

} // namespace Messages
