// The library as a game uses it: load, play into the game's own target, skip,
// finish, replay, drop, and every misuse answered by one clear error.

#include <orvalen/intro.h>

#include "app/platform.h"
#include "assets/music_manager.h"
#include "assets/sprite_manager.h"
#include "assets/texture_manager.h"
#include "support/test_support.h"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Sleep.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <unistd.h>

namespace {

const sf::Color titleColour(200, 40, 30);

// A small intro: the title over the whole canvas for two seconds, after a
// fade from black of half a second, over a short song
void writeIntro(const TempDir& dir, const std::string& extraTexture = "")
{
    ASSERT_TRUE(writeImage(dir.path("assets/title.png"), 192, 108, titleColour));
    ASSERT_TRUE(writeImage(dir.path("assets/black.png"), 4, 4, sf::Color::Black));
    ASSERT_TRUE(writeTone(dir.path("assets/song.wav"), 1.f, 440.f));
    dir.write("assets/textures.json", R"({"textures": {"title": {"file": "assets/title.png"},
        "black": {"file": "assets/black.png", "repeated": true})" + extraTexture + "}}");
    dir.write("assets/sprites.json", R"({"sprites": {"black": {"texture": "black", "rectW": 1920, "rectH": 1080},
        "title": {"texture": "title", "fit": "contain"}}})");
    dir.write("assets/music.json", R"({"music": {"song": {"file": "assets/song.wav", "volume": 50}}})");
    dir.write("assets/show.json", R"({"entries": [{"sprite": "title", "seconds": 2}], "song": "song",
        "fadeFromBlackSeconds": 0.5})");
}

std::string describe(sf::Color c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Equal colours within a step or two of rounding, whatever their alpha
bool near(sf::Color a, sf::Color b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The process's threads, as the system counts them
std::size_t threadCount()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Updates in steps of `dt` until the intro finishes; the number of updates, or -1 after `most`
int updatesUntilFinished(orvalen::Intro& intro, float dt, int most = 1000)
{
    for (int update = 1; update <= most; ++update) {
        intro.update(dt);
        if (intro.finished())
            return update;
    }
    return -1;
}

sf::Event keyPressed(sf::Keyboard::Key code)
{
    sf::Event event;
    event.type = sf::Event::KeyPressed;
    event.key = {code, false, false, false, false};
    return event;
}

sf::Event gamepadButton(unsigned int button)
{
    sf::Event event;
    event.type = sf::Event::JoystickButtonPressed;
    // No pad is connected under the test's display: an XInput-style pad's numbers
    event.joystickButton = {0, button};
    return event;
}

class IntroLibrary : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        resetProgramState();
        writeIntro(dir);
    }
    void TearDown() override { resetProgramState(); }
};

TEST_F(IntroLibrary, PlaysItsShowToTheEndAndFinishesOneFrameAfterIt)
{
    orvalen::Intro intro(dir.root());
    EXPECT_FALSE(intro.playing());
    EXPECT_FALSE(intro.finished());
    intro.play();
    EXPECT_TRUE(intro.playing());
    // Two seconds in steps of a quarter: the eighth update ends the entry,
    // the ninth is the frame after it
    EXPECT_EQ(updatesUntilFinished(intro, 0.25f), 9);
    EXPECT_FALSE(intro.playing());
    ASSERT_TRUE(MusicManager::player);
    EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Stopped) << "the song outlived the show";

    // Again from the start, with the song
    intro.play();
    EXPECT_TRUE(intro.playing());
    intro.update(0.25f);
    EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Playing);
    EXPECT_EQ(updatesUntilFinished(intro, 0.25f), 8);
}

struct SkipCase {
    const char* name;
    sf::Event event;
    std::function<void(orvalen::SkipInputs&)> set; // the game's choice of inputs
    bool skips;
};

TEST_F(IntroLibrary, SkipsOnTheInputsTheGameLeavesOnWithinOneFrame)
{
    sf::Event click;
    click.type = sf::Event::MouseButtonPressed;
    click.mouseButton = {sf::Mouse::Left, 10, 10};
    sf::Event escapeReleased = keyPressed(sf::Keyboard::Escape);
    escapeReleased.type = sf::Event::KeyReleased;
    const auto asIs = [](orvalen::SkipInputs&) {};
    const SkipCase cases[] = {
        {"Escape", keyPressed(sf::Keyboard::Escape), asIs, true},
        {"Escape, turned off", keyPressed(sf::Keyboard::Escape), [](auto& s) { s.escape = false; }, false},
        {"Escape let go", escapeReleased, asIs, false},
        {"another key", keyPressed(sf::Keyboard::Space), asIs, false},
        {"another key, any key on", keyPressed(sf::Keyboard::Space), [](auto& s) { s.anyKey = true; }, true},
        {"Alt, any key on", keyPressed(sf::Keyboard::LAlt), [](auto& s) { s.anyKey = true; }, false},
        {"AltGr, any key on", keyPressed(sf::Keyboard::RAlt), [](auto& s) { s.anyKey = true; }, false},
        {"Super, any key on", keyPressed(sf::Keyboard::LSystem), [](auto& s) { s.anyKey = true; }, false},
        {"Control, any key on", keyPressed(sf::Keyboard::RControl), [](auto& s) { s.anyKey = true; }, false},
        {"Shift, any key on", keyPressed(sf::Keyboard::LShift), [](auto& s) { s.anyKey = true; }, false},
        {"Menu, any key on", keyPressed(sf::Keyboard::Menu), [](auto& s) { s.anyKey = true; }, false},
        // Print Screen and the volume keys have no code of their own
        {"Print Screen or a volume key, any key on", keyPressed(sf::Keyboard::Unknown), [](auto& s) { s.anyKey = true; },
         false},
        {"a click", click, asIs, false},
        {"a click, clicks on", click, [](auto& s) { s.mouseClick = true; }, true},
        {"gamepad Start", gamepadButton(7), asIs, true},
        {"gamepad B", gamepadButton(1), asIs, true},
        {"gamepad A", gamepadButton(0), asIs, false},
        {"gamepad Start, pads off", gamepadButton(7), [](auto& s) { s.gamepad = false; }, false},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        orvalen::Intro intro(dir.root());
        orvalen::SkipInputs inputs = intro.skipInputs();
        c.set(inputs);
        intro.setSkipInputs(inputs);
        intro.play();
        intro.update(0.1f);
        EXPECT_EQ(intro.handleEvent(c.event), c.skips) << "whether the event was the intro's";
        // The frame in hand is still updated, then it is over
        EXPECT_FALSE(intro.finished());
        intro.update(0.016f);
        EXPECT_EQ(intro.finished(), c.skips);
    }
}

