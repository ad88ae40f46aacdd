// The show's timeline as a viewer sees it: entries that come in over their
// fade-in, are held, and leave by fading out, being cut or cross-fading into
// the next, on the show's background; entries that move; the song's fades and
// an entry's sound; an entry that cannot be skipped. Each at chosen moments
// against colours and sizes worked out by hand, through --frame, --from, the
// contact sheet, the export and the live program.

#include "media_tools.h"
#include "run_fixture.h"

#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

using nlohmann::json;

namespace {

const sf::Vector2i centre(960, 540);
const sf::Vector2i corner(100, 100);

// `over` drawn at an opacity onto `under`, as blending does: the opacity
// truncated to a byte first, as every entry's is
sf::Color blended(sf::Color over, sf::Color under, double opacity)
{
    const double a = static_cast<int>(opacity * 255) / 255.0;
    auto mix = [a](int o, int u) { return static_cast<sf::Uint8>(std::lround(o * a + u * (1 - a))); };
    return sf::Color(mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b));
}

bool near(sf::Color a, sf::Color b, int within = 3)
{
    return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within;
}

std::string text(sf::Color c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The width of the run of `colour` along the row through `at`, and its middle
std::pair<int, double> runAcross(const sf::Image& image, sf::Vector2i at, sf::Color colour)
{
    int left = at.x, right = at.x;
    while (left > 0 && near(image.getPixel(static_cast<unsigned>(left - 1), static_cast<unsigned>(at.y)), colour, 40))
        --left;
    while (right + 1 < static_cast<int>(image.getSize().x) &&
           near(image.getPixel(static_cast<unsigned>(right + 1), static_cast<unsigned>(at.y)), colour, 40))
        ++right;
    return {right - left + 1, (left + right) / 2.0};
}

// A tone of `seconds` at `frequency`, 16-bit stereo
bool writeStereoTone(const std::string& path, double seconds, double frequency, double amplitude)
{
    std::vector<sf::Int16> samples;
    for (long i = 0; i < std::lround(seconds * songRate); ++i) {
        const auto value = static_cast<sf::Int16>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / songRate)));
        samples.push_back(value);
        samples.push_back(value);
    }
    sf::OutputSoundFile file;
    if (!file.openFromFile(path, songRate, 2))
        return false;
    file.write(samples.data(), samples.size());
    return true;
}

class Timeline : public ProgramRun {
protected:
    // An intro of solid pictures: each named picture is a PNG of one colour
    // and size; `sprites` and `show` are given whole; black is the overlay
    void writeIntro(const std::vector<std::tuple<std::string, sf::Vector2u, sf::Color>>& pictures, const json& sprites,
                    const json& show, const json& music = json::object())
    {
        work.write("config.json", "{}");
        json textures = {{"black", {{"file", "assets/black.png"}, {"repeated", true}}}};
        ASSERT_TRUE(writeImage(work.path("assets/black.png"), 4, 4, sf::Color::Black));
        for (const auto& [name, size, colour] : pictures) {
            ASSERT_TRUE(writeImage(work.path("assets/" + name + ".png"), size.x, size.y, colour));
            textures[name] = {{"file", "assets/" + name + ".png"}};
        }
        json allSprites = sprites;
        allSprites["black"] = {{"texture", "black"}, {"rectW", 1920}, {"rectH", 1080}};
        work.write("assets/textures.json", json{{"textures", textures}}.dump(2));
        work.write("assets/sprites.json", json{{"sprites", allSprites}}.dump(2));
        work.write("assets/music.json", json{{"music", music}}.dump(2));
        work.write("assets/show.json", show.dump(2));
    }

    // The picture --frame gives at that moment
    sf::Image frameAt(double seconds)
    {
        const std::string still = work.path("still.png");
        start(withoutAudioDevice(), {"--frame", std::to_string(seconds), "--output", still});
        const ExitStatus status = program->waitForExit(60);
        EXPECT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
        EXPECT_TRUE(program->ownLines().empty()) << joined(program->ownLines());
        sf::Image image;
        EXPECT_TRUE(image.loadFromFile(still)) << "at " << seconds << " s";
        return image;
    }

