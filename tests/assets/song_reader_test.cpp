// Songs in MP3, M4A and Opus through the song module, as the audio library
// reads them: their exact length, and a seek that lands on the very sample,
// so a loop point is kept; a file the module cannot decode, with FFmpeg's
// reason. The songs are made by Debian's ffmpeg from a WAV of known length.

#include "assets/song_reader.h"

#include "support/test_support.h"

#include <SFML/Audio/InputSoundFile.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

class SongFormats : public ::testing::Test {
protected:
    TempDir dir;

    // A song made from a 6-second tone by ffmpeg, or empty when it could not be
    std::string make(const std::string& name, const std::string& codec, unsigned int rate)
    {
        const std::string wav = dir.path("tone.wav");
        if (!writeTone(wav, 6.f, 440, rate))
            return "";
        const std::string song = dir.path(name);
        const std::string command = "ffmpeg -v error -y -i '" + wav + "' -c:a " + codec + " '" + song + "'";
        return std::system(command.c_str()) == 0 ? song : "";
    }
};

TEST_F(SongFormats, KeepTheirLengthAndSeekToTheSample)
{
    const struct {
        const char* name;
        const char* codec;
        unsigned int rate;
    } cases[] = {
        {"song.mp3", "libmp3lame -q:a 2", 44100},
        {"song.m4a", "aac -b:a 128k", 44100},
        {"song.opus", "libopus -b:a 96k", 48000},
        {"song.webm", "libopus -b:a 96k", 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make(c.name, c.codec, c.rate);
        ASSERT_FALSE(path.empty()) << "ffmpeg could not make the song";
        sf::InputSoundFile file;
        ASSERT_TRUE(file.openFromFile(path)) << SongReader::lastRefusal;
        EXPECT_TRUE(SongReader::moduleLoaded());
        ASSERT_EQ(file.getChannelCount(), 1u);
        EXPECT_EQ(file.getSampleRate(), c.rate);
        // The encoder's padding at either end is not part of the song
        EXPECT_EQ(file.getSampleCount(), 6u * c.rate);

        std::vector<sf::Int16> whole(static_cast<std::size_t>(file.getSampleCount()));
        ASSERT_EQ(file.read(whole.data(), whole.size()), whole.size());
        EXPECT_GT(*std::max_element(whole.begin(), whole.end()), 3000) << "the tone is heard";
        // Back to a loop point, and to a moment past it, as a loop and a
        // start part way through do
        for (const sf::Uint64 at : {sf::Uint64(3) * c.rate, sf::Uint64(c.rate / 3), sf::Uint64(5) * c.rate + 17}) {
            SCOPED_TRACE(at);
            file.seek(at);
            std::vector<sf::Int16> again(2000);
            ASSERT_EQ(file.read(again.data(), again.size()), again.size());
            EXPECT_TRUE(std::equal(again.begin(), again.end(), whole.begin() + static_cast<std::ptrdiff_t>(at)));
        }
    }
}

TEST_F(SongFormats, AFileTheModuleCannotDecodeSaysWhy)
{
    const std::string path = dir.write("broken.mp3", std::string("ID3\x04\0\0\0\0\0\x05", 10) + "not an MP3 at all");
    sf::InputSoundFile file;
    EXPECT_FALSE(file.openFromFile(path));
    EXPECT_EQ(SongReader::lastRefusal.rfind("FFmpeg cannot read it: ", 0), 0u) << SongReader::lastRefusal;
}

} // namespace
