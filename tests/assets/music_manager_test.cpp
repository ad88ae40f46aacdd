/*
 * Checks MusicManager's song catalogue and its player. JSON entries go in through loadEntries or
 * load and land in the static songs table; play and playSound then drive the static player or the
 * sounds list. The catalogue tests read back each stored field and the error lines that a bad
 * entry gives. The player tests write short tones to a temporary folder, register two playable
 * songs, one missing file and one folder, and then inspect the sf::Music that play leaves behind.
 * Each fixture resets the program's shared state first, because the table, the player and the
 * sounds outlive each test.
 */
#include "assets/music_manager.h"

#include <SFML/Audio/OutputSoundFile.hpp>
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using nlohmann::json;

namespace {

class MusicCatalogue : public ::testing::Test {
protected:
    void SetUp() override { resetProgramState(); }
};

TEST_F(MusicCatalogue, StoresEachEntryWithItsDefaults)
{
    struct Case {
        json entry;
        std::int32_t volume;
        double loopTo;
        std::int32_t loopOffsetMs;
    };
    // Each row gives an entry, then the volume, loopTo and loop offset in ms that it should give.
    // Volume and offset are cut toward zero: volume 62.8 stores 62, loopTo 2500.9 gives 2500 ms,
    // and -12.5 gives -12 ms. loopTo itself keeps its exact value, and true and false stand for 1
    // and 0.
    const Case cases[] = {
        {{{"file", "a.ogg"}}, 100, 0, 0},
        {{{"file", "a.ogg"}, {"loopTo", 2500.9}}, 100, 2500.9, 2500},
        {{{"file", "a.ogg"}, {"volume", 62.8}}, 62, 0, 0},
        {{{"file", "a.ogg"}, {"volume", true}}, 1, 0, 0},
        {{{"file", "a.ogg"}, {"volume", false}}, 0, 0, 0},
        {{{"file", "a.ogg"}, {"volume", 250}, {"loopTo", 7}}, 250, 7, 7},
        {{{"file", "a.ogg"}, {"loopTo", -0.5}}, 100, -0.5, 0},
        {{{"file", "a.ogg"}, {"loopTo", -12.5}}, 100, -12.5, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.dump());
        // The table is static and loadEntries adds to it, so each case empties it first and then
        // finds only its own key.
        MusicManager::songs.clear();
        CaptureErrors errors;
        EXPECT_TRUE(MusicManager::loadEntries(json{{"music", {{"song", c.entry}}}}));
        expectLines(errors.lines(), {});
        ASSERT_EQ(MusicManager::songs.count("song"), 1u);
        const MusicManager::Song& song = MusicManager::songs.at("song");
        EXPECT_EQ(song.file, "a.ogg");
        EXPECT_EQ(song.volume, c.volume);
        EXPECT_DOUBLE_EQ(song.loopTo, c.loopTo);
        EXPECT_EQ(song.loopSpan().offset, sf::milliseconds(c.loopOffsetMs));
        // In every row the loop span's length is -1 ms, whatever loopTo is.
        EXPECT_EQ(song.loopSpan().length, sf::milliseconds(-1));
    }
}

TEST_F(MusicCatalogue, LoadReplacesARecordAndNeverTouchesAudioFiles)
{
    TempDir dir;
    CaptureErrors errors;
    // Neither file exists, yet nothing is logged: load only records the path. The second file's
    // entry for s replaces the first one, volume included.
    EXPECT_TRUE(MusicManager::load(dir.write("a.json", R"({"music": {"s": {"file": "missing-1.ogg"}}})")));
    EXPECT_TRUE(MusicManager::load(dir.write("b.json", R"({"music": {"s": {"file": "missing-2.ogg", "volume": 5}}})")));
    expectLines(errors.lines(), {});
    EXPECT_EQ(MusicManager::songs.at("s").file, "missing-2.ogg");
    EXPECT_EQ(MusicManager::songs.at("s").volume, 5);
}

TEST_F(MusicCatalogue, WrongTypesAndRangesSkipTheEntryInOneLine)
{
    struct Case {
        const char* property;
        json value;
    };
    // Out of range are a negative volume (-1, -1.5) and values at 3e9 or beyond for either
    // property. Other rows show that volume 250 and loopTo -12.5 are accepted.
    const Case cases[] = {
        {"file", 5},           {"file", nullptr},       {"file", json::object()},
        {"volume", "loud"},    {"volume", nullptr},     {"volume", json::array({1})}, {"volume", json::object()},
        {"volume", -1},        {"volume", -0.5 - 1},    {"volume", 3e9},              {"volume", 9223372036854775807LL},
        {"loopTo", true},      {"loopTo", "100"},       {"loopTo", nullptr},          {"loopTo", json::array()},
        {"loopTo", 3e9},       {"loopTo", -3e9},        {"loopTo", 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + c.value.dump());
        MusicManager::songs.clear();
        json entry{{"file", "a.ogg"}};
        entry[c.property] = c.value;
        CaptureErrors errors;
        // The bad entry sits beside a good one, so the test can see that loading still succeeds,
        // only the bad key is left out, and the good one is stored.
        EXPECT_TRUE(MusicManager::loadEntries(json{{"music", {{"bad", entry}, {"good", {{"file", "b.ogg"}}}}}}));
        expectLines(errors.lines(), {std::string("MusicManager: Invalid ") + c.property + " property for [bad]*"});
        EXPECT_EQ(MusicManager::songs.count("bad"), 0u);
        EXPECT_EQ(MusicManager::songs.count("good"), 1u);
    }
}

// Playing needs an audio device; the tests run with OpenAL's null output
class MusicPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        ASSERT_TRUE(writeTone(dir.path("long.wav"), 4.f, 440.f));
        ASSERT_TRUE(writeTone(dir.path("short.wav"), 1.f, 660.f));
        // Writing a file inside folder.ogg makes folder.ogg a directory, so the song named folder
        // points at a folder rather than at a sound file.
        dir.write("folder.ogg/x", "");
        CaptureErrors quiet;
        ASSERT_TRUE(MusicManager::loadEntries(json{{"music",
                                                    {{"long", {{"file", dir.path("long.wav")}, {"volume", 40}, {"loopTo", 1500.7}}},
                                                     {"short", {{"file", dir.path("short.wav")}}},
                                                     {"gone", {{"file", dir.path("absent.ogg")}}},
                                                     {"folder", {{"file", dir.path("folder.ogg")}}}}}}));
    }
    TempDir dir;
};

