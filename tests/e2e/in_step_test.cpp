// --from as a viewer meets it: the first picture shown is the moment asked
// for, and from there the pictures and the song keep time. Each second of
// the show is a colour and a tone of its own, so the moment a picture changes
// on screen can be held against the moment its tone begins in the sound the
// program plays, recorded by OpenAL Soft's wave writer as it plays.

#include "run_fixture.h"

#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>

using nlohmann::json;

namespace {

const int seconds = 40;
const double lowTone = 440, highTone = 660; // even seconds low, odd ones high
const sf::Color evenColour(255, 20, 0), oddColour(20, 255, 0); // each entry's is within 20 of these

bool near(sf::Color a, sf::Color b)
{
    return std::abs(a.r - b.r) <= 40 && std::abs(a.g - b.g) <= 40 && std::abs(a.b - b.b) <= 40;
}

// A show of one-second entries, red in even seconds and green in odd ones,
// over a song of one tone for each, in step with them. Each entry is a
// full-HD picture of its own that stays under the ones after it, so the
// first frame from a late moment has every earlier one to decode and lay
// down: it takes a while, as a long show of photos does
void writeRhythm(const TempDir& work)
{
    std::filesystem::create_directories(work.path("assets"));
    ASSERT_TRUE(writeImage(work.path("assets/black.png"), 4, 4, sf::Color::Black));
    json textures = {{"black", {{"file", "assets/black.png"}, {"repeated", true}}}};
    json sprites = {{"black", {{"texture", "black"}, {"rectW", 1920}, {"rectH", 1080}}}};
    json entries = json::array();
    for (int i = 0; i < seconds; ++i) {
        const std::string key = "p" + std::to_string(i);
        const auto shade = static_cast<sf::Uint8>(i);
        const sf::Color colour = i % 2 == 0 ? sf::Color(255, shade, 0) : sf::Color(shade, 255, 0);
        ASSERT_TRUE(writeImage(work.path("assets/" + key + ".png"), 1920, 1080, colour));
        textures[key] = {{"file", "assets/" + key + ".png"}};
        sprites[key] = {{"texture", key}};
        entries.push_back({{"sprite", key}, {"seconds", 1}, {"fadeIn", 0}});
    }
    std::vector<sf::Int16> samples;
    for (long i = 0; i < seconds * static_cast<long>(songRate); ++i) {
        const double frequency = (i / songRate) % 2 == 0 ? lowTone : highTone;
        const auto value = static_cast<sf::Int16>(std::lround(12000 * std::sin(2 * M_PI * frequency * i / songRate)));
        samples.push_back(value);
        samples.push_back(value);
    }
    {
        sf::OutputSoundFile song;
        ASSERT_TRUE(song.openFromFile(work.path("assets/song.wav"), songRate, 2));
        song.write(samples.data(), samples.size());
    }
    work.write("config.json", "{}");
    work.write("assets/textures.json", json{{"textures", textures}}.dump());
    work.write("assets/sprites.json", json{{"sprites", sprites}}.dump());
    work.write("assets/music.json", json{{"music", {{"song", {{"file", "assets/song.wav"}}}}}}.dump());
    work.write("assets/show.json", json{{"fadeFromBlackSeconds", 0}, {"entries", entries}}.dump());
}

// The frame of the recording at which the tone turns from `from` to the other
std::size_t toneTurns(const Recording& sound, std::size_t after, double from)
{
    const double other = from == lowTone ? highTone : lowTone;
    const double step = 0.005;
    for (double at = static_cast<double>(after) / sound.rate; at + 0.02 < sound.seconds(); at += step) {
        if (toneLevel(sound, 0, 0, at, at + 0.02, other) > toneLevel(sound, 0, 0, at, at + 0.02, from))
            return static_cast<std::size_t>(at * sound.rate);
    }
    return sound.frames();
}

using InStep = ProgramRun;

TEST_F(InStep, FromShowsTheMomentAskedForFirstAndKeepsTimeWithTheSong)
{
    writeRhythm(work);
    start(recording(), {"--from", "20.5"});
    const XWindow window = waitForWindow();
    ASSERT_NE(window, 0u);

    // Every colour change seen, with when; and how far the recording has got
    // at each look, to place its frames on the same clock
    struct Look {
        double when;
        sf::Color colour;
    };
    std::vector<Look> looks;
    std::vector<std::pair<double, std::uintmax_t>> written; // (when, bytes of the recording by then)
    const double until = secondsNow() + 8;
    sf::Image pixel;
    while (secondsNow() < until && program->running()) {
        if (screen.grab(window, sf::IntRect(960, 540, 1, 1), pixel)) {
            const sf::Color colour = pixel.getPixel(0, 0);
            if (looks.empty() || !near(colour, looks.back().colour))
                looks.push_back({secondsNow(), colour});
        }
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(soundPath(), error);
        if (!error && bytes > 0)
            written.emplace_back(secondsNow(), bytes);
        sleepSeconds(0.004);
    }
    Recording sound;
    ASSERT_TRUE(readRecording(soundPath(), sound));
    ASSERT_GT(sound.seconds(), 3) << "too little sound recorded";

    // The first picture is the moment asked for: 20.5 s, an even second
    std::vector<Look> shown;
    for (const Look& look : looks)
        if (!near(look.colour, sf::Color::Black))
            shown.push_back(look);
    ASSERT_GE(shown.size(), 4u) << "the pictures did not change every second";
    EXPECT_TRUE(near(shown[0].colour, evenColour)) << "the first picture is not the moment asked for";

    // Where the recording's first frame lies on the test's clock: each look
    // at the file bounds it to within the writer's buffer
    const std::uintmax_t header = std::filesystem::file_size(soundPath()) - sound.samples.size() * sizeof(sf::Int16);
    const double bytesPerSecond = static_cast<double>(sound.rate) * sound.channels * sizeof(sf::Int16);
    std::vector<double> starts;
    for (const auto& [when, bytes] : written)
        if (bytes > header)
            starts.push_back(when - static_cast<double>(bytes - header) / bytesPerSecond);
    ASSERT_FALSE(starts.empty());
    std::sort(starts.begin(), starts.end());
    const double recordingStarts = starts[starts.size() / 2];

    // The second the picture turned green (21 s) and red again (22 s, 23 s),
    // against the moments the tone turned
    std::size_t after = 0;
    double previous = 0;
    for (std::size_t change = 1; change < 4; ++change) {
        const bool toOdd = near(shown[change].colour, oddColour);
        after = toneTurns(sound, after, toOdd ? lowTone : highTone);
        ASSERT_LT(after, sound.frames()) << "no turn of the tone for picture change " << change;
        const double heard = recordingStarts + static_cast<double>(after) / sound.rate;
        const double offset = shown[change].when - heard;
        std::cout << "picture change " << change << ": " << std::lround(offset * 1000) << " ms after the tone's\n";
        // A frame or two, the screen's polling and the sound writer's
        // buffer, on a busy machine; scripts/bench measures it closely
        EXPECT_NEAR(offset, 0, 0.25) << "change " << change;
        if (change > 1)
            EXPECT_NEAR(shown[change].when - previous, 1.0, 0.15) << "a second of show took another time";
        previous = shown[change].when;
        after += sound.rate / 2;
    }
    const ExitStatus status = quitWithEscape();
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
}

} // namespace
