// Paths in an intro's files that work on the author's machine and break on
// another: how each is told apart, and what the check says of it.

#include "author/check.h"
#include "base/files.h"

#include "support/picture_writers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <iostream>
#include <sstream>
#include <tuple>

using nlohmann::json;

namespace {

// One row of the path table: a name for the test, the path as an entry writes it, the expected
// trouble, and the rewritten path. The rewrite is empty where there is no trouble or no single
// path to give.
struct PathCase {
    const char* name;
    const char* path;
    PathTrouble trouble;
    const char* fixed; // the path as it should be written, where the fix is one
};

// Lets GoogleTest print a row by its name in failure messages.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

// On disk: assets/img/title.png, assets/Photos/Sea.JPG and assets/song.ogg
const PathCase pathCases[] = {
    {"Travels", "assets/img/title.png", PathTrouble::None, ""},
    {"TravelsFromDot", "./assets//img/title.png", PathTrouble::None, ""},
    {"MissingIsForItsLoader", "assets/img/gone.png", PathTrouble::None, ""},
    {"ClimbsAndComesBack", "assets/img/../img/title.png", PathTrouble::None, ""},
    {"AbsoluteHere", "/home/me/intro/assets/img/title.png", PathTrouble::Absolute, ""},
    {"AbsoluteOnWindows", "C:\\Users\\me\\title.png", PathTrouble::Absolute, ""},
    {"DriveOnly", "c:title.png", PathTrouble::Absolute, ""},
    {"WindowsShare", "\\\\server\\intro\\title.png", PathTrouble::Absolute, ""},
    {"LeavesTheFolder", "../photos/title.png", PathTrouble::LeavesFolder, ""},
    {"LeavesByBackslash", "assets\\..\\..\\title.png", PathTrouble::LeavesFolder, ""},
    {"LeavesLater", "assets/../../intro/assets/img/title.png", PathTrouble::LeavesFolder, ""},
    {"Backslash", "assets\\img\\title.png", PathTrouble::Backslash, "assets/img/title.png"},
    {"CaseOfTheName", "assets/img/Title.PNG", PathTrouble::LetterCase, "assets/img/title.png"},
    {"CaseOfAFolder", "Assets/IMG/title.png", PathTrouble::LetterCase, "assets/img/title.png"},
    {"CaseOfAMixedName", "./assets/photos/sea.jpg", PathTrouble::LetterCase, "./assets/Photos/Sea.JPG"},
    {"CaseOfAMissingFile", "assets/IMG/gone.png", PathTrouble::None, ""},
};

// Each row of pathCases runs as its own test, with a fresh temporary intro folder.
class PathTravels : public ::testing::TestWithParam<PathCase> {
protected:
    TempDir intro;
};

TEST_P(PathTravels, IsToldApartWithItsFix)
{
    // Only the names matter to the check, so the files are empty. A path to a file that does not
    // exist, such as gone.png, gives no trouble, even when its letter case is wrong.
    intro.write("assets/img/title.png", "");
    intro.write("assets/Photos/Sea.JPG", "");
    intro.write("assets/song.ogg", "");
    const PathCase& c = GetParam();
    // Each row runs twice: once with introFolder empty and the working folder at the intro, and
    // once with introFolder naming the intro and the working folder at the root. Both runs must
    // give the same trouble and the same fix.
    for (const std::string& folder : {std::string(), intro.root()}) {
        // From the intro's folder as the working folder, and named from elsewhere
        const ScopedWorkingDir inside(folder.empty() ? intro.root() : "/");
        introFolder = folder;
        // The fix changes only the troubled part. ./assets/photos/sea.jpg becomes
        // ./assets/Photos/Sea.JPG and keeps its leading ./. A drive letter with no slash, as in
        // c:title.png, still counts as absolute.
        const PathTravel travel = howPathTravels(c.path);
        EXPECT_EQ(static_cast<int>(travel.trouble), static_cast<int>(c.trouble)) << "intro folder \"" << folder << "\"";
        EXPECT_EQ(travel.fixed, c.fixed) << "intro folder \"" << folder << "\"";
    }
    // introFolder is shared program state, so it is cleared before the next test.
    introFolder.clear();
}

// Each instance is named after its row, so a failure names the path case that broke.
INSTANTIATE_TEST_SUITE_P(Paths, PathTravels, ::testing::ValuesIn(pathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder's names are read once while it stays unchanged; a rename in it,
// even right after a look, is seen by the next one
TEST(PathTravelsOverTime, FollowAFolderThatChanges)
{
    TempDir intro;
    intro.write("assets/img/title.png", "");
    const std::filesystem::path img = intro.path("assets/img");
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The folder is dated an hour back, well before any change the test makes later.
    std::filesystem::last_write_time(img, hourAgo);
    introFolder = intro.root();
    // Both looks must give the same answer while the folder is unchanged.
    for (int look = 0; look < 2; ++look) {
        const PathTravel travel = howPathTravels("assets/img/Title.png");
        EXPECT_EQ(travel.trouble, PathTrouble::LetterCase) << "look " << look;
        EXPECT_EQ(travel.fixed, "assets/img/title.png") << "look " << look;
    }
    // The rename changes the folder, so the next look sees Title.png. The capitalised path is now
    // right, and the lower-case one gets Title.png as its fix.
    std::filesystem::rename(img / "title.png", img / "Title.png");
    EXPECT_EQ(howPathTravels("assets/img/Title.png").trouble, PathTrouble::None);
    EXPECT_EQ(howPathTravels("assets/img/title.png").fixed, "assets/img/Title.png");
    // Changed long ago by its clock, and changed again since the last look
    std::filesystem::rename(img / "Title.png", img / "TITLE.png");
    // The folder is now dated a minute after the first date. That is still long ago by the clock,
    // but not the date the last look saw, and the new name TITLE.png must be found.
    std::filesystem::last_write_time(img, hourAgo + std::chrono::minutes(1));
    EXPECT_EQ(howPathTravels("assets/img/title.png").fixed, "assets/img/TITLE.png");
    introFolder.clear();
}

// One note per path that breaks elsewhere, naming the file, the key, the
// property and the fix, whether the entry loads here or not; --strict makes
// each a problem
class CheckOfPaths : public ::testing::Test {
protected:
    TempDir intro;

    // The intro holds one picture and one tone. The textures name the picture in five ways:
    // plainly, by an absolute path, out of the folder and back, with backslashes, and with the
    // wrong letter case. The song reaches its file through Assets, with a capital.
    void SetUp() override
    {
        resetProgramState();
        ASSERT_TRUE(writeImage(intro.path("assets/img/title.png"), 4, 4, sf::Color::Red));
        ASSERT_TRUE(writeTone(intro.path("assets/song.wav"), 0.5f, 440));
        intro.write("config.json", "{}");
        // climbs goes up out of the intro folder and back in by the folder's own name, so the file
        // opens here even though the path leaves the folder.
        intro.write("assets/textures.json",
                    json({{"textures",
                           {{"title", {{"file", "assets/img/title.png"}}},
                            {"absolute", {{"file", intro.path("assets/img/title.png")}}},
                            {"climbs", {{"file", "../" + intro.root().substr(intro.root().rfind('/') + 1) +
                                                     "/assets/img/title.png"}}},
                            {"windows", {{"file", "assets\\img\\title.png"}}},
                            {"upper", {{"file", "assets/img/Title.PNG"}}}}}})
                        .dump());
        intro.write("assets/sprites.json",
                    json({{"sprites", {{"title", {{"texture", "title"}}}, {"black", {{"texture", "title"}}}}}}).dump());
        intro.write("assets/music.json", json({{"music", {{"song", {{"file", "Assets/song.wav"}}}}}}).dump());
        intro.write("assets/show.json", R"({"entries": [{"sprite": "title"}]})");
    }
    // Reset again so that the check's loaded state does not reach the next test.
    void TearDown() override { resetProgramState(); }

    // Runs the check in the intro folder with the given strictness and JSON output, and parses
    // what it printed to standard output. The exit status is kept in status.
    json runAsJson(bool strict)
    {
        resetProgramState();
        const ScopedWorkingDir inside(intro.root());
        std::ostringstream out;
        // Standard output goes into a string and is put back before parsing, so a parse failure
        // cannot leave it redirected.
        std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
        {
            // The check's error lines are captured and dropped, so only the JSON remains to read.
            CaptureErrors quiet;
            status = runCheck({strict, true});
        }
        std::cout.rdbuf(previous);
        return json::parse(out.str());
    }
    int status = -1;
};

// A path that breaks on some machine is a note where its file loads here,
// and the one problem where it does not: it is the cause
TEST_F(CheckOfPaths, NotesEachPathThatBreaksElsewhereWithItsFix)
{
    const json document = runAsJson(false);
    std::map<std::string, json> notes; // key -> finding
    std::set<std::string> problems;    // keys whose path is why they fail here
    // Only findings on a file property are collected, keyed by the entry's key.
    for (const json& finding : document.at("findings"))
        if (finding.value("property", "") == "file") {
            notes[finding.at("key")] = finding;
            if (finding.at("severity") == "problem")
                problems.insert(finding.at("key"));
        }
    // song, upper and windows name files that do not open here, because of letter case or
    // backslashes. absolute and climbs still open here, so they stay notes.
    EXPECT_EQ(problems, (std::set<std::string>{"song", "upper", "windows"})) << document.dump(2);
    // Nothing else is said of them: the path is the whole story
    for (const json& finding : document.at("findings"))
        if (problems.count(finding.value("key", "")) && finding.value("property", "") != "file")
            ADD_FAILURE() << "a follow-on of a path's finding: " << finding.dump();
    // The shared end of the absolute and climbs messages, where no single rewritten path can be
    // given.
    const std::string intoFolder = "put the file in the intro's folder and give its path from there.";
    const struct {
        const char* key;
        const char* file;
        std::string says; // the end of the message: the trouble and the fix
    } expected[] = {
        {"absolute", "assets/textures.json", "by an absolute path, which other machines lack: " + intoFolder},
        {"climbs", "assets/textures.json", ", outside the intro's folder, so it does not travel with the intro: " + intoFolder},
        {"song", "assets/music.json",
         ", but the file on disk is assets/song.wav: the letter case matters on Linux, so the file is not found there: "
         "write assets/song.wav."},
        {"upper", "assets/textures.json",
         ", but the file on disk is assets/img/title.png: the letter case matters on Linux, so the file is not found "
         "there: write assets/img/title.png."},
        {"windows", "assets/textures.json", " with a backslash, a folder separator on Windows only: write assets/img/title.png."},
    };
    // Five file findings, one for each path that breaks elsewhere; title's plain path gives none.
    ASSERT_EQ(notes.size(), std::size(expected)) << document.dump(2);
    for (const auto& want : expected) {
        ASSERT_EQ(notes.count(want.key), 1u) << want.key << "\n" << document.dump(2);
        const json& note = notes.at(want.key);
        EXPECT_EQ(note.at("file"), want.file);
        const std::string message = note.at("message");
        // Entries from music.json are named Song and those from textures.json Texture, followed by
        // the key, the file and the words names its file.
        const std::string what = std::string(want.file) == "assets/music.json" ? "Song " : "Texture ";
        EXPECT_EQ(message.rfind(what + want.key + " in " + want.file + " names its file ", 0), 0u) << message;
        // A suffix match. The size guard keeps compare from starting before the message does.
        EXPECT_TRUE(message.size() >= want.says.size() &&
                    message.compare(message.size() - want.says.size(), want.says.size(), want.says) == 0)
            << message;
        // The pointer is a JSON pointer into the file: /music/song/file or /textures/<key>/file.
        EXPECT_EQ(note.at("pointer"), std::string(want.file == std::string("assets/music.json") ? "/music/" : "/textures/") +
                                          want.key + "/file");
    }

    // With strict set, each path note comes back as a problem with the same message, no notes
    // remain, and the run exits with 1.
    const json strict = runAsJson(true);
    EXPECT_EQ(strict.at("notes"), 0);
    std::size_t pathProblems = 0;
    for (const json& finding : strict.at("findings"))
        pathProblems += finding.value("property", "") == "file" && finding.at("severity") == "problem" &&
                        notes.count(finding.value("key", "")) && finding.at("message") == notes.at(finding.at("key")).at("message");
    EXPECT_EQ(pathProblems, std::size(expected));
    EXPECT_EQ(status, 1);
}

// Keys are the author's bytes: one with a line break or another control byte
// must still give one line per finding, and the same message in the JSON
TEST(CheckOfNames, EachFindingIsOneLineWhateverTheKeys)
{
    // Each name here carries a control byte: \x01 in a texture key, a tab in a sprite key and a
    // line feed in the song key. The show refers to a song with a carriage return and a sprite
    // with a line feed, and neither of those keys exists.
    resetProgramState();
    TempDir intro;
    ASSERT_TRUE(writeImage(intro.path("assets/title.png"), 4, 4, sf::Color::Red));
    ASSERT_TRUE(writeTone(intro.path("assets/song.wav"), 0.5f, 440));
    intro.write("config.json", "{}");
    intro.write("assets/textures.json",
                json({{"textures", {{"title", {{"file", "assets/title.png"}}}, {"un\x01used", {{"file", "assets/title.png"}}}}}})
                    .dump());
    intro.write("assets/sprites.json",
                json({{"sprites", {{"title", {{"texture", "title"}}}, {"black", {{"texture", "title"}}},
                                   {"not\tshown", {{"texture", "title"}}}}}})
                    .dump());
    intro.write("assets/music.json", json({{"music", {{"ot\nher", {{"file", "assets/song.wav"}}}}}}).dump());
    intro.write("assets/show.json", json({{"song", "so\rng"}, {"entries", {{{"sprite", "ti\ntle"}}}}}).dump());

    const ScopedWorkingDir inside(intro.root());
    // Each run starts from a reset state and returns the exit status, the captured error text and
    // the standard output. The text run writes its findings as error lines, and the JSON run
    // writes a document to standard output.
    const auto run = [](bool asJson) {
        resetProgramState();
        std::ostringstream out;
        std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
        CaptureErrors errors;
        const int status = runCheck({false, asJson});
        std::cout.rdbuf(previous);
        return std::make_tuple(status, errors.text(), out.str());
    };
    const auto [textStatus, text, nothing] = run(false);
    const auto [jsonStatus, ignored, output] = run(true);
    resetProgramState();
    // Both runs find problems, so both exit with 1.
    EXPECT_EQ(textStatus, 1);
    EXPECT_EQ(jsonStatus, 1);

    std::vector<std::string> said; // the findings' messages, as the text gives them
    std::istringstream lines(text);
    // A tab, line feed or carriage return fails here as well, since every byte must be at least
    // 0x20.
    for (std::string line; std::getline(lines, line);) {
        for (unsigned char c : line)
            EXPECT_GE(c, 0x20) << "a control byte in the line: " << line;
        // The message is whatever follows the Problem or Note prefix; other lines are skipped.
        for (const std::string prefix : {"Check: Problem: ", "Check: Note: "})
            if (line.rfind(prefix, 0) == 0)
                said.push_back(line.substr(prefix.size()));
    }
    const json document = json::parse(output);
    std::vector<std::string> given;
    for (const json& finding : document.at("findings"))
        given.push_back(finding.at("message"));
    // The text and the JSON give the same messages in the same order.
    EXPECT_EQ(said, given) << text;

    // Each key is named, escaped as the loader's own lines name it
    for (const char* named : {"sprite ti\\ntle", "song so\\rng", "Song ot\\nher", "Sprite not\\tshown", "Texture un\\x01used"}) {
        const bool found = std::any_of(given.begin(), given.end(),
                                       [&](const std::string& message) { return message.find(named) != std::string::npos; });
        EXPECT_TRUE(found) << named << "\n" << document.dump(2);
    }
}

} // namespace

namespace {

// One note for each picture that loads otherwise than as stored: a camera's
// photo scaled down, a portrait turned, an animation played, an APNG shown
// still; each names its sizes, its turn or its frames
TEST(CheckOfPictures, NotesEachPictureThatLoadsOtherwiseThanAsStored)
{
    resetProgramState();
    TempDir intro;
    intro.write("config.json", "{}");
    std::filesystem::create_directories(intro.path("assets"));
    // 6000 by 4000 is 24,000,000 pixels, past the 8388608 that the note quotes. The note's 1920 by
    // 1280 keeps the 3 to 2 shape.
    ASSERT_TRUE(writeJpeg(intro.path("assets/camera.jpg"), quarters(6000, 4000)));
    ASSERT_TRUE(writeJpeg(intro.path("assets/portrait.jpg"), quarters(64, 32), 6));
    // Three 8 by 8 frames with delays of 10, 10 and 25. The note gives 0.45 seconds, so the delays
    // count in hundredths of a second.
    ASSERT_TRUE(writeGif(intro.path("assets/dance.gif"),
                         {TestPicture(8, 8, sf::Color::Red), TestPicture(8, 8, sf::Color::Green), TestPicture(8, 8, sf::Color::Blue)},
                         {10, 10, 25}));
    ASSERT_TRUE(writePng(intro.path("assets/spin.png"), quarters(8, 8), 0, true));
    ASSERT_TRUE(writeImage(intro.path("assets/black.png"), 4, 4, sf::Color::Black));
    ASSERT_TRUE(writeTone(intro.path("assets/song.wav"), 0.5f, 440));
    json textures, sprites;
    std::string entries;
    // Each key gets a texture and a sprite of the same name. All but black also get a show entry,
    // and the entries list is joined by hand with commas.
    for (const char* key : {"camera", "portrait", "dance", "spin", "black"}) {
        const std::string file = std::string("assets/") + key + (std::string(key) == "camera" || std::string(key) == "portrait" ? ".jpg"
                                                                 : std::string(key) == "dance" ? ".gif" : ".png");
        textures[key] = {{"file", file}};
        sprites[key] = {{"texture", key}};
        if (std::string(key) != "black")
            entries += std::string(entries.empty() ? "" : ", ") + "{\"sprite\": \"" + key + "\"}";
    }
    intro.write("assets/textures.json", json({{"textures", textures}}).dump());
    intro.write("assets/sprites.json", json({{"sprites", sprites}}).dump());
    intro.write("assets/music.json", json({{"music", {{"song", {{"file", "assets/song.wav"}}}}}}).dump());
    intro.write("assets/show.json", "{\"song\": \"song\", \"entries\": [" + entries + "]}");

    const ScopedWorkingDir inside(intro.root());
    std::ostringstream out;
    std::streambuf* previous = std::cout.rdbuf(out.rdbuf());
    int status = -1;
    {
        CaptureErrors quiet;
        status = runCheck({false, true});
    }
    std::cout.rdbuf(previous);
    const json document = json::parse(out.str());
    std::vector<std::string> notes;
    // Only notes on textures.json are kept; these are the picture notes compared below.
    for (const json& finding : document.at("findings"))
        if (finding.at("severity") == "note" && finding.value("file", "") == "assets/textures.json")
            notes.push_back(finding.at("message"));
    const std::vector<std::string> expected = {
        "Texture camera's picture is 6000 by 4000 pixels, more than the 8388608 a texture may have: it is scaled down "
        "to 1920 by 1280 as it loads, and its sprites still measure it in its own pixels.",
        "Texture dance's picture is animated: its 3 frames (0.45 seconds) play over and over while its entry shows.",
        "Texture portrait's picture is shown as its camera said (EXIF orientation 6: turned 90\xc2\xb0 clockwise); its "
        "sprites measure it as shown.",
        "Texture spin's picture is an animated PNG, which the program shows still, as its plain picture; save it as an "
        "animated WebP or GIF to play it.",
    };
    EXPECT_EQ(notes, expected) << document.dump(2);
    // Notes alone give no problems and an exit status of 0.
    EXPECT_EQ(document.at("problems"), 0) << document.dump(2);
    EXPECT_EQ(status, 0);
    resetProgramState();
}

} // namespace
