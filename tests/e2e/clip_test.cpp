// Clips as a texture's picture, in the program as built: a clip made by
// Debian's ffmpeg plays in its entry's slot, seen through --frame and in an
// export at moments of its run and after its end; a clip that cannot be
// played is refused with FFmpeg's reason.

#include "media_tools.h"
#include "run_fixture.h"
#include "support/picture_writers.h"

#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Fixture that lays out a complete intro in the work folder before each test. The clip is two
// seconds long: red for its first second and blue for its second, over a two-second 440 Hz tone.
// The show plays a one-second green still and then a three-second slot for the clip. So the clip
// runs from 1 s to 3 s of the show, and its slot ends at 4 s.
class Clips : public ProgramRun {
protected:
    void SetUp() override
    {
        fs::create_directories(fs::path(work.root()) / "assets");
        // One second of red, then one of blue, over two seconds of a tone
        std::string out;
        // Both colour inputs are 320x180 at 30 fps, and concat joins them into one video stream.
        // The tone is mapped in as the only audio. A failure ends SetUp with ffmpeg's own error
        // text taken from out.
        ASSERT_TRUE(runCommand("ffmpeg -v error -y -f lavfi -i color=c=red:s=320x180:d=1:r=30 -f lavfi -i "
                               "color=c=blue:s=320x180:d=1:r=30 -f lavfi -i sine=f=440:d=2 "
                               "-filter_complex '[0][1]concat=n=2:v=1:a=0[v]' -map '[v]' -map 2:a "
                               "-c:v libx264 -pix_fmt yuv420p -c:a aac " + quoted(work.path("assets/logo.mp4")),
                               out))
            << out;
        // The black texture is four pixels square but marked repeated, and its sprite asks for a
        // 1920x1080 rect. The show's entries never name it.
        ASSERT_TRUE(writeImage(work.path("assets/black.png"), 4, 4, sf::Color::Black));
        // The green still has the clip's 320x180 size, and both sprites use the cover fit. Pixels
        // tested anywhere in the canvas therefore come from the picture itself.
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
        // The music catalogue is empty and the show's song is "", so any sound in an export can
        // only come from the clip.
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

// Each moment is a separate run of the program that renders one frame. A time of 3.8 s is after
// the clip's two seconds have ended but still inside its slot, so it tests that the last picture
// is held.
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
        // Every run writes to the same frame.png, so each run overwrites the previous picture
        // before it is loaded.
        start(withoutAudioDevice(), {"--frame", std::to_string(moment.seconds), "--output", output});
        const ExitStatus status = program->waitForExit(60);
        ASSERT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
        // An empty list means the program wrote no lines of its own during a good run.
        expectLines(program->ownLines(), {});
        sf::Image frame;
        ASSERT_TRUE(frame.loadFromFile(output));
        // The points are the centre of the 1920x1080 frame and a point near its corner. Under the
        // cover fit, both should show the clip's colour. The tolerance of 12 allows for colour
        // shifts from H.264 encoding in yuv420p.
        for (const sf::Vector2u point : {sf::Vector2u(960, 540), sf::Vector2u(100, 100)})
            EXPECT_TRUE(similar(frame.getPixel(point.x, point.y), moment.colour, 12))
                << point.x << ", " << point.y << ": " << describe(frame.getPixel(point.x, point.y));
    }
}

// The level of a video's sound over [from, to) seconds, mono
double soundLevel(const std::string& video, const std::string& raw, double from, double to)
{
    std::string out;
    // ffmpeg decodes only the audio, as mono signed 16-bit little-endian samples at 48 kHz. If the
    // decode fails, the function returns -1.
    if (!runCommand("ffmpeg -v error -y -i " + quoted(video) + " -vn -ac 1 -ar 48000 -f s16le " + quoted(raw), out))
        return -1;
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Seconds are turned into sample indices. For example, 1.2 to 2.8 s gives first = 57600 and
    // last = 134400, which is 76800 samples.
    const std::size_t first = static_cast<std::size_t>(from * 48000), last = static_cast<std::size_t>(to * 48000);
    // Each sample takes two bytes. If the decoded sound is shorter than `to`, the function returns
    // -1 and does not read past the buffer.
    if (bytes.size() < last * 2)
        return -1;
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) {
        std::int16_t sample = 0;
        // memcpy avoids an unaligned read. The bytes are read in host order, which matches s16le
        // on a little-endian host.
        std::memcpy(&sample, bytes.data() + i * 2, 2);
        sum += static_cast<double>(sample) * sample;
    }
    // The result is the root mean square of the samples. A steady full-scale tone would give about
    // 23170, and silence gives 0.
    return std::sqrt(sum / static_cast<double>(last - first));
}

