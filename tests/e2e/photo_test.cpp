// Photos as cameras and phones make them, in the program as built: a camera's
// photo larger than a texture may be, a phone's portrait turned by its EXIF,
// and an animated GIF at two moments of its slot, each seen with --frame.

#include "run_fixture.h"
#include "support/picture_writers.h"

#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class PhotoFrames : public ProgramRun {
protected:
    void SetUp() override
    {
        const fs::path root = work.root();
        fs::create_directories(root / "assets");
        // A camera's 6000 by 4000, filling the canvas
        ASSERT_TRUE(writeJpeg((root / "assets/camera.jpg").string(), quarters(6000, 4000)));
        // A phone held upright: stored 400 by 200, shown 200 by 400
        ASSERT_TRUE(writeJpeg((root / "assets/portrait.jpg").string(), quarters(400, 200), 6));
        // Half a second each of red, green and blue, 1.5 s a run
        ASSERT_TRUE(writeGif((root / "assets/dance.gif").string(),
                             {TestPicture(100, 100, sf::Color::Red), TestPicture(100, 100, sf::Color::Green),
                              TestPicture(100, 100, sf::Color::Blue)},
                             {50, 50, 50}));
        ASSERT_TRUE(writeImage((root / "assets/black.png").string(), 4, 4, sf::Color::Black));
        ASSERT_TRUE(writeTone((root / "assets/song.wav").string(), 1.f, 440));
        work.write("config.json", "{}");
        work.write("assets/textures.json", json({{"textures",
                                                  {{"camera", {{"file", "assets/camera.jpg"}}},
                                                   {"portrait", {{"file", "assets/portrait.jpg"}}},
                                                   {"dance", {{"file", "assets/dance.gif"}}},
                                                   {"black", {{"file", "assets/black.png"}, {"repeated", true}}}}}})
                                               .dump());
        const json centred = {{"autocenter", true}, {"autocenter_place", true}};
        json portrait = centred, dance = centred;
        portrait["texture"] = "portrait";
        dance["texture"] = "dance";
        work.write("assets/sprites.json", json({{"sprites",
                                                 {{"camera", {{"texture", "camera"}, {"fit", "cover"}}},
                                                  {"portrait", portrait},
                                                  {"dance", dance},
                                                  {"black", {{"texture", "black"}, {"rectW", 1920}, {"rectH", 1080}}}}}})
                                              .dump());
        work.write("assets/music.json", json({{"music", {{"song", {{"file", "assets/song.wav"}}}}}}).dump());
        work.write("assets/show.json", json({{"fadeFromBlackSeconds", 0},
                                             {"entries",
                                              {{{"sprite", "camera"}, {"seconds", 1}},
                                               {{"sprite", "portrait"}, {"seconds", 1}},
                                               {{"sprite", "dance"}, {"seconds", 3}}}}})
                                            .dump());
    }

    sf::Image frameAt(double seconds)
    {
        const std::string output = work.path("frame.png");
        fs::remove(output);
        sf::Image picture;
        start(recording(), {"--frame", std::to_string(seconds), "--output", output});
        const ExitStatus status = program->waitForExit(60);
        EXPECT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
        expectLines(program->ownLines(), {});
        EXPECT_TRUE(picture.loadFromFile(output));
        return picture;
    }
};

struct Probe {
    unsigned int x, y;
    sf::Color colour;
};

TEST_F(PhotoFrames, ShowEachAsItsFileSays)
{
    const sf::Color red = sf::Color::Red, green = sf::Color::Green, blue = sf::Color::Blue, yellow = sf::Color::Yellow;
    const auto blend = [](sf::Color over, sf::Color under, double alpha) {
        const auto mix = [alpha](int a, int b) { return static_cast<sf::Uint8>(std::lround(a * alpha + b * (1 - alpha))); };
        return sf::Color(mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b));
    };
    const struct {
        double seconds;
        const char* what;
        std::vector<Probe> probes;
        int tolerance;
    } moments[] = {
        // The camera's photo, scaled down as it loaded, fills the canvas in its quarters
        {0.99, "the camera's photo",
         {{480, 270, red}, {1440, 270, green}, {480, 810, blue}, {1440, 810, yellow}}, 12},
        // The portrait upright over it: turned a quarter clockwise, 200 by 400 around the middle
        {1.99, "the portrait, turned",
         {{910, 440, blue}, {1010, 440, red}, {910, 640, yellow}, {1010, 640, green}, {480, 270, red}}, 12},
        // The animation over the portrait, 2.4 s into its slot: its green
        // frame, eight tenths drawn
        {4.4, "the animation's second frame", {{930, 520, blend(green, blue, 0.8)}, {1000, 560, blend(green, green, 0.8)}}, 14},
        // 2.95 s into its slot: its blue frame, nearly all drawn
        {4.95, "the animation's third frame", {{930, 520, blend(blue, blue, 0.983)}, {1000, 560, blend(blue, green, 0.983)}}, 14},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(std::string(moment.what) + " at " + std::to_string(moment.seconds) + " s");
        const sf::Image picture = frameAt(moment.seconds);
        ASSERT_EQ(picture.getSize(), sf::Vector2u(1920, 1080));
        for (const Probe& probe : moment.probes) {
            const sf::Color seen = picture.getPixel(probe.x, probe.y);
            EXPECT_TRUE(near(seen, probe.colour, moment.tolerance))
                << "at (" << probe.x << ", " << probe.y << "): " << describe(seen) << ", wanted " << describe(probe.colour);
        }
    }
}

} // namespace