TEST_F(IntroLibrary, SkipFromTheGameEndsItAfterTheFrameInHand)
{
    orvalen::Intro intro(dir.root());
    intro.play();
    intro.update(0.1f);
    intro.skip();
    EXPECT_FALSE(intro.finished());
    intro.update(0.016f);
    EXPECT_TRUE(intro.finished());
    // A skip before play, or after the end, is nothing
    intro.skip();
    EXPECT_TRUE(intro.finished());
}

// An entry that cannot be skipped ignores Escape, the gamepad and the game's
// skip(), and forgets them; the next entry skips as usual
TEST_F(IntroLibrary, AnEntryThatCannotBeSkippedIgnoresEveryInputAndForgetsIt)
{
    dir.write("assets/show.json", R"({"entries": [{"sprite": "title", "seconds": 1, "skippable": false},
        {"sprite": "title", "seconds": 1}], "song": "song", "fadeFromBlackSeconds": 0})");
    const std::pair<const char*, std::function<void(orvalen::Intro&)>> inputs[] = {
        {"Escape", [](orvalen::Intro& i) { i.handleEvent(keyPressed(sf::Keyboard::Escape)); }},
        {"gamepad Start", [](orvalen::Intro& i) { i.handleEvent(gamepadButton(7)); }},
        {"skip()", [](orvalen::Intro& i) { i.skip(); }},
    };
    for (const auto& [name, press] : inputs) {
        SCOPED_TRACE(name);
        orvalen::Intro intro(dir.root());
        intro.play();
        intro.update(0.25f);
        press(intro);
        intro.update(0.25f);
        EXPECT_FALSE(intro.finished()) << "skipped during the unskippable entry";
        // Not kept for later: past the first entry, nothing ends the show early
        intro.update(0.6f);
        intro.update(0.1f);
        EXPECT_FALSE(intro.finished()) << "a forgotten skip ended the next entry";
        press(intro);
        intro.update(0.016f);
        EXPECT_TRUE(intro.finished()) << "the second entry did not skip";
    }
}

TEST_F(IntroLibrary, HandsItsProblemsToTheGameInsteadOfTheErrorStream)
{
    writeIntro(dir, R"(, "ov1": {"file": "assets/missing.png"})");
    std::vector<orvalen::Problem> given;
    {
        CaptureErrors errors;
        orvalen::Intro intro(dir.root(), [&given](const orvalen::Problem& problem) { given.push_back(problem); });
        intro.play();
        intro.update(0.1f);
        for (const std::string& line : errors.lines())
            EXPECT_EQ(line.find("ov1"), std::string::npos) << "written, not handed over: " << line;
    }
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].severity, orvalen::Problem::Severity::Problem);
    EXPECT_EQ(given[0].file, "assets/textures.json");
    EXPECT_EQ(given[0].key, "ov1");
    EXPECT_NE(given[0].message.find("assets/missing.png"), std::string::npos) << given[0].message;

    // Without a handler, the program's own line on standard error
    CaptureErrors errors;
    orvalen::Intro intro(dir.root());
    EXPECT_NE(errors.text().find("assets/missing.png"), std::string::npos) << errors.text();
}

TEST_F(IntroLibrary, DrawsLetterboxedIntoAnyTargetAndKeepsTheTargetsView)
{
    sf::RenderTexture square, canvas;
    ASSERT_TRUE(square.create(800, 800));
    ASSERT_TRUE(canvas.create(1920, 1080));
    const sf::View gamesView(sf::FloatRect(-50.f, -50.f, 100.f, 100.f));
    square.setView(gamesView);

    // The same frame, most of the way into the title's entry, in a square
    // target and at the canvas's own size
    orvalen::Intro intro(dir.root());
    intro.play();
    for (int update = 0; update < 7; ++update)
        intro.update(0.25f);
    intro.draw(square);
    intro.draw(canvas);
    square.display();
    canvas.display();
    EXPECT_EQ(square.getView().getCenter(), gamesView.getCenter());
    EXPECT_EQ(square.getView().getSize(), gamesView.getSize());

    const sf::Image full = canvas.getTexture().copyToImage();
    const sf::Color title = full.getPixel(960, 540);
    EXPECT_GT(title.r, 100) << "the title is not up: " << describe(title);
    // 800 wide at 16:9 is 450 high: black bars of 175 above and below
    const sf::Image boxed = square.getTexture().copyToImage();
    const std::pair<sf::Vector2u, sf::Color> probes[] = {
        {{400, 400}, title}, {{5, 180}, title}, {{795, 620}, title},
        {{400, 170}, sf::Color::Black}, {{400, 630}, sf::Color::Black}, {{0, 0}, sf::Color::Black},
    };
    for (const auto& [at, colour] : probes) {
        const sf::Color seen = boxed.getPixel(at.x, at.y);
        EXPECT_TRUE(near(seen, colour, 2))
            << "at (" << at.x << ", " << at.y << "): " << describe(seen) << ", not " << describe(colour);
    }
}

