// What a listener hears: the song at its catalogue volume, looping from its
// loop point, in WAV and in MP3.

#include "media_tools.h"
#include "run_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

using SongPlayback = ProgramRun;

TEST_F(SongPlayback, PlaysAtItsVolumeAndGoesOnFromTheLoopPoint)
{
    const int volume = 50;
    ShowOptions show;
    show.volume = volume;
    writeShow(work.root(), show); // 3 s of 440 Hz, 3 s of 660 Hz, loopTo 3000
    start(recording());
    ASSERT_NE(waitForWindow(), 0u);

    // Until the recording holds more than 9 s of the song: the song once and
    // half its loop
    const int threshold = 1000;
    const double heard = 9.3;
    Recording sound;
    std::size_t onset = 0;
    EXPECT_TRUE(waitForSound(heard, sound, onset, 40, threshold))
        << "recorded " << sound.seconds() << " s, the song from frame " << onset;
    const ExitStatus status = quitWithEscape();
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
    expectLines(program->ownLines(), {});

    ASSERT_TRUE(readRecording(soundPath(), sound)) << "no readable recording at " << soundPath();
    EXPECT_TRUE(sound.headerComplete) << "the audio device was not closed at exit";
    ASSERT_EQ(sound.channels, 2u);
    ASSERT_EQ(sound.rate, songRate);
    onset = onsetFrame(sound, 0, threshold);
    ASSERT_GE(sound.frames() - onset, heard * sound.rate);

    const double gain = volume / 100.0;
    const double expectedRms = songAmplitude / std::sqrt(2.0) * gain;
    const double expectedPeak = songAmplitude * gain;
    struct Stretch {
        const char* what;
        double from, to; // seconds after the song began
        double frequency;
    };
    const Stretch stretches[] = {
        {"first part", 0.2, 2.8, 440},
        {"second part", 3.2, 5.8, 660},
        {"after the end, from the loop point at 3 s", 6.3, 8.8, 660},
    };
    for (unsigned channel = 0; channel < 2; ++channel) {
        for (const Stretch& s : stretches) {
            SCOPED_TRACE(std::string(s.what) + ", channel " + std::to_string(channel));
            EXPECT_NEAR(toneFrequency(sound, channel, onset, s.from, s.to), s.frequency, s.frequency * 0.04);
            EXPECT_NEAR(rmsLevel(sound, channel, onset, s.from, s.to), expectedRms, expectedRms * 0.08);
            EXPECT_NEAR(peakLevel(sound, channel, onset, s.from, s.to), expectedPeak, expectedPeak * 0.08);
        }
    }
}

namespace {

// The files the program has mapped, from the kernel's list
std::string mappedFiles(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream text;
    text << maps.rdbuf();
    return text.str();
}

// The show's song made into another format by Debian's ffmpeg
void convertSong(const std::string& folder, const std::string& file, const std::string& codec)
{
    std::string out;
    ASSERT_TRUE(runCommand("ffmpeg -v error -y -i " + quoted(folder + "/assets/song.wav") + " -c:a " + codec + " " +
                               quoted(folder + "/assets/" + file),
                           out))
        << out;
    std::ofstream music(folder + "/assets/music.json");
    music << R"({"music": {"song": {"file": "assets/)" << file << R"(", "loopTo": 3000, "volume": 50}}})";
}

} // namespace

// An MP3 song plays as the WAV it was made from, and goes on from its loop
// point; the song module, and FFmpeg with it, is loaded for it, and for a
// WAV song it is not
TEST_F(SongPlayback, AnMp3SongLoopsAtItsLoopPointAndOnlyItLoadsFfmpeg)
{
    ShowOptions show;
    show.volume = 50;
    writeShow(work.root(), show); // 3 s of 440 Hz, 3 s of 660 Hz
    start(recording());
    ASSERT_NE(waitForWindow(), 0u);
    const std::string plainShow = mappedFiles(program->processId());
    EXPECT_EQ(plainShow.find("orvalen-intro-songs"), std::string::npos);
    EXPECT_EQ(plainShow.find("libavcodec"), std::string::npos);
    EXPECT_TRUE(quitWithEscape().exited);

    convertSong(work.root(), "song.mp3", "libmp3lame -q:a 2");
    fs::remove(soundPath());
    start(recording());
    ASSERT_NE(waitForWindow(), 0u);
    const int threshold = 1000;
    const double heard = 9.3;
    Recording sound;
    std::size_t onset = 0;
    EXPECT_TRUE(waitForSound(heard, sound, onset, 40, threshold))
        << "recorded " << sound.seconds() << " s, the song from frame " << onset;
    const std::string mp3Show = mappedFiles(program->processId());
    EXPECT_NE(mp3Show.find("orvalen-intro-songs"), std::string::npos);
    EXPECT_NE(mp3Show.find("libavcodec"), std::string::npos);
    const ExitStatus status = quitWithEscape();
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
    expectLines(program->ownLines(), {});

    ASSERT_TRUE(readRecording(soundPath(), sound));
    onset = onsetFrame(sound, 0, threshold);
    ASSERT_GE(sound.frames() - onset, heard * sound.rate);
    const double expectedRms = songAmplitude / std::sqrt(2.0) * 0.5;
    const struct {
        const char* what;
        double from, to, frequency;
    } stretches[] = {
        {"first part", 0.2, 2.8, 440},
        {"second part", 3.2, 5.8, 660},
        {"after the end, from the loop point at 3 s", 6.3, 8.8, 660},
    };
    for (const auto& s : stretches) {
        SCOPED_TRACE(s.what);
        EXPECT_NEAR(toneFrequency(sound, 0, onset, s.from, s.to), s.frequency, s.frequency * 0.04);
        EXPECT_NEAR(rmsLevel(sound, 0, onset, s.from, s.to), expectedRms, expectedRms * 0.1);
    }
}

// A song in a format it reads but cannot decode: the check gives FFmpeg's reason
TEST_F(SongPlayback, TheCheckSaysWhyAnMp3CannotBeRead)
{
    writeShow(work.root());
    work.write("assets/song.mp3", std::string("ID3\x04\0\0\0\0\0\x05", 10) + "not an MP3 at all");
    std::ofstream(work.path("assets/music.json")) << R"({"music": {"song": {"file": "assets/song.mp3"}}})";
    Environment env = withoutAudioDevice();
    env["DISPLAY"] = std::nullopt;
    Program check(work.root(), env, {"--check"});
    const ExitStatus status = check.waitForExit(60);
    EXPECT_TRUE(status.exited && status.code == 1) << describe(status);
    expectLines(check.ownLines(),
                {"MusicManager: Unable to load music file assets/song.mp3: FFmpeg cannot read it: *",
                 "Check: Problem: Song song's file assets/song.mp3 cannot be opened: FFmpeg cannot read it: *",
                 "Check: 1 problem, 0 notes."});
}