    void expectColour(const sf::Image& image, sf::Vector2i at, sf::Color wanted, const std::string& what)
    {
        ASSERT_EQ(image.getSize(), sf::Vector2u(1920, 1080)) << what;
        const sf::Color seen = image.getPixel(static_cast<unsigned>(at.x), static_cast<unsigned>(at.y));
        EXPECT_TRUE(near(seen, wanted)) << what << ": " << text(seen) << ", wanted " << text(wanted);
    }
};

const sf::Color red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);

// A red logo alone on a blue background: in over a second, held, out over
// two; the next entry is shown at once, and the one before it is gone
TEST_F(Timeline, ALogoComesInIsHeldAndFadesOutOnTheBackground)
{
    writeIntro({{"red", {200, 200}, red}},
               {{"logo", {{"texture", "red"}, {"autocenter", true}, {"autocenter_place", true}}}},
               {{"background", "#0000FF"},
                {"song", nullptr},
                {"fadeFromBlackSeconds", 0},
                {"entries",
                 {{{"sprite", "logo"}, {"seconds", 4}, {"fadeIn", 1}, {"leave", "fade"}, {"fadeOut", 2}},
                  {{"sprite", "logo"}, {"seconds", 2}, {"fadeIn", 0}, {"leave", "cut"}}}}});
    const std::tuple<double, double> moments[] = {
        {0.5, 0.5},   // half way in
        {2.0, 1.0},   // held
        {3.0, 0.5},   // half way out
        {3.75, 0.125} // nearly gone
    };
    for (const auto& [moment, opacity] : moments) {
        const sf::Image image = frameAt(moment);
        const std::string at = "at " + std::to_string(moment) + " s";
        expectColour(image, centre, blended(red, blue, opacity), "the logo " + at);
        expectColour(image, corner, blue, "the background " + at);
    }
    // The second entry whole at once; the first, which faded out, gone
    const sf::Image image = frameAt(4.5);
    expectColour(image, centre, red, "the second logo");
    expectColour(image, corner, blue, "the background");
}

// Two photos that cover the canvas dissolve into each other with no dip
// towards the background; a contained picture's bars show the background,
// never the photo before it
TEST_F(Timeline, ACrossfadeIsHalfOfEachAtItsMiddleAndLeavesNothingBehind)
{
    writeIntro({{"red", {160, 90}, red}, {"green", {160, 90}, green}, {"tall", {90, 160}, white}},
               {{"first", {{"texture", "red"}, {"fit", "cover"}}},
                {"second", {{"texture", "green"}, {"fit", "cover"}}},
                {"portrait", {{"texture", "tall"}, {"fit", "contain"}}}},
               {{"background", "#0000FF"},
                {"song", ""},
                {"fadeFromBlackSeconds", 0},
                {"entries",
                 {{{"sprite", "first"}, {"seconds", 2}, {"fadeIn", 0}, {"leave", "crossfade"}},
                  {{"sprite", "second"}, {"seconds", 4}, {"fadeIn", 2}, {"leave", "crossfade"}},
                  {{"sprite", "portrait"}, {"seconds", 3}, {"fadeIn", 1}}}}});
    expectColour(frameAt(1.0), centre, red, "the first photo alone");
    expectColour(frameAt(3.0), centre, blended(green, red, 0.5), "half way through the cross-fade");
    expectColour(frameAt(4.5), corner, green, "the second photo, once in");
    const sf::Image portrait = frameAt(8.0);
    expectColour(portrait, centre, white, "the portrait");
    expectColour(portrait, corner, blue, "the portrait's bars");
}