TEST_F(IntroLibrary, PlaysInAGamesWindowWhereASyntheticGamepadStartSkipsItAndTheWindowGoesOn)
{
    sf::RenderWindow window(sf::VideoMode(640, 480), "Example game");
    window.setFramerateLimit(60);
    {
        orvalen::Intro intro(dir.root());
        intro.play();
        int frame = 0, skippedAt = -1;
        while (!intro.finished() && frame < 600) {
            for (sf::Event event; window.pollEvent(event);)
                intro.handleEvent(event);
            if (++frame == 10) {
                intro.handleEvent(gamepadButton(7));
                skippedAt = frame;
            }
            intro.update(1.f / 60.f);
            intro.draw(window);
            window.display();
        }
        EXPECT_EQ(frame, skippedAt) << "the skip did not end the intro with the frame it came in";
    }
    // The menu, in the same window and context, after the intro is dropped
    ASSERT_TRUE(window.isOpen());
    window.clear(sf::Color(30, 80, 160));
    sf::Texture shown;
    ASSERT_TRUE(shown.create(640, 480));
    shown.update(window);
    EXPECT_EQ(shown.copyToImage().getPixel(320, 240), sf::Color(30, 80, 160));
}

// Twenty rounds in the test command; scripts/library-rounds runs a hundred
// under the sanitizers (ORVALEN_LIBRARY_ROUNDS)
TEST_F(IntroLibrary, PlayedAndDroppedManyTimesLeavesNothingBehind)
{
    const char* asked = std::getenv("ORVALEN_LIBRARY_ROUNDS");
    const int rounds = asked ? std::atoi(asked) : 20;
    // As the program does, and as the header advises a game that wants
    // freed pictures handed back to the system rather than kept for reuse
    Platform::returnLargeBlocksWhenFreed();
    // The game's window, where it draws its own picture between intros
    sf::RenderWindow game(sf::VideoMode(320, 180), "Example game");
    sf::Texture shown;
    ASSERT_TRUE(shown.create(320, 180));
    game.clear();
    game.display();
    const std::size_t threadsBefore = threadCount();
    long afterSecond = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        orvalen::Intro intro(dir.root());
        intro.play();
        intro.update(0.25f);
        // The song streams on a thread of its own while it plays
        EXPECT_GT(threadCount(), threadsBefore);
        ASSERT_NE(updatesUntilFinished(intro, 0.25f), -1);
        intro.draw(game);
        intro.drop();
        EXPECT_TRUE(intro.dropped());
        EXPECT_TRUE(TextureManager::textureStore.empty());
        EXPECT_TRUE(SpriteManager::spriteStore.empty());
        EXPECT_FALSE(MusicManager::player) << "the song's player and its device outlived the drop";

        // The game's own drawing goes on in its context
        game.setView(game.getDefaultView());
        game.clear(sf::Color::Black);
        sf::RectangleShape square(sf::Vector2f(100.f, 100.f));
        square.setFillColor(sf::Color::Green);
        game.draw(square);
        shown.update(game);
        game.display();
        ASSERT_EQ(shown.copyToImage().getPixel(50, 50), sf::Color::Green);
        // Counted from the second round, when every store has been made once
        if (round == 2)
            afterSecond = residentKilobytes();
        EXPECT_EQ(threadCount(), threadsBefore) << "a thread of the intro outlived the drop";
    }
    // NOTE: AddressSanitizer holds freed blocks back in quarantine, so there
    // its leak check stands in for resident memory
#if !defined(__SANITIZE_ADDRESS__)
    // NOTE: a software GL driver keeps the storage of up to two freed
    // canvas-sized offscreen pictures for reuse, now and then: resident
    // memory steps between about 111 and 119 MB from round to round, and no
    // higher after 60 rounds than after 5
    const long canvasPicture = 1920 * 1080 * 4 / 1024;
    EXPECT_LT(residentKilobytes() - afterSecond, 4 * 1024 + 2 * canvasPicture) << "resident memory grew with the rounds";
#else
    (void)afterSecond;
#endif
}

struct MisuseCase {
    const char* name;
    std::function<void(orvalen::Intro&)> call;
};

TEST_F(IntroLibrary, EachMisuseIsOneClearError)
{
    // Two at once
    {
        orvalen::Intro first(dir.root());
        try {
            orvalen::Intro second(dir.root());
            ADD_FAILURE() << "a second intro was loaded beside the first";
        } catch (const orvalen::Error& error) {
            EXPECT_NE(std::string(error.what()).find("loaded already"), std::string::npos) << error.what();
        }
        // The first is unharmed
        first.play();
        EXPECT_EQ(updatesUntilFinished(first, 0.25f), 9);
        first.play();
        EXPECT_THROW(first.play(), orvalen::Error) << "a second play while it plays";
    }

    // A folder that is not there, and one that holds nothing of an intro
    TempDir empty;
    const std::pair<std::string, std::string> folders[] = {
        {dir.path("no-such-folder"), "no intro folder"},
        {empty.root(), "nothing of an intro"},
    };
    for (const auto& [folder, words] : folders) {
        CaptureErrors errors;
        try {
            orvalen::Intro intro(folder);
            ADD_FAILURE() << "loaded from " << folder;
        } catch (const orvalen::Error& error) {
            EXPECT_NE(std::string(error.what()).find(words), std::string::npos) << error.what();
        }
    }
    // Nothing of the failed loads is left: a good one loads and plays
    orvalen::Intro good(dir.root());
    good.play();
    EXPECT_EQ(updatesUntilFinished(good, 0.25f), 9);
    good.drop();

    // Every call after a drop, or on an intro moved from
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(16, 9));
    const MisuseCase calls[] = {
        {"play", [](orvalen::Intro& i) { i.play(); }},
        {"handleEvent", [](orvalen::Intro& i) { i.handleEvent(keyPressed(sf::Keyboard::Escape)); }},
        {"update", [](orvalen::Intro& i) { i.update(0.1f); }},
        {"draw", [&target](orvalen::Intro& i) { i.draw(target); }},
        {"skip", [](orvalen::Intro& i) { i.skip(); }},
        {"playing", [](orvalen::Intro& i) { (void)i.playing(); }},
        {"finished", [](orvalen::Intro& i) { (void)i.finished(); }},
        {"setSkipInputs", [](orvalen::Intro& i) { i.setSkipInputs({}); }},
    };
    orvalen::Intro movedTo(dir.root());
    {
        orvalen::Intro movedFrom = std::move(movedTo);
        EXPECT_TRUE(movedTo.dropped());
        EXPECT_FALSE(movedFrom.dropped());
    }
    for (const MisuseCase& c : calls) {
        SCOPED_TRACE(c.name);
        try {
            c.call(good);
            ADD_FAILURE() << "no error after drop";
        } catch (const orvalen::Error& error) {
            EXPECT_NE(std::string(error.what()).find(std::string(c.name) + ": the intro was dropped"), std::string::npos)
                << error.what();
        }
        EXPECT_THROW(c.call(movedTo), orvalen::Error);
    }
    // Dropping twice is no misuse
    good.drop();
}

