// The example game as built: the intro plays in the game's own window,
// letterboxed when the window is not 16:9; a skip by Escape or by the game's
// own call ends it, and the game's menu follows in the same window.

#include "run_fixture.h"

#include "app/canvas.h"

#include "recording.h"
#include "show_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const char* const gameTitle = "Example game";
const sf::Color menuColour(30, 80, 160);

struct ExampleCase {
    const char* name;
    sf::Vector2u size;           // the game's window
    bool escape;                 // skipped with the Escape key; else by the game's skip() call
};

void PrintTo(const ExampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExampleGame : public ::testing::TestWithParam<ExampleCase> {
protected:
    TempDir work;
    XScreen screen;
};

// The game has written this line on its standard output
bool said(const Program& game, const std::string& line)
{
    const std::vector<std::string> lines = game.outputLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A point of the canvas as it shows in a window of this size
sf::Vector2i onScreen(sf::Vector2i canvasPoint, sf::Vector2u window)
{
    const sf::IntRect area = Canvas::fit(window);
    return {area.left + canvasPoint.x * area.width / static_cast<int>(Canvas::width),
            area.top + canvasPoint.y * area.height / static_cast<int>(Canvas::height)};
}

TEST_P(ExampleGame, PlaysTheIntroInItsWindowThenItsMenuAfterASkip)
{
    const ExampleCase& c = GetParam();
    ASSERT_TRUE(screen.ok()) << "no X display: run the tests under xvfb-run";
    writeShow(work.path("intro"));
    const std::vector<XWindow> before = screen.windowsNamed(gameTitle);
    std::vector<std::string> arguments = {"--size", std::to_string(c.size.x) + "x" + std::to_string(c.size.y)};
    if (!c.escape)
        arguments.insert(arguments.end(), {"--skip-after", "4"});
    Program game(ORVALEN_EXAMPLE_GAME_PATH, work.root(), {{"ALSOFT_DRIVERS", "null"}}, arguments);
    ASSERT_TRUE(game.started());
    const XWindow window = screen.waitForNewWindow(gameTitle, before, 20);
    ASSERT_NE(window, 0u) << "no game window; its stderr:\n" << joined(game.errorLines());
    ASSERT_EQ(screen.size(window), c.size);

    // The title comes up where the canvas shows; the bars, if any, stay black
    const ShowPicture& title = showPictures().front();
    const sf::Vector2i titleAt = onScreen(title.probe, c.size);
    sf::Image pixel;
    bool titleUp = false;
    for (double deadline = secondsNow() + 15; !titleUp && secondsNow() < deadline; sleepSeconds(0.05)) {
        ASSERT_TRUE(screen.grab(window, sf::IntRect(titleAt.x, titleAt.y, 1, 1), pixel));
        const sf::Color seen = pixel.getPixel(0, 0);
        // Fading in: the title's own colour, not yet at full strength
        titleUp = seen.r + seen.g + seen.b > 60;
    }
    ASSERT_TRUE(titleUp) << "the title never showed at " << titleAt.x << ", " << titleAt.y;
    const sf::IntRect canvasArea = Canvas::fit(c.size);
    if (canvasArea.top > 0) {
        ASSERT_TRUE(screen.grab(window, sf::IntRect(c.size.x / 2, canvasArea.top / 2, 1, 1), pixel));
        EXPECT_TRUE(near(pixel.getPixel(0, 0), sf::Color::Black, 2)) << "the bar is " << describe(pixel.getPixel(0, 0));
    }
    EXPECT_FALSE(said(game, "Menu")) << "the menu came before the skip";

    if (c.escape)
        ASSERT_TRUE(pressKey("Escape"));
    bool menu = false;
    for (double deadline = secondsNow() + 15; !menu && secondsNow() < deadline; sleepSeconds(0.05))
        menu = said(game, "Menu");
    ASSERT_TRUE(menu) << "no menu after the skip; stderr:\n" << joined(game.errorLines());

    // The menu in the very same window, which never closed
    sf::Color seen;
    bool menuShown = false;
    for (double deadline = secondsNow() + 10; !menuShown && secondsNow() < deadline; sleepSeconds(0.05)) {
        ASSERT_TRUE(screen.grab(window, sf::IntRect(c.size.x / 2, 5, 1, 1), pixel)) << "the window went";
        seen = pixel.getPixel(0, 0);
        menuShown = near(seen, menuColour, 2);
    }
    EXPECT_TRUE(menuShown) << "the window shows " << describe(seen) << ", not the menu";
    EXPECT_EQ(screen.windowsNamed(gameTitle).size(), before.size() + 1) << "a window closed or another opened";

    ASSERT_TRUE(screen.requestClose(window));
    const ExitStatus status = game.waitForExit(15);
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
    expectLines(game.ownLines(), {});
}

// The intro as the game's loading screen: Escape while the game loads its
// menu waits for it, then ends the intro at once
TEST(ExampleGameLoading, AnEscapeWhileTheGameLoadsEndsTheIntroOnlyOnceItHasLoaded)
{
    TempDir work;
    XScreen screen;
    ASSERT_TRUE(screen.ok()) << "no X display: run the tests under xvfb-run";
    writeShow(work.path("intro"));
    const std::vector<XWindow> before = screen.windowsNamed(gameTitle);
    Program game(ORVALEN_EXAMPLE_GAME_PATH, work.root(), {{"ALSOFT_DRIVERS", "null"}},
                 {"--size", "640x360", "--load-seconds", "4"});
    ASSERT_TRUE(game.started());
    const XWindow window = screen.waitForNewWindow(gameTitle, before, 20);
    ASSERT_NE(window, 0u) << "no game window; its stderr:\n" << joined(game.errorLines());
    ASSERT_TRUE(pressKey("Escape"));
    bool menu = false;
    for (double deadline = secondsNow() + 20; !menu && secondsNow() < deadline; sleepSeconds(0.05))
        menu = said(game, "Menu");
    ASSERT_TRUE(menu) << "no menu; stderr:\n" << joined(game.errorLines());
    // The skip waited for the game's loading, and the intro ended with it
    const std::vector<std::string> lines = game.outputLines();
    const auto loaded = std::find(lines.begin(), lines.end(), "Loaded");
    ASSERT_NE(loaded, lines.end()) << "the intro ended before the game had loaded: " << joined(lines);
    EXPECT_EQ(loaded + 1, std::find(lines.begin(), lines.end(), "Menu")) << joined(lines);
    ASSERT_TRUE(screen.requestClose(window));
    const ExitStatus status = game.waitForExit(15);
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
    expectLines(game.ownLines(), {});
}

// The game's master volume reaches the intro's song: recorded through the
// audio library's wave writer, the song at 50 is half as loud as at 100
TEST(ExampleGameVolume, TheSongPlaysAtTheGamesVolume)
{
    const double songVolume = 50; // the catalogue's
    std::map<int, double> level;
    for (const int volume : {100, 50}) {
        SCOPED_TRACE(volume);
        TempDir work, soundDir;
        XScreen screen;
        ASSERT_TRUE(screen.ok()) << "no X display: run the tests under xvfb-run";
        writeShow(work.path("intro"));
        const std::string wav = soundDir.path("sound.wav");
        Environment environment = recordSoundTo(soundDir.root(), wav);
        const std::vector<XWindow> before = screen.windowsNamed(gameTitle);
        Program game(ORVALEN_EXAMPLE_GAME_PATH, work.root(), environment,
                     {"--size", "640x360", "--skip-after", "3", "--volume", std::to_string(volume)});
        ASSERT_TRUE(game.started());
        const XWindow window = screen.waitForNewWindow(gameTitle, before, 20);
        ASSERT_NE(window, 0u) << "no game window; its stderr:\n" << joined(game.errorLines());
        bool menu = false;
        for (double deadline = secondsNow() + 20; !menu && secondsNow() < deadline; sleepSeconds(0.05))
            menu = said(game, "Menu");
        ASSERT_TRUE(menu) << "no menu; stderr:\n" << joined(game.errorLines());
        ASSERT_TRUE(screen.requestClose(window));
        const ExitStatus status = game.waitForExit(15);
        EXPECT_TRUE(status.exited && status.code == 0) << describe(status);

        Recording sound;
        ASSERT_TRUE(readRecording(wav, sound)) << "no readable recording at " << wav;
        const std::size_t onset = onsetFrame(sound, 0, 300);
        ASSERT_GE(sound.seconds() - static_cast<double>(onset) / sound.rate, 2.0) << "less than 2 s of song";
        level[volume] = rmsLevel(sound, 0, onset, 0.5, 1.5);
    }
    const double full = songAmplitude / std::sqrt(2.0) * songVolume / 100.0;
    EXPECT_NEAR(level[100], full, full * 0.08);
    EXPECT_NEAR(level[50], full / 2, full / 2 * 0.08);
}

// The game's pause key holds the song and goes on from the very sample: the
// recording has a silence where it paused, and the song's turn from its
// first tone to its second (3 s into it) comes after 3 s of song all told
TEST(ExampleGamePause, ThePauseKeyHoldsTheSongAndItGoesOnFromWhereItStopped)
{
    TempDir work, soundDir;
    XScreen screen;
    ASSERT_TRUE(screen.ok()) << "no X display: run the tests under xvfb-run";
    writeShow(work.path("intro"));
    const std::string wav = soundDir.path("sound.wav");
    const std::vector<XWindow> before = screen.windowsNamed(gameTitle);
    Program game(ORVALEN_EXAMPLE_GAME_PATH, work.root(), recordSoundTo(soundDir.root(), wav),
                 {"--size", "640x360", "--skip-after", "7"});
    ASSERT_TRUE(game.started());
    const XWindow window = screen.waitForNewWindow(gameTitle, before, 20);
    ASSERT_NE(window, 0u) << "no game window; its stderr:\n" << joined(game.errorLines());
    sleepSeconds(1.0);
    ASSERT_TRUE(pressKey("p", 0.1));
    sleepSeconds(1.2);
    ASSERT_TRUE(pressKey("p", 0.1));
    bool menu = false;
    for (double deadline = secondsNow() + 20; !menu && secondsNow() < deadline; sleepSeconds(0.05))
        menu = said(game, "Menu");
    ASSERT_TRUE(menu) << "no menu; stderr:\n" << joined(game.errorLines());
    ASSERT_TRUE(screen.requestClose(window));
    const ExitStatus status = game.waitForExit(15);
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);

    Recording sound;
    ASSERT_TRUE(readRecording(wav, sound)) << "no readable recording at " << wav;
    const double window20ms = 0.02;
    const double onset = static_cast<double>(onsetFrame(sound, 0, 1000)) / sound.rate;
    const auto loud = [&sound](double at) { return rmsLevel(sound, 0, 0, at, at + 0.02) > 500; };
    double pausedAt = onset;
    while (pausedAt < sound.seconds() && loud(pausedAt))
        pausedAt += window20ms;
    double resumedAt = pausedAt;
    while (resumedAt < sound.seconds() && !loud(resumedAt))
        resumedAt += window20ms;
    ASSERT_LT(resumedAt, sound.seconds()) << "the song never went on";
    EXPECT_GT(resumedAt - pausedAt, 0.8) << "no pause of the song";
    EXPECT_LT(pausedAt - onset, 3.0) << "the pause came after the tone's turn";
    double turnedAt = resumedAt;
    while (turnedAt + window20ms < sound.seconds() &&
           toneLevel(sound, 0, 0, turnedAt, turnedAt + window20ms, 660) <=
               toneLevel(sound, 0, 0, turnedAt, turnedAt + window20ms, 440))
        turnedAt += 0.005;
    ASSERT_LT(turnedAt + window20ms, sound.seconds()) << "the song never reached its second tone";
    const double songBeforeTurn = (pausedAt - onset) + (turnedAt - resumedAt);
    EXPECT_NEAR(songBeforeTurn, 3.0, 0.06) << "paused at " << pausedAt - onset << " s, resumed " << resumedAt - onset;
}

INSTANTIATE_TEST_SUITE_P(Skips, ExampleGame,
    ::testing::Values(ExampleCase{"EscapeIn16by9", {1280, 720}, true},
                      ExampleCase{"TheGamesOwnCallInASquareWindow", {800, 800}, false},
                      ExampleCase{"EscapeInATallWindow", {600, 900}, true}),
    [](const ::testing::TestParamInfo<ExampleCase>& info) { return std::string(info.param.name); });

} // namespace