// A marker scaled about its own centre, on top of its place, and moved: its
// size and middle at moments of a linear and an eased motion
TEST_F(Timeline, AMovingEntryIsScaledAboutItsCentreAndMoved)
{
    writeIntro({{"white", {100, 100}, white}},
               {{"marker", {{"texture", "white"}, {"autocenter", true}, {"autocenter_place", true}}}},
               {{"song", nullptr},
                {"fadeFromBlackSeconds", 0},
                {"entries",
                 {{{"sprite", "marker"},
                   {"seconds", 4},
                   {"fadeIn", 0},
                   {"leave", "cut"},
                   {"motion", {{"from", {{"scale", 1}}}, {"to", {{"scale", 2}, {"x", 200}}}}}},
                  {{"sprite", "marker"},
                   {"seconds", 4},
                   {"fadeIn", 0},
                   {"motion", {{"to", {{"scale", 3}}}, {"easing", "ease-in-out"}}}}}}});
    struct Moment {
        double seconds;
        double width;  // of the marker, in canvas pixels
        double middle; // its middle across
    };
    const Moment moments[] = {
        {2.0, 150, 1060},         // half way: scale 1.5, moved 100
        {4.0 + 1.0, 131.25, 960}, // a quarter of the eased time: 0.15625 of the way, scale 1.3125
        {4.0 + 2.0, 200, 960},    // half the eased time is half the way: scale 2
    };
    for (const Moment& m : moments) {
        const sf::Image image = frameAt(m.seconds);
        const auto [width, middle] = runAcross(image, sf::Vector2i(static_cast<int>(m.middle), centre.y), white);
        EXPECT_NEAR(width, m.width, 3) << "at " << m.seconds << " s";
        EXPECT_NEAR(middle, m.middle, 2) << "at " << m.seconds << " s";
    }
}

// The picture goes down to black over the show's last seconds
TEST_F(Timeline, TheFadeToBlackDarkensTheLastSeconds)
{
    writeIntro({{"white", {100, 100}, white}}, {{"card", {{"texture", "white"}, {"fit", "cover"}}}},
               {{"song", nullptr},
                {"fadeFromBlackSeconds", 0},
                {"fadeToBlackSeconds", 2},
                {"entries", {{{"sprite", "card"}, {"seconds", 6}, {"fadeIn", 0}}}}});
    expectColour(frameAt(3.0), centre, white, "before the fade");
    expectColour(frameAt(5.0), centre, blended(sf::Color::Black, white, 0.5), "half way to black");
}

// The export draws what --frame draws, at every kind of moment of a show
// with every new way of coming, going and moving
TEST_F(Timeline, ExportAndFrameAgreeAtFiveMoments)
{
    writeIntro({{"red", {200, 200}, red}, {"green", {160, 90}, green}, {"white", {100, 100}, white}},
               {{"logo", {{"texture", "red"}, {"autocenter", true}, {"autocenter_place", true}}},
                {"photo", {{"texture", "green"}, {"fit", "cover"}}},
                {"marker", {{"texture", "white"}, {"autocenter", true}, {"autocenter_place", true}}}},
               {{"background", "#203040"},
                {"song", nullptr},
                {"fadeFromBlackSeconds", 0.5},
                {"fadeToBlackSeconds", 1},
                {"entries",
                 {{{"sprite", "logo"}, {"seconds", 2}, {"fadeIn", 0.5}, {"leave", "fade"}, {"fadeOut", 0.5}},
                  {{"sprite", "photo"}, {"seconds", 2}, {"leave", "crossfade"},
                   {"motion", {{"from", {{"scale", 1.2}}}, {"to", {{"scale", 1}}}}}},
                  {{"sprite", "marker"}, {"seconds", 2}, {"fadeIn", 1},
                   {"motion", {{"to", {{"scale", 2}, {"y", -100}}}, {"easing", "ease-in-out"}}}}}}});
    const std::string video = work.path("timeline.mp4");
    start(withoutAudioDevice(), {"--export", "timeline.mp4"});
    const ExitStatus exported = program->waitForExit(120);
    ASSERT_TRUE(exported.exited && exported.code == 0) << describe(exported) << "\n" << joined(program->errorLines());
    // Frames at 30 a second: 0.3 s, 1.8 s, 3.0 s, 4.5 s and 5.7 s
    const int frames[] = {9, 54, 90, 135, 171};
    std::string select, out;
    for (int frame : frames)
        select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(frame) + ")";
    ASSERT_TRUE(runCommand("ffmpeg -v error -i " + quoted(video) + " -vf 'select=" + select + "' -vsync 0 " +
                               quoted(work.path("decoded%d.png")),
                           out));
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        const double moment = frames[i] / 30.0;
        SCOPED_TRACE("at " + std::to_string(moment) + " s");
        const sf::Image expected = frameAt(moment);
        sf::Image decoded;
        ASSERT_TRUE(decoded.loadFromFile(work.path("decoded" + std::to_string(i + 1) + ".png")));
        ASSERT_EQ(decoded.getSize(), expected.getSize());
        double sum = 0;
        int worst = 0;
        for (unsigned y = 0; y < 1080; y += 3)
            for (unsigned x = 0; x < 1920; x += 3) {
                const sf::Color p = decoded.getPixel(x, y), q = expected.getPixel(x, y);
                const int d = std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
                sum += d;
                worst = std::max(worst, d);
            }
        EXPECT_LT(sum / (3.0 * 640 * 360), 1.5) << "mean difference per channel";
        // The codec blurs edges a little; a frame early or late moves them further
        const sf::Color p = decoded.getPixel(960, 540), q = expected.getPixel(960, 540);
        EXPECT_TRUE(near(p, q, 6)) << text(p) << " against " << text(q);
    }
}