TEST_F(MusicPlayer, PlaySetsVolumeLoopAndLoopPointsThenStarts)
{
    CaptureErrors errors;
    MusicManager::play("long", true);
    expectLines(errors.lines(), {});
    // The test keeps this reference across the next play call, so play must reuse the same
    // sf::Music object rather than replace it.
    ASSERT_NE(MusicManager::player, nullptr);
    sf::Music& player = *MusicManager::player;
    EXPECT_EQ(player.getStatus(), sf::Music::Playing);
    EXPECT_FLOAT_EQ(player.getVolume(), 40.f);
    EXPECT_TRUE(player.getLoop());
    // loopTo 1500.7 gives a loop start of 1500 ms, and the loop runs from there to the end of the
    // 4-second file.
    EXPECT_EQ(player.getLoopPoints().offset, sf::milliseconds(1500));
    EXPECT_EQ(player.getLoopPoints().offset + player.getLoopPoints().length, player.getDuration());

    MusicManager::play("short", false);
    EXPECT_EQ(player.getStatus(), sf::Music::Playing);
    // The short song has no volume of its own, so the default 100 replaces the 40 that the long
    // song set.
    EXPECT_FLOAT_EQ(player.getVolume(), 100.f);
    EXPECT_FALSE(player.getLoop());
    EXPECT_EQ(player.getDuration(), sf::seconds(1));
}

TEST_F(MusicPlayer, UnknownKeyLeavesTheSongPlaying)
{
    MusicManager::play("long", true);
    CaptureErrors errors;
    // Keys are matched with their letter case, so Long is unknown. The long song keeps playing, as
    // its 4-second duration shows.
    MusicManager::play("Long", true);
    expectLines(errors.lines(), {"MusicManager: Song with key Long does not exist."});
    EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Playing);
    EXPECT_EQ(MusicManager::player->getDuration(), sf::seconds(4));
}

TEST_F(MusicPlayer, UnopenableFileSilencesThePlayer)
{
    // A file that is not there gets the audio library's line before ours; a
    // folder is refused before the library is asked
    const struct {
        const char* key;
        bool libraryLine;
    } cases[] = {{"gone", true}, {"folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The long song is started first, so the failed play is seen to stop a player that was
        // playing.
        MusicManager::play("long", true);
        CaptureErrors errors;
        MusicManager::play(c.key, true);
        const std::string file = MusicManager::songs.at(c.key).file;
        std::vector<std::string> expected;
        if (c.libraryLine)
            expected.push_back("Failed to open sound file \"" + file + "\" (couldn't open stream)");
        expected.push_back("MusicManager: Unable to load music file " + file + ".");
        expectLines(errors.lines(), expected);
        EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Stopped);
    }
}

TEST_F(MusicPlayer, PlayingTheSameKeyRestartsFromTheBeginning)
{
    MusicManager::play("long", true);
    // After 600 ms the offset is past 300 ms. Playing the same key again must bring it back under
    // 300 ms and keep it playing.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_GT(MusicManager::player->getPlayingOffset(), sf::milliseconds(300));
    MusicManager::play("long", true);
    EXPECT_LT(MusicManager::player->getPlayingOffset(), sf::milliseconds(300));
    EXPECT_EQ(MusicManager::player->getStatus(), sf::Music::Playing);
}

} // namespace

namespace {

// A sound played from part way in plays to its end: the audio library would
// otherwise seek to a time that falls between the channels of a frame, and
// the device refuses the last, odd chunk. Stereo, at offsets that land so
TEST_F(MusicCatalogue, ASoundPlayedFromAMomentPlaysToItsEnd)
{
    TempDir dir;
    // 22050 frames of two channels make 44100 samples in the vector, which is half a second at
    // 44100 Hz.
    std::vector<sf::Int16> samples(2 * 22050, 1000); // half a second of stereo at 44100 Hz
    {
        sf::OutputSoundFile file;
        ASSERT_TRUE(file.openFromFile(dir.path("sting.wav"), 44100, 2));
        file.write(samples.data(), samples.size());
    }
    ASSERT_TRUE(MusicManager::loadEntries(json{{"music", {{"sting", {{"file", dir.path("sting.wav")}}}}}}));
    for (const sf::Int64 micro : {4525, 11, 333333}) {
        SCOPED_TRACE(micro);
        CaptureErrors errors;
        MusicManager::playSound("sting", sf::microseconds(micro));
        ASSERT_EQ(MusicManager::sounds.size(), 1u);
        // The loop waits at most 100 times 20 ms, two seconds in all, for the half-second sound to
        // stop by itself. A sound still playing after that fails the check below.
        for (int wait = 0; wait < 100 && MusicManager::sounds.back()->getStatus() == sf::SoundSource::Playing; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(MusicManager::sounds.back()->getStatus(), sf::SoundSource::Stopped);
        expectLines(errors.lines(), {});
        // The next case expects the list to hold only its own sound, so the finished one is
        // removed.
        MusicManager::sounds.clear();
    }
}

} // namespace