// The moments of a two-entry show, as a game reads them for its own bar
void writeTwoEntries(const TempDir& dir)
{
    dir.write("assets/show.json", R"({"entries": [{"sprite": "title", "seconds": 1}, {"sprite": "black", "seconds": 1}],
        "song": "song", "fadeFromBlackSeconds": 0})");
}

TEST_F(IntroLibrary, RefusesATimeThatIsNoFiniteNumberOfSecondsAndSaysSoOnce)
{
    const float refused[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -0.25f};
    for (const float dt : refused) {
        SCOPED_TRACE(dt);
        std::vector<orvalen::Problem> given;
        orvalen::Intro intro(dir.root(), [&given](const orvalen::Problem& problem) { given.push_back(problem); });
        intro.play();
        intro.update(0.25f);
        for (int update = 0; update < 5; ++update)
            intro.update(dt);
        EXPECT_DOUBLE_EQ(intro.elapsed(), 0.25);
        // The show goes on as if the refused frames never came
        EXPECT_EQ(updatesUntilFinished(intro, 0.25f), 8);
        ASSERT_EQ(given.size(), 1u);
        EXPECT_EQ(given[0].kind, orvalen::Problem::Kind::BadCall);
        EXPECT_NE(given[0].message.find("update"), std::string::npos) << given[0].message;
    }
}

TEST_F(IntroLibrary, HandsEachProblemOverOnceWithWhereItIsAndNoLibrarysLines)
{
    // A show entry of a sprite no catalogue gives, looked up every frame; a
    // song file that is not there; a sprites file broken on its third line
    dir.write("assets/show.json", R"({"entries": [{"sprite": "title", "seconds": 1}, {"sprite": "end", "seconds": 1}],
        "song": "gone", "fadeFromBlackSeconds": 0})");
    dir.write("assets/music.json", R"({"music": {"gone": {"file": "assets/gone.ogg"}}})");
    std::vector<orvalen::Problem> given;
    CaptureErrors errors;
    {
        orvalen::Intro intro(dir.root(), [&given](const orvalen::Problem& problem) { given.push_back(problem); });
        intro.play();
        ASSERT_NE(updatesUntilFinished(intro, 0.05f), -1);
        intro.play();
        ASSERT_NE(updatesUntilFinished(intro, 0.05f), -1);
    }
    dir.write("assets/sprites.json", "{\"sprites\": {\n  \"title\": {\"texture\": \"title\"},\n  \"black\": {\"texture\" \"black\"}\n}}");
    {
        orvalen::Intro intro(dir.root(), [&given](const orvalen::Problem& problem) { given.push_back(problem); });
    }
    EXPECT_EQ(errors.text(), "") << "the libraries' lines, or the intro's, reached standard error";

    std::map<std::string, int> times;
    for (const orvalen::Problem& problem : given)
        ++times[problem.message];
    for (const auto& [message, count] : times)
        EXPECT_EQ(count, 1) << "handed over " << count << " times: " << message;
    const auto find = [&given](orvalen::Problem::Kind kind) -> const orvalen::Problem* {
        for (const orvalen::Problem& problem : given)
            if (problem.kind == kind)
                return &problem;
        return nullptr;
    };
    const orvalen::Problem* song = find(orvalen::Problem::Kind::UnloadableSong);
    ASSERT_TRUE(song);
    EXPECT_NE(song->message.find("assets/gone.ogg"), std::string::npos) << song->message;
    EXPECT_FALSE(song->file.empty()) << song->message;
    const orvalen::Problem* missing = find(orvalen::Problem::Kind::MissingKey);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->key, "end");
    EXPECT_FALSE(missing->file.empty()) << missing->message;
    const orvalen::Problem* broken = find(orvalen::Problem::Kind::NotJson);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->file, "assets/sprites.json");
    EXPECT_EQ(broken->line, 3);
    EXPECT_GT(broken->column, 0);
}

TEST_F(IntroLibrary, TheProblemOfAPropertySaysWhichAndWhere)
{
    dir.write("assets/sprites.json", R"({"sprites": {"black": {"texture": "black", "rectW": 1920, "rectH": 1080},
        "title": {"texture": "title", "fit": "sideways"}}})");
    std::vector<orvalen::Problem> given;
    orvalen::Intro intro(dir.root(), [&given](const orvalen::Problem& problem) { given.push_back(problem); });
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].kind, orvalen::Problem::Kind::InvalidProperty);
    EXPECT_EQ(given[0].file, "assets/sprites.json");
    EXPECT_EQ(given[0].key, "title");
    EXPECT_EQ(given[0].property, "fit");
    EXPECT_EQ(given[0].pointer, "/sprites/title/fit");
}