// --from and the contact sheet show the same moments of the same timeline
TEST_F(Timeline, FromAndTheContactSheetShowTheTimelineToo)
{
    writeIntro({{"red", {200, 200}, red}},
               {{"logo", {{"texture", "red"}, {"autocenter", true}, {"autocenter_place", true}}}},
               {{"background", "#0000FF"},
                {"song", nullptr},
                {"fadeFromBlackSeconds", 0},
                {"entries",
                 {{{"sprite", "logo"}, {"seconds", 4}, {"fadeIn", 0}, {"leave", "cut"}},
                  {{"sprite", "logo"}, {"seconds", 60}, {"fadeIn", 60}}}}});
    // A tile every 2 seconds: 0:00 and 0:02 the logo whole, 0:04 and after
    // only the background under the second entry coming in slowly
    const std::string sheet = work.path("sheet.png");
    start(withoutAudioDevice(), {"--contact-sheet", sheet, "--every", "2"});
    const ExitStatus status = program->waitForExit(120);
    ASSERT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
    sf::Image tiles;
    ASSERT_TRUE(tiles.loadFromFile(sheet));
    // Tiles are 384 by 216 after a gap of 12, each labelled below
    auto tileCentre = [](int i) { return sf::Vector2i(12 + (i % 5) * 396 + 192, 12 + (i / 5) * 250 + 108); };
    auto seenAt = [&](int i) {
        const sf::Vector2i at = tileCentre(i);
        return tiles.getPixel(static_cast<unsigned>(at.x), static_cast<unsigned>(at.y));
    };
    EXPECT_TRUE(near(seenAt(1), red, 6)) << "tile at 0:02: " << text(seenAt(1));
    EXPECT_TRUE(near(seenAt(2), blue, 6)) << "tile at 0:04: " << text(seenAt(2));

    // Live from 4.5 s: the logo cut, the background in its place
    start(withoutAudioDevice(), {"--from", "4.5"});
    const XWindow window = waitForWindow();
    ASSERT_NE(window, 0u);
    sf::Color seen;
    EXPECT_TRUE(waitForPixel(window, centre, [](sf::Color c) { return near(c, blended(red, blue, 0.02), 12); }, 10, seen))
        << text(seen);
    const ExitStatus quit = quitWithEscape();
    EXPECT_TRUE(quit.exited && quit.code == 0) << describe(quit);
}

