// --init in the program as built: an intro laid out from a folder of mixed
// pictures, which the check passes and --frame shows, each picture in name
// order and fitted by its shape; a file already there kept; and the card of
// an intro with no pictures.

#include "media_tools.h"
#include "run_fixture.h"
#include "support/picture_writers.h"

#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Reads the file in binary mode, so a kept file can be compared with what the test wrote byte for
// byte.
std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Its own runs are headless, with no display at all; the --frame checks below go through
// ProgramRun's start instead.
class InitIntro : public ProgramRun {
protected:
    // Runs the program to its end without a display; its exit status
    int run(const std::vector<std::string>& arguments, std::unique_ptr<Program>& ran)
    {
        // Each call replaces the Program the caller's pointer holds, so its output lines stay
        // readable after the run but are lost once the pointer is reused.
        ran = std::make_unique<Program>(work.root(), headless(), arguments);
        const ExitStatus status = ran->waitForExit(60);
        EXPECT_TRUE(status.exited) << describe(status);
        // A run that never exited gives -1, which matches neither 0 nor 1, so any test expecting
        // an exit code fails rather than reading a code that was never set.
        return status.exited ? status.code : -1;
    }

    void expectStrictCheckFindsNothing(const std::string& folder)
    {
        std::unique_ptr<Program> check;
        // Standard error is shown only on failure; the next line then insists that the summary is
        // the one and only line there.
        EXPECT_EQ(run({"--check", "--strict", folder}, check), 0) << joined(check->errorLines());
        expectLines(check->errorLines(), {"Check: 0 problems, 0 notes."});
    }
};

// The pictures come in three formats and three shapes, beside a text file that --init must leave
// out.
TEST_F(InitIntro, LaysOutAFolderOfMixedPicturesThatChecksCleanAndPlays)
{
    // Named so that a plain sort of the names would put "shot 10" first
    const fs::path photos = fs::path(work.root()) / "photos";
    fs::create_directories(photos);
    // Name order here treats the numbers as numbers, 2 before 10 before 11, so the show runs
    // green, red, then blue; the moments below check that order.
    ASSERT_TRUE(writeJpeg((photos / "shot 2.jpg").string(), TestPicture(400, 300, sf::Color::Green))); // 4:3
    ASSERT_TRUE(writePng((photos / "shot 10.png").string(), TestPicture(320, 180, sf::Color::Red)));    // 16:9
    ASSERT_TRUE(writeWebp((photos / "shot 11.webp").string(), TestPicture(200, 400, sf::Color::Blue), true));
    work.write("photos/notes.txt", "not a picture\n");
    ASSERT_TRUE(writeTone(work.path("tune.wav"), 2.f, 440));

    std::unique_ptr<Program> init;
    ASSERT_EQ(run({"--init", "intro", "photos", "--song", "tune.wav"}, init), 0) << joined(init->errorLines());
    expectLines(init->outputLines(), {"orvalen-intro: leaving out photos/notes.txt: not a picture*",
                                      "orvalen-intro: laid out an intro of 3 pictures in intro",
                                      "Play it: orvalen-intro intro", "Check it: orvalen-intro --check intro"});
    expectLines(init->errorLines(), {});
    // The media travel with the intro
    fs::remove_all(photos);
    fs::remove(work.path("tune.wav"));
    expectStrictCheckFindsNothing("intro");

    const json show = json::parse(contentsOf(work.path("intro/assets/show.json")));
    EXPECT_EQ(show.at("song"), "song");
    ASSERT_EQ(show.at("entries").size(), 3u);

    // On a 1920x1080 canvas, the 400x300 photo contained is 1440 wide, leaving 240-pixel bars, so
    // x=100 is black; the 200x400 portrait is 540 wide, leaving 690-pixel bars; the 16:9 one fills
    // the canvas, so x=100 is red.
    const struct {
        double seconds;
        const char* what;
        sf::Color middle, side; // at the canvas's middle, and near its left edge
    } moments[] = {
        {4.5, "the 4:3 photo first, contained: bars at its sides", sf::Color::Green, sf::Color::Black},
        {9.5, "the 16:9 one, covering the canvas", sf::Color::Red, sf::Color::Red},
        {13.5, "the portrait, contained, after the others have cross-faded away", sf::Color::Blue, sf::Color::Black},
    };
    // Each moment is a separate --frame run on the laid-out folder, which must print nothing of
    // its own.
    for (const auto& moment : moments) {
        SCOPED_TRACE(std::string(moment.what) + " at " + std::to_string(moment.seconds) + " s");
        const std::string output = work.path("frame.png");
        start(withoutAudioDevice(), {"--frame", std::to_string(moment.seconds), "--output", output, "intro"});
        const ExitStatus status = program->waitForExit(60);
        ASSERT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
        expectLines(program->ownLines(), {});
        sf::Image frame;
        ASSERT_TRUE(frame.loadFromFile(output));
        // Colours are allowed a margin of 12, for the loss in JPEG and scaling.
        EXPECT_TRUE(similar(frame.getPixel(960, 540), moment.middle, 12)) << describe(frame.getPixel(960, 540));
        EXPECT_TRUE(similar(frame.getPixel(100, 540), moment.side, 12)) << describe(frame.getPixel(100, 540));
    }
}