TEST_F(IntroLibrary, LoadsWithoutThrowingForAGameWithoutExceptions)
{
    TempDir empty;
    const std::tuple<std::string, bool, std::string> folders[] = {
        {dir.root(), true, ""},
        {dir.path("no-such-folder"), false, "no intro folder"},
        {empty.root(), false, "nothing of an intro"},
    };
    for (const auto& [folder, loads, words] : folders) {
        SCOPED_TRACE(folder);
        std::string error = "left from before";
        CaptureErrors errors;
        orvalen::Intro intro = orvalen::Intro::tryLoad(folder, error);
        EXPECT_EQ(intro.dropped(), !loads);
        if (loads) {
            EXPECT_EQ(error, "");
            intro.play();
            EXPECT_EQ(updatesUntilFinished(intro, 0.25f), 9);
        } else {
            EXPECT_NE(error.find(words), std::string::npos) << error;
        }
    }
}

TEST_F(IntroLibrary, AfterTheEndDrawsTheLastPictureUntilDropped)
{
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(480, 270));
    const auto centre = [&target] {
        target.display();
        return target.getTexture().copyToImage().getPixel(240, 135);
    };
    // The title comes in over its whole slot: full at its end, 5/8 of the
    // way at the skip
    const std::tuple<const char*, std::function<void(orvalen::Intro&)>, sf::Color> ends[] = {
        {"played out", [](orvalen::Intro& i) { ASSERT_NE(updatesUntilFinished(i, 0.25f), -1); }, titleColour},
        {"skipped",
         [](orvalen::Intro& i) {
             for (int update = 0; update < 4; ++update)
                 i.update(0.25f);
             i.skip();
             i.update(0.25f);
         },
         sf::Color(125, 25, 19)},
    };
    for (const auto& [name, end, last] : ends) {
        SCOPED_TRACE(name);
        orvalen::Intro intro(dir.root());
        intro.play();
        end(intro);
        ASSERT_TRUE(intro.finished());
        for (int frame = 0; frame < 3; ++frame) {
            intro.update(0.25f);
            intro.draw(target);
            const sf::Color seen = centre();
            EXPECT_TRUE(near(seen, last, 2)) << "frame " << frame << " after the end: " << describe(seen);
        }
    }
}

TEST_F(IntroLibrary, EveryPixelItDrawsIsOpaqueInATexture)
{
    // Smaller than the canvas, its size, and larger (drawn offscreen first)
    const sf::Vector2u sizes[] = {{800, 800}, {1920, 1080}, {2000, 1200}};
    const float moments[] = {0.25f, 1.0f, 2.5f}; // fading from black, the title up, after the end
    for (const sf::Vector2u size : sizes) {
        sf::RenderTexture target;
        ASSERT_TRUE(target.create(size.x, size.y));
        orvalen::Intro intro(dir.root());
        intro.play();
        float played = 0;
        for (const float moment : moments) {
            SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + " at " + std::to_string(moment));
            for (; played < moment; played += 0.25f)
                intro.update(0.25f);
            target.clear(sf::Color(0, 255, 0, 0));
            intro.draw(target);
            target.display();
            const sf::Image image = target.getTexture().copyToImage();
            int translucent = 0;
            sf::Color example;
            for (unsigned y = 0; y < size.y; ++y)
                for (unsigned x = 0; x < size.x; ++x)
                    if (image.getPixel(x, y).a != 255 && translucent++ == 0)
                        example = image.getPixel(x, y);
            EXPECT_EQ(translucent, 0) << "alpha " << int(example.a);
        }
    }
}

TEST_F(IntroLibrary, ASkipFadesTheSongOutOverAQuarterOfASecond)
{
    orvalen::Intro intro(dir.root());
    intro.play();
    intro.update(0.5f);
    ASSERT_TRUE(MusicManager::player);
    ASSERT_EQ(MusicManager::player->getStatus(), sf::Music::Playing);
    const float full = MusicManager::player->getVolume();
    intro.skip();
    intro.update(0.05f);
    ASSERT_TRUE(intro.finished());
    // Lower with each update after the end, silent and stopped at a quarter second
    float before = full;
    for (int update = 1; update <= 4; ++update) {
        intro.update(0.05f);
        SCOPED_TRACE(update);
        EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Playing);
        const float now = MusicManager::player->getVolume();
        EXPECT_LT(now, before);
        EXPECT_NEAR(now, full * (1.f - update * 0.05f / 0.25f), 0.5f);
        before = now;
    }
    intro.update(0.05f);
    EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Stopped);
    // Played again, the song is at its level
    intro.play();
    intro.update(0.1f);
    EXPECT_FLOAT_EQ(MusicManager::player->getVolume(), full);
}

TEST_F(IntroLibrary, TellsTheTimePlayedTheLengthAndTheEntryOnScreen)
{
    writeTwoEntries(dir);
    orvalen::Intro intro(dir.root());
    EXPECT_DOUBLE_EQ(intro.length(), 2.0);
    EXPECT_DOUBLE_EQ(intro.elapsed(), 0.0);
    EXPECT_EQ(intro.entry(), -1);
    intro.play();
    EXPECT_EQ(intro.entry(), 0);
    const std::tuple<float, double, int> steps[] = {{0.5f, 0.5, 0}, {0.25f, 0.75, 0}, {0.5f, 1.25, 1}, {0.5f, 1.75, 1}};
    for (const auto& [dt, elapsed, entry] : steps) {
        intro.update(dt);
        EXPECT_NEAR(intro.elapsed(), elapsed, 1e-6);
        EXPECT_EQ(intro.entry(), entry) << "at " << elapsed;
    }
    ASSERT_NE(updatesUntilFinished(intro, 0.25f), -1);
    EXPECT_DOUBLE_EQ(intro.elapsed(), 2.0);
    EXPECT_EQ(intro.entry(), -1);
    // From a moment in
    intro.play(1.5);
    EXPECT_NEAR(intro.elapsed(), 1.5, 1.f / 60.f);
    EXPECT_EQ(intro.entry(), 1);
}

sf::Event focus(sf::Event::EventType type)
{
    sf::Event event;
    event.type = type;
    return event;
}

