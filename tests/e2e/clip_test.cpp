// Clips as a texture's picture, in the program as built: a clip made by
// Debian's ffmpeg plays in its entry's slot, seen through --frame and in an
// export at moments of its run and after its end; a clip that cannot be
// played is refused with FFmpeg's reason.

#include "media_tools.h"
#include "run_fixture.h"
#include "support/picture_writers.h"

#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

Environment headless()
{
    Environment env = withoutAudioDevice();
    env["DISPLAY"] = std::nullopt;
    return env;
}

class Clips : public ProgramRun {
protected:
    void SetUp() override
    {
        fs::create_directories(fs::path(work.root()) / "assets");
        // One second of red, then one of blue
        std::string out;
        ASSERT_TRUE(runCommand("ffmpeg -v error -y -f lavfi -i color=c=red:s=320x180:d=1:r=30 -f lavfi -i "
                               "color=c=blue:s=320x180:d=1:r=30 -filter_complex '[0][1]concat=n=2:v=1:a=0' "
                               "-c:v libx264 -pix_fmt yuv420p " + quoted(work.path("assets/logo.mp4")),
                               out))
            << out;
        ASSERT_TRUE(writeImage(work.path("assets/black.png"), 4, 4, sf::Color::Black));
        ASSERT_TRUE(writeImage(work.path("assets/green.png"), 320, 180, sf::Color::Green));
        work.write("assets/textures.json", json({{"textures",
                                                  {{"logo", {{"file", "assets/logo.mp4"}}},
                                                   {"green", {{"file", "assets/green.png"}}},
                                                   {"black", {{"file", "assets/black.png"}, {"repeated", true}}}}}})
                                               .dump());
        work.write("assets/sprites.json", json({{"sprites",
                                                 {{"logo", {{"texture", "logo"}, {"fit", "cover"}}},
                                                  {"green", {{"texture", "green"}, {"fit", "cover"}}},
                                                  {"black", {{"texture", "black"}, {"rectW", 1920}, {"rectH", 1080}}}}}})
                                              .dump());
        work.write("config.json", "{}");
        work.write("assets/music.json", R"({"music": {}})");
        // The clip's slot begins a second in, and outlasts it by a second
        work.write("assets/show.json", json({{"fadeFromBlackSeconds", 0},
                                             {"song", ""},
                                             {"entries",
                                              {{{"sprite", "green"}, {"seconds", 1}, {"fadeIn", 0}, {"leave", "cut"}},
                                               {{"sprite", "logo"}, {"seconds", 3}, {"fadeIn", 0}}}}})
                                            .dump());
    }
};

TEST_F(Clips, PlayFromTheStartOfTheirSlotAndHoldTheirLastPicture)
{
    const struct {
        double seconds;
        sf::Color colour;
    } moments[] = {
        {0.5, sf::Color::Green}, // before the clip's slot
        {1.5, sf::Color::Red},   // half a second into the clip
        {2.5, sf::Color::Blue},  // its second half
        {3.8, sf::Color::Blue},  // after its end, held
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.seconds);
        const std::string output = work.path("frame.png");
        start(withoutAudioDevice(), {"--frame", std::to_string(moment.seconds), "--output", output});
        const ExitStatus status = program->waitForExit(60);
        ASSERT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
        expectLines(program->ownLines(), {});
        sf::Image frame;
        ASSERT_TRUE(frame.loadFromFile(output));
        for (const sf::Vector2u point : {sf::Vector2u(960, 540), sf::Vector2u(100, 100)})
            EXPECT_TRUE(similar(frame.getPixel(point.x, point.y), moment.colour, 12))
                << point.x << ", " << point.y << ": " << describe(frame.getPixel(point.x, point.y));
    }
}

TEST_F(Clips, AnExportCarriesTheirPictures)
{
    const std::string video = work.path("intro.mp4");
    start(withoutAudioDevice(), {"--export", video, "--size", "256x144"});
    const ExitStatus status = program->waitForExit(120);
    ASSERT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
    const struct {
        const char* at;
        sf::Color colour;
    } moments[] = {{"1.5", sf::Color::Red}, {"2.5", sf::Color::Blue}, {"3.8", sf::Color::Blue}};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.at);
        const std::string still = work.path("still.png");
        std::string out;
        ASSERT_TRUE(runCommand(std::string("ffmpeg -v error -y -ss ") + moment.at + " -i " + quoted(video) +
                                   " -frames:v 1 " + quoted(still),
                               out))
            << out;
        sf::Image picture;
        ASSERT_TRUE(picture.loadFromFile(still));
        EXPECT_TRUE(similar(picture.getPixel(128, 72), moment.colour, 16)) << describe(picture.getPixel(128, 72));
    }
}

TEST_F(Clips, TheCheckSaysWhyAClipCannotBePlayed)
{
    const struct {
        const char* what;
        std::string command; // what makes assets/logo.mp4
        const char* why;
    } cases[] = {
        {"not a video", "echo not a video >", "FFmpeg cannot play it: Invalid data found when processing input."},
        {"sound alone", "ffmpeg -v error -y -f lavfi -i sine=d=1", "FFmpeg cannot play it: it holds no video."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        ASSERT_TRUE(runCommand(c.command + " " + quoted(work.path("assets/logo.mp4")), out)) << out;
        Program check(work.root(), headless(), {"--check"});
        const ExitStatus status = check.waitForExit(60);
        EXPECT_TRUE(status.exited && status.code == 1) << describe(status);
        expectLines(check.ownLines(),
                    {"TextureManager: Unable to load file assets/logo.mp4.",
                     "TextureManager: Texture with key logo does not exist.",
                     "SpriteManager: Sprite with key logo does not exist.",
                     std::string("Check: Problem: Texture logo in assets/textures.json was not loaded: ") + c.why,
                     "Check: Problem: The show needs sprite logo for entry 2*", "Check: 2 problems, 0 notes."});
    }
}

} // namespace