TEST_F(Clips, AnExportCarriesTheirPicturesAndTheirSoundUnlessTheTextureSaysNot)
{
    const std::string video = work.path("intro.mp4");
    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "with its sound" : "\"sound\": false");
        // Only the logo's "sound" flag changes between the two passes. The other textures are the
        // same as in SetUp.
        work.write("assets/textures.json",
                   json({{"textures",
                          {{"logo", {{"file", "assets/logo.mp4"}, {"sound", sound}}},
                           {"green", {{"file", "assets/green.png"}}},
                           {"black", {{"file", "assets/black.png"}, {"repeated", true}}}}}})
                       .dump());
        // 256x144 is the smallest export size the command line accepts, which keeps the export
        // fast.
        start(withoutAudioDevice(), {"--export", video, "--size", "256x144"});
        const ExitStatus status = program->waitForExit(120);
        ASSERT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
        const std::string raw = work.path("sound.raw");
        // Silence before the clip's slot and after its sound; the tone from the start of its slot
        EXPECT_LT(soundLevel(video, raw, 0.2, 0.8), 50);
        if (sound)
            EXPECT_GT(soundLevel(video, raw, 1.2, 2.8), 2000);
        else
            EXPECT_LT(soundLevel(video, raw, 1.2, 2.8), 50);
        EXPECT_LT(soundLevel(video, raw, 3.3, 3.9), 50);
    }
    // The pictures are checked only against the last export, which had "sound": false. The export
    // file is rewritten on each pass.
    const struct {
        const char* at;
        sf::Color colour;
    } moments[] = {{"1.5", sf::Color::Red}, {"2.5", sf::Color::Blue}, {"3.8", sf::Color::Blue}};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.at);
        const std::string still = work.path("still.png");
        std::string out;
        // Placing -ss before -i seeks the input to the moment, and one video frame is written as a
        // still. Point (128, 72) is the centre of the 256x144 export.
        ASSERT_TRUE(runCommand(std::string("ffmpeg -v error -y -ss ") + moment.at + " -i " + quoted(video) +
                                   " -frames:v 1 " + quoted(still),
                               out))
            << out;
        sf::Image picture;
        ASSERT_TRUE(picture.loadFromFile(still));
        EXPECT_TRUE(similar(picture.getPixel(128, 72), moment.colour, 16)) << describe(picture.getPixel(128, 72));
    }
}

// This test plays the show live with a recording environment instead of a real device, and checks
// for the clip's tone from the start of its slot.
TEST_F(Clips, TheirSoundPlaysLiveFromTheStartOfTheirSlot)
{
    start(recording());
    ASSERT_NE(waitForWindow(), 0u);
    Recording sound;
    std::size_t onset = 0;
    EXPECT_TRUE(waitForSound(1.5, sound, onset)) << "recorded " << sound.seconds() << " s";
    const ExitStatus status = program->waitForExit(30);
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
    expectLines(program->ownLines(), {});
    // The recording is read only after the program has exited. onsetFrame then finds the first
    // sound louder than 1000.
    ASSERT_TRUE(readRecording(soundPath(), sound));
    onset = onsetFrame(sound, 0, 1000);
    ASSERT_LT(onset, sound.frames());
    // NOTE: the recording begins when the audio device opens, for the
    // clip's sound: when in the show it begins the export's test measures
    EXPECT_NEAR(toneFrequency(sound, 0, onset, 0.2, 1.5), 440, 440 * 0.04);
}

TEST_F(Clips, TheCheckSaysWhyAClipCannotBePlayed)
{
    const struct {
        const char* what;
        // The file path is appended to this command. So "echo not a video >" writes plain text
        // into the clip's place, and the sine command makes an audio-only file there.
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
        // --check runs headless, and an exit status of 1 reports that problems were found. Each
        // case replaces assets/logo.mp4 before this run.
        Program check(work.root(), headless(), {"--check"});
        const ExitStatus status = check.waitForExit(60);
        EXPECT_TRUE(status.exited && status.code == 1) << describe(status);
        // A texture that fails to load leaves its sprite missing too. The show's second entry, the
        // clip's slot, is then reported as well, which gives two problems in all.
        expectLines(check.ownLines(),
                    {"TextureManager: Unable to load file assets/logo.mp4.",
                     "TextureManager: Texture with key logo does not exist.",
                     "SpriteManager: Sprite with key logo does not exist.",
                     std::string("Check: Problem: Texture logo in assets/textures.json was not loaded: ") + c.why,
                     "Check: Problem: The show needs sprite logo for entry 2*", "Check: 2 problems, 0 notes."});
    }
}

} // namespace