TEST_F(IntroLibrary, PausesThePictureAndTheSongTogetherAndResumesWhereTheyStopped)
{
    struct PauseCase {
        const char* name;
        bool onFocus;                                // paused by the window's focus, with the option on
        std::function<void(orvalen::Intro&)> pause;
        std::function<void(orvalen::Intro&)> resume;
    };
    const PauseCase cases[] = {
        {"by the game", false, [](orvalen::Intro& i) { i.pause(); }, [](orvalen::Intro& i) { i.resume(); }},
        {"by the focus", true, [](orvalen::Intro& i) { EXPECT_FALSE(i.handleEvent(focus(sf::Event::LostFocus))); },
         [](orvalen::Intro& i) { EXPECT_FALSE(i.handleEvent(focus(sf::Event::GainedFocus))); }},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        orvalen::Intro intro(dir.root());
        intro.setPauseOnFocusLoss(c.onFocus);
        intro.play();
        intro.update(0.25f);
        intro.update(0.25f);
        ASSERT_TRUE(MusicManager::player);
        c.pause(intro);
        EXPECT_TRUE(intro.paused());
        EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Paused);
        const sf::Time heard = MusicManager::player->getPlayingOffset();
        for (int update = 0; update < 20; ++update)
            intro.update(0.25f);
        sf::sleep(sf::milliseconds(100));
        EXPECT_DOUBLE_EQ(intro.elapsed(), 0.5);
        EXPECT_FALSE(intro.finished());
        EXPECT_EQ(MusicManager::player->getPlayingOffset(), heard) << "the song moved on while paused";
        c.resume(intro);
        EXPECT_FALSE(intro.paused());
        EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Playing);
        EXPECT_LT((MusicManager::player->getPlayingOffset() - heard).asSeconds(), 0.05f);
        // The rest of the show, from where it stopped
        EXPECT_EQ(updatesUntilFinished(intro, 0.25f), 7);
    }

    // Focus is the game's business unless it asks; and a pause the game
    // made is not ended by the focus coming back
    orvalen::Intro intro(dir.root());
    intro.play();
    intro.update(0.25f);
    intro.handleEvent(focus(sf::Event::LostFocus));
    EXPECT_FALSE(intro.paused());
    intro.setPauseOnFocusLoss(true);
    intro.pause();
    intro.handleEvent(focus(sf::Event::GainedFocus));
    EXPECT_TRUE(intro.paused());
}

TEST_F(IntroLibrary, PlaysAtTheGamesVolumeOrMutedAndKeepsThemAcrossPlays)
{
    // The catalogue plays the song at 50 and the second entry's sting at 80
    ASSERT_TRUE(writeTone(dir.path("assets/sting.wav"), 1.f, 880.f));
    dir.write("assets/music.json", R"({"music": {"song": {"file": "assets/song.wav", "volume": 50},
        "sting": {"file": "assets/sting.wav", "volume": 80}}})");
    dir.write("assets/show.json", R"({"entries": [{"sprite": "title", "seconds": 1},
        {"sprite": "title", "seconds": 1, "sound": "sting"}], "song": "song", "fadeFromBlackSeconds": 0})");
    const auto sting = [] {
        EXPECT_EQ(MusicManager::sounds.size(), 1u);
        return MusicManager::sounds.empty() ? -1.f : MusicManager::sounds.front()->getVolume();
    };
    orvalen::Intro intro(dir.root());
    intro.setVolume(50);
    intro.play();
    intro.update(0.25f);
    ASSERT_TRUE(MusicManager::player);
    EXPECT_FLOAT_EQ(MusicManager::player->getVolume(), 25.f);
    intro.update(1.f); // into the second entry: its sting plays
    EXPECT_FLOAT_EQ(sting(), 40.f);
    intro.setVolume(100);
    EXPECT_FLOAT_EQ(MusicManager::player->getVolume(), 50.f) << "not applied at once";
    EXPECT_FLOAT_EQ(sting(), 80.f) << "not applied at once to the sting";
    intro.setMuted(true);
    EXPECT_FLOAT_EQ(MusicManager::player->getVolume(), 0.f);
    EXPECT_FLOAT_EQ(sting(), 0.f);
    EXPECT_FLOAT_EQ(intro.volume(), 100.f);
    intro.setVolume(250); // clamped
    EXPECT_FLOAT_EQ(intro.volume(), 100.f);
    intro.setVolume(20);
    ASSERT_NE(updatesUntilFinished(intro, 0.25f), -1);
    intro.play();
    intro.update(0.25f);
    EXPECT_TRUE(intro.muted());
    EXPECT_FLOAT_EQ(MusicManager::player->getVolume(), 0.f) << "the mute was lost by play()";
    intro.setMuted(false);
    EXPECT_FLOAT_EQ(MusicManager::player->getVolume(), 10.f);
    intro.update(1.f);
    EXPECT_FLOAT_EQ(sting(), 16.f);
}

TEST_F(IntroLibrary, DrawsIntoAnAreaOfTheTargetAndLeavesTheRestAndItsViewAlone)
{
    const sf::Color games(0, 200, 0);
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(800, 600));
    const sf::View gamesView(sf::FloatRect(-50.f, -50.f, 100.f, 100.f));
    target.setView(gamesView);
    target.clear(games);
    // The title at its full colour, as it stays after the end
    orvalen::Intro intro(dir.root());
    intro.play();
    ASSERT_NE(updatesUntilFinished(intro, 0.25f), -1);
    // 400 by 300 at (100, 200): the picture 400 by 225, bars of 37 or 38 above and below
    intro.draw(target, sf::IntRect(100, 200, 400, 300));
    EXPECT_EQ(target.getView().getCenter(), gamesView.getCenter());
    EXPECT_EQ(target.getView().getSize(), gamesView.getSize());
    target.display();
    const sf::Image image = target.getTexture().copyToImage();
    const std::pair<sf::Vector2u, sf::Color> probes[] = {
        {{300, 350}, titleColour}, {{101, 240}, titleColour}, {{498, 460}, titleColour},
        {{300, 205}, sf::Color::Black}, {{300, 495}, sf::Color::Black},
        {{99, 350}, games}, {{500, 350}, games}, {{300, 199}, games}, {{300, 500}, games}, {{0, 0}, games},
        {{799, 599}, games},
    };
    for (const auto& [at, colour] : probes) {
        const sf::Color seen = image.getPixel(at.x, at.y);
        EXPECT_TRUE(near(seen, colour, 2))
            << "at (" << at.x << ", " << at.y << "): " << describe(seen) << ", not " << describe(colour);
    }
}