// The song rises over its first second and falls over its last; an entry's
// sound plays once over it from the start of its slot; live, through the
// audio device, and in the exported file alike
TEST_F(Timeline, TheSongFadesAndAStingPlaysOverIt)
{
    const double amplitude = 12000;
    std::filesystem::create_directories(work.path("assets"));
    ASSERT_TRUE(writeStereoTone(work.path("assets/song.wav"), 1.0, 440, amplitude));
    ASSERT_TRUE(writeStereoTone(work.path("assets/sting.wav"), 0.5, 880, amplitude));
    writeIntro({{"white", {100, 100}, white}}, {{"card", {{"texture", "white"}, {"fit", "cover"}}}},
               {{"fadeFromBlackSeconds", 0},
                {"songFadeIn", 1},
                {"songFadeOut", 1},
                {"entries",
                 {{{"sprite", "card"}, {"seconds", 2}},
                  {{"sprite", "card"}, {"seconds", 2}, {"sound", "sting"}}}}},
               {{"song", {{"file", "assets/song.wav"}}}, {"sting", {{"file", "assets/sting.wav"}}}});

    auto expectTheSound = [&](const Recording& sound, std::size_t onset, const std::string& how) {
        SCOPED_TRACE(how);
        const double whole = amplitude / std::sqrt(2.0);
        // Rising: at a quarter and at three quarters of its second
        EXPECT_NEAR(toneLevel(sound, 0, onset, 0.2, 0.3, 440), whole * 0.25, whole * 0.1);
        EXPECT_NEAR(toneLevel(sound, 0, onset, 0.7, 0.8, 440), whole * 0.75, whole * 0.1);
        EXPECT_NEAR(toneLevel(sound, 0, onset, 1.3, 1.9, 440), whole, whole * 0.08);
        EXPECT_LT(toneLevel(sound, 0, onset, 1.3, 1.9, 880), whole * 0.05) << "no sting before its entry";
        // The sting over the song, from its entry's start
        EXPECT_NEAR(toneLevel(sound, 0, onset, 2.05, 2.45, 880), whole, whole * 0.1);
        EXPECT_NEAR(toneLevel(sound, 0, onset, 2.05, 2.45, 440), whole, whole * 0.1);
        EXPECT_LT(toneLevel(sound, 0, onset, 2.6, 2.9, 880), whole * 0.05) << "the sting plays once";
        // Falling over the last second
        EXPECT_NEAR(toneLevel(sound, 0, onset, 3.45, 3.55, 440), whole * 0.5, whole * 0.1);
    };

    // The exported file: the song starts with the first sample
    start(withoutAudioDevice(), {"--export", "sound.mp4"});
    const ExitStatus exported = program->waitForExit(120);
    ASSERT_TRUE(exported.exited && exported.code == 0) << describe(exported) << "\n" << joined(program->errorLines());
    std::string out;
    const std::string heard = work.path("heard.wav");
    ASSERT_TRUE(runCommand("ffmpeg -v error -i " + quoted(work.path("sound.mp4")) + " -vn -ac 2 -ar " +
                               std::to_string(songRate) + " -c:a pcm_s16le " + quoted(heard),
                           out));
    Recording file;
    ASSERT_TRUE(readRecording(heard, file));
    expectTheSound(file, 0, "in the exported file");

    // Live: the recording begins when the device opens, with the first frame
    start(recording());
    const ExitStatus played = program->waitForExit(30);
    ASSERT_TRUE(played.exited && played.code == 0) << describe(played);
    Recording live;
    ASSERT_TRUE(readRecording(soundPath(), live));
    // The rising song reaches 100 of its 12000 after 1/120 of its second
    const std::size_t onset = onsetFrame(live, 0, 100);
    ASSERT_LT(onset, live.frames());
    expectTheSound(live, onset > songRate / 120 ? onset - songRate / 120 : 0, "live");
}

// Skipping does nothing while an entry that cannot be skipped runs, and the
// skip is forgotten rather than kept; the entry after it skips at once
TEST_F(Timeline, AnEntryThatCannotBeSkippedIgnoresEscapeAndTheNextSkips)
{
    writeIntro({{"red", {160, 90}, red}, {"green", {160, 90}, green}},
               {{"studio", {{"texture", "red"}, {"fit", "cover"}}}, {"title", {{"texture", "green"}, {"fit", "cover"}}}},
               {{"song", nullptr},
                {"fadeFromBlackSeconds", 0},
                {"entries",
                 {{{"sprite", "studio"}, {"seconds", 3}, {"fadeIn", 0}, {"skippable", false}},
                  {{"sprite", "title"}, {"seconds", 60}, {"fadeIn", 0}}}}});
    start(withoutAudioDevice());
    const XWindow window = waitForWindow();
    ASSERT_NE(window, 0u);
    sf::Color seen;
    ASSERT_TRUE(waitForPixel(window, centre, [](sf::Color c) { return near(c, red, 6); }, 10, seen)) << text(seen);
    EXPECT_TRUE(pressKey("Escape"));
    sleepSeconds(0.5);
    EXPECT_TRUE(program->running()) << "Escape skipped an entry that cannot be skipped";
    // The title shows when its slot comes, the Escape pressed before forgotten
    EXPECT_TRUE(waitForPixel(window, centre, [](sf::Color c) { return near(c, green, 6); }, 10, seen)) << text(seen);
    sleepSeconds(0.5);
    EXPECT_TRUE(program->running()) << "a skip pressed during the unskippable entry was kept for later";
    const ExitStatus status = quitWithEscape(10);
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
    EXPECT_LT(status.seconds, 30) << "the title did not skip";
}

} // namespace