TEST_F(InitIntro, KeepsEachFileThatIsThereWithOneLine)
{
    ASSERT_TRUE(writePng(work.path("red.png"), TestPicture(320, 180, sf::Color::Red)));
    // A show written before --init runs, which the run must leave exactly as it is.
    const std::string ownShow = R"({"entries": [{"sprite": "red", "seconds": 2}]})";
    work.write("intro/assets/show.json", ownShow);

    std::unique_ptr<Program> init;
    ASSERT_EQ(run({"--init", "intro", "red.png"}, init), 0) << joined(init->errorLines());
    expectLines(init->outputLines(), {"orvalen-intro: keeping intro/assets/show.json: it is there already",
                                      "orvalen-intro: laid out an intro of 1 picture in intro", "Play it: *",
                                      "Check it: *"});
    EXPECT_EQ(contentsOf(work.path("intro/assets/show.json")), ownShow);
    // Every other file of the intro is still made around the kept one, including the black picture
    // and the copied picture.
    for (const char* made : {"config.json", "assets/textures.json", "assets/sprites.json", "assets/music.json",
                             "assets/black.png", "assets/red.png"})
        EXPECT_TRUE(fs::is_regular_file(work.path(std::string("intro/") + made))) << made;

    // Again: every file is there now, and each is kept; the copy is the picture's own
    const std::string textures = contentsOf(work.path("intro/assets/textures.json"));
    // On a second run each of the six files is reported kept, in the order it would be written;
    // the copied picture gets no line, since it is the same picture.
    ASSERT_EQ(run({"--init", "intro", "red.png"}, init), 0) << joined(init->errorLines());
    expectLines(init->outputLines(), {"orvalen-intro: keeping intro/assets/black.png: it is there already",
                                      "orvalen-intro: keeping intro/config.json: it is there already",
                                      "orvalen-intro: keeping intro/assets/textures.json: it is there already",
                                      "orvalen-intro: keeping intro/assets/sprites.json: it is there already",
                                      "orvalen-intro: keeping intro/assets/music.json: it is there already",
                                      "orvalen-intro: keeping intro/assets/show.json: it is there already",
                                      "orvalen-intro: laid out *", "Play it: *", "Check it: *"});
    EXPECT_EQ(contentsOf(work.path("intro/assets/textures.json")), textures);
    // A second copy under a new name would mean the existing copy was not recognised as the same
    // picture.
    EXPECT_FALSE(fs::exists(work.path("intro/assets/red-2.png")));
}

TEST_F(InitIntro, WithNoPicturesLaysOutACardThatSaysHowToGoOn)
{
    std::unique_ptr<Program> init;
    ASSERT_EQ(run({"--init", "card"}, init), 0) << joined(init->errorLines());
    // With no pictures, the intro is one card, and the check must find nothing in it either.
    expectLines(init->outputLines(), {"orvalen-intro: laid out an intro of one card in card", "Play it: *", "Check it: *"});
    expectStrictCheckFindsNothing("card");
    const json show = json::parse(contentsOf(work.path("card/assets/show.json")));
    ASSERT_EQ(show.at("entries").size(), 1u);
    // The card's text tells the viewer about --init, so the intro explains how to go on.
    EXPECT_NE(show.at("entries")[0].at("text").get<std::string>().find("--init"), std::string::npos);
}

TEST_F(InitIntro, GivesAClipASlotOfItsOwnLength)
{
    fs::create_directories(work.path("media"));
    std::string out;
    // A two-second red clip at 30 fps made with ffmpeg, beside a still picture.
    ASSERT_TRUE(runCommand("ffmpeg -v error -y -f lavfi -i color=c=red:s=320x180:d=2:r=30 -c:v libx264 "
                           "-pix_fmt yuv420p " + quoted(work.path("media/logo.mp4")),
                           out))
        << out;
    ASSERT_TRUE(writePng(work.path("media/title.png"), TestPicture(320, 180, sf::Color::Blue)));
    std::unique_ptr<Program> init;
    ASSERT_EQ(run({"--init", "intro", "media"}, init), 0) << joined(init->errorLines());
    const json show = json::parse(contentsOf(work.path("intro/assets/show.json")));
    ASSERT_EQ(show.at("entries").size(), 2u);
    // The clip sorts first by name and gets a slot of its own two seconds, while the still gets
    // the usual 5 seconds.
    EXPECT_EQ(show.at("entries")[0].at("sprite"), "logo");
    EXPECT_EQ(show.at("entries")[0].at("seconds"), 2);
    EXPECT_EQ(show.at("entries")[1].at("seconds"), 5);
    expectStrictCheckFindsNothing("intro");
}

TEST_F(InitIntro, StopsBeforeWritingWhenANamedPictureIsNotThere)
{
    std::unique_ptr<Program> init;
    // A missing picture fails with exit code 1 before anything is created: no intro folder is left
    // behind.
    EXPECT_EQ(run({"--init", "intro", "gone.jpg"}, init), 1);
    expectLines(init->errorLines(), {"orvalen-intro: --init: the picture gone.jpg is not there, or is no file"});
    EXPECT_FALSE(fs::exists(work.path("intro")));
}

} // namespace