TEST_F(IntroLibrary, AsTheGamesLoadingScreenItHoldsUntilTheGameIsReady)
{
    struct HoldCase {
        const char* name;
        int readyAfter;     // updates of a quarter second before the game is ready
        int skipAfter;      // updates before a skip; -1 for none
        int finishedAfter;  // updates until finished
    };
    // The show is 2 seconds: its end comes with the eighth update, and it is
    // finished with the ninth unless held
    const HoldCase cases[] = {
        {"ready before the end: ends as usual", 4, -1, 9},
        {"ready long after the end: held until then", 20, -1, 21},
        {"skipped, then ready: ends right after", 6, 2, 7},
        {"ready, then skipped: skips as usual", 2, 3, 4},
        {"skipped after the end, then ready", 15, 12, 16},
    };
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(480, 270));
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        orvalen::Intro intro(dir.root());
        intro.setHoldUntilReady(true);
        intro.play();
        int finishedAt = -1;
        for (int update = 1; update <= 40 && finishedAt < 0; ++update) {
            if (update - 1 == c.skipAfter)
                intro.skip();
            if (update - 1 == c.readyAfter) {
                EXPECT_EQ(intro.waiting(), c.readyAfter >= 8 || (c.skipAfter >= 0 && c.skipAfter < c.readyAfter));
                intro.ready();
                EXPECT_FALSE(intro.waiting());
            }
            intro.update(0.25f);
            if (intro.finished())
                finishedAt = update;
        }
        EXPECT_EQ(finishedAt, c.finishedAfter);
    }

    // Held, the last picture stays and the song plays on
    orvalen::Intro intro(dir.root());
    intro.setHoldUntilReady(true);
    intro.play();
    for (int update = 0; update < 30; ++update)
        intro.update(0.25f);
    EXPECT_TRUE(intro.waiting());
    EXPECT_DOUBLE_EQ(intro.elapsed(), 2.0);
    ASSERT_TRUE(MusicManager::player);
    EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Playing);
    intro.draw(target);
    target.display();
    const sf::Color seen = target.getTexture().copyToImage().getPixel(240, 135);
    EXPECT_TRUE(near(seen, titleColour, 2)) << describe(seen);
    // Ready once, it stays ready for the next play
    intro.ready();
    intro.update(0.25f);
    EXPECT_TRUE(intro.finished());
    intro.play();
    EXPECT_EQ(updatesUntilFinished(intro, 0.25f), 9);
}

// Sixteen photos at the canvas's size, a second each, each its own colour
sf::Color photoColour(int i)
{
    return sf::Color(static_cast<sf::Uint8>(40 + i * 12), static_cast<sf::Uint8>(200 - i * 10), 90);
}

void writeSixteenPhotos(const TempDir& dir)
{
    std::string textures, sprites, entries;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "photo" + std::to_string(i);
        ASSERT_TRUE(writeImage(dir.path("assets/" + name + ".png"), 1920, 1080, photoColour(i)));
        const std::string comma = i ? ", " : "";
        textures += comma + "\"" + name + "\": {\"file\": \"assets/" + name + ".png\"}";
        sprites += comma + "\"" + name + "\": {\"texture\": \"" + name + "\"}";
        entries += comma + "{\"sprite\": \"" + name + "\", \"seconds\": 1, \"fadeIn\": 0}";
    }
    // The black of the opening fade, as writeIntro gives it
    textures += ", \"black\": {\"file\": \"assets/black.png\", \"repeated\": true}";
    sprites += ", \"black\": {\"texture\": \"black\", \"rectW\": 1920, \"rectH\": 1080}";
    dir.write("assets/textures.json", "{\"textures\": {" + textures + "}}");
    dir.write("assets/sprites.json", "{\"sprites\": {" + sprites + "}}");
    dir.write("assets/show.json", "{\"entries\": [" + entries + "], \"song\": \"song\", \"fadeFromBlackSeconds\": 0}");
}

TEST_F(IntroLibrary, LoadsInTheBackgroundWhileTheGamesFramesKeepComing)
{
    writeSixteenPhotos(dir);
    sf::RenderWindow window(sf::VideoMode(640, 360), "Example game");
    const std::size_t threadsBefore = threadCount();
    sf::Clock clock;
    orvalen::Intro intro = orvalen::Intro::load(dir.root());
    const float returnedAfter = clock.restart().asSeconds();
    EXPECT_FALSE(intro.loaded()) << "every picture was up when load() returned";
    EXPECT_LT(intro.progress(), 1.f);
    intro.play();

    // The game's loop, its frames timed by its own clock
    int frames = 0;
    float longest = 0, lastProgress = 0;
    while (!intro.loaded() && frames < 2000) {
        intro.update(clock.getElapsedTime().asSeconds());
        window.clear(sf::Color(30, 80, 160));
        intro.draw(window);
        window.display();
        EXPECT_GE(intro.progress(), lastProgress);
        lastProgress = intro.progress();
        EXPECT_DOUBLE_EQ(intro.elapsed(), 0.0) << "the show moved on before its pictures were up";
        longest = std::max(longest, clock.restart().asSeconds());
        ++frames;
    }
    ASSERT_TRUE(intro.loaded()) << "still loading after " << frames << " frames";
    EXPECT_FLOAT_EQ(intro.progress(), 1.f);
    EXPECT_GT(frames, 1) << "loading took one frame: the game was held up";
    std::cout << "load() returned after " << std::lround(returnedAfter * 1000) << " ms; " << frames
              << " frames while loading, the longest " << std::lround(longest * 1000) << " ms\n";

    // Then it plays every photo in its turn, as the blocking load does
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(192, 108));
    for (int second = 0; second < 16; ++second) {
        SCOPED_TRACE(second);
        intro.update(second == 0 ? 0.5f : 1.f);
        EXPECT_EQ(intro.entry(), second);
        intro.draw(target);
        target.display();
        const sf::Color seen = target.getTexture().copyToImage().getPixel(96, 54);
        EXPECT_TRUE(near(seen, photoColour(second), 2)) << describe(seen);
    }
    EXPECT_NE(updatesUntilFinished(intro, 0.5f), -1);
    // The decoding threads go with the drop, even while they work ahead
    intro.drop();
    EXPECT_EQ(threadCount(), threadsBefore);
    orvalen::Intro again = orvalen::Intro::load(dir.root());
    intro = std::move(again);
    intro.drop();
    EXPECT_EQ(threadCount(), threadsBefore) << "a decoding thread outlived a drop during the load";
}

TEST_F(IntroLibrary, AsTheGamesLoadingScreenItCanLoopFromAnEntryUntilTheGameIsReady)
{
    writeTwoEntries(dir);
    orvalen::Intro intro(dir.root());
    intro.setHoldUntilReady(true, 1);
    intro.play();
    // Two seconds of show, then the second entry again and again
    std::vector<int> entries;
    for (int update = 0; update < 24; ++update) {
        intro.update(0.25f);
        entries.push_back(intro.entry());
        EXPECT_FALSE(intro.finished()) << "ended at update " << update + 1;
        EXPECT_LE(intro.elapsed(), 2.0);
    }
    EXPECT_EQ(std::count(entries.begin(), entries.end(), 0), 3) << "the first entry came back";
    EXPECT_EQ(std::count(entries.begin(), entries.end(), -1), 0);
    ASSERT_TRUE(MusicManager::player);
    EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Playing);
    // Ready: the loop ends as the show does, at the end of the entry in hand
    intro.ready();
    const double left = 2.0 - intro.elapsed();
    const int updates = updatesUntilFinished(intro, 0.25f);
    EXPECT_EQ(updates, static_cast<int>(std::lround(left / 0.25)) + 1) << left << " s were left";
}

// How far right and left the light pixels of a part of the picture reach;
// {0, 0} when none is light
std::pair<unsigned, unsigned> lightSpan(const sf::Image& image, sf::IntRect part)
{
    unsigned left = image.getSize().x, right = 0;
    for (int y = part.top; y < part.top + part.height; ++y)
        for (int x = part.left; x < part.left + part.width; ++x)
            if (image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)).r > 128) {
                left = std::min(left, static_cast<unsigned>(x));
                right = std::max(right, static_cast<unsigned>(x));
            }
    return right == 0 ? std::pair<unsigned, unsigned>{0, 0} : std::pair{left, right};
}

// The game chooses the language of the intro's words and its skip hint
TEST_F(IntroLibrary, ShowsItsWordsInTheGamesLanguageAndTheGamesOwnSkipHint)
{
    dir.write("assets/show.json", R"({"entries": [{"text": {"en": "Hi", "de": "Guten Abend allerseits"},
        "seconds": 4, "fadeIn": 0}], "song": null, "fadeFromBlackSeconds": 0, "skipHint": true, "skipHintAfter": 0})");
    sf::RenderTexture canvas;
    ASSERT_TRUE(canvas.create(1920, 1080));
    const sf::IntRect words(0, 440, 1920, 200), corner(960, 980, 960, 100);
    auto frame = [&canvas](orvalen::Intro& intro) {
        intro.play();
        intro.update(0.5f);
        intro.update(0.5f);
        canvas.clear();
        intro.draw(canvas);
        canvas.display();
        const sf::Image image = canvas.getTexture().copyToImage();
        intro.skip();
        updatesUntilFinished(intro, 0.1f);
        return image;
    };
    orvalen::Intro intro(dir.root());
    intro.setLanguage("en");
    const sf::Image english = frame(intro);
    intro.setLanguage("de-AT");
    const sf::Image german = frame(intro);
    const auto [enLeft, enRight] = lightSpan(english, words);
    const auto [deLeft, deRight] = lightSpan(german, words);
    ASSERT_GT(enRight, enLeft) << "no words in English";
    EXPECT_GT(deRight - deLeft, 3 * (enRight - enLeft)) << "the German words are the longer";

    // The show's own hint, none, then the game's words for its own buttons
    const auto [hintLeft, hintRight] = lightSpan(german, corner);
    EXPECT_GT(hintRight, hintLeft) << "the show's hint is drawn";
    intro.setSkipHint(false);
    EXPECT_EQ(lightSpan(frame(intro), corner), (std::pair<unsigned, unsigned>{0, 0})) << "the hint is off";
    intro.setSkipHint("Press the A button or the Start button to skip");
    const auto [ownLeft, ownRight] = lightSpan(frame(intro), corner);
    EXPECT_GT(ownRight, ownLeft) << "the game's hint is drawn";
    EXPECT_LT(ownLeft, hintLeft) << "the game's longer words reach further left";
    intro.setSkipHint(true);
    EXPECT_EQ(lightSpan(frame(intro), corner).first, hintLeft) << "the show's own hint is back";
}

TEST(IntroLibraryVersion, TheHeaderAndTheLibraryAgreeOnTheBuildsVersion)
{
    const std::string header = std::to_string(ORVALEN_INTRO_VERSION_MAJOR) + "." +
                               std::to_string(ORVALEN_INTRO_VERSION_MINOR) + "." +
                               std::to_string(ORVALEN_INTRO_VERSION_PATCH);
    // The build's version, from the project's own declaration
    EXPECT_EQ(header, ORVALEN_PROJECT_VERSION);
    EXPECT_STREQ(orvalen::version(), ORVALEN_PROJECT_VERSION);
}

} // namespace
