#pragma once
// A reader for the audio library of the songs it cannot read itself: MP3,
// AAC and M4A, and Opus (in Ogg or WebM), decoded by the song module
// (assets/song_module.h), which links FFmpeg's libraries. The module is
// loaded the first time such a song is opened: a show of OGG, WAV and FLAC
// songs never loads it. A song streams as the others do, a part at a time,
// and seeks to the very sample, so its loop point is kept exactly.

#include <SFML/Audio/SoundFileReader.hpp>

#include <string>

class SongReader : public sf::SoundFileReader {
public:
    ~SongReader() override;
    static bool check(sf::InputStream& stream);              // True for a file whose first bytes say MP3, AAC, MP4/M4A/QuickTime, Opus in Ogg, or WebM/Matroska
    bool open(sf::InputStream& stream, Info& info) override; // Loads the module if need be and opens the song; false, with lastRefusal, when it cannot
    void seek(sf::Uint64 sampleOffset) override;             // To a sample, counted over every channel
    sf::Uint64 read(sf::Int16* samples, sf::Uint64 maxCount) override; // 16-bit samples, interleaved

    // NOTE: registered while the program starts (in music_manager.cpp),
    // after the WAV reader and before the audio library's own readers, whose
    // FLAC reader would scan a whole MP3 for a frame of its own
    static void registerFirst(); // Puts the reader in the audio library's list

    // Why the last song this reader was asked to open could not be: FFmpeg's
    // reason, or that the module is not there; empty when the last opened.
    // Read on the thread that opens songs, right after the open
    static std::string lastRefusal;
    static bool moduleLoaded(); // The song module has been loaded into the process
    static void* moduleFunction(const char* name); // A function of the module, loading it if need be (clips are decoded by it too); null without it
    static const char* moduleName();               // Its file's name, for the line that says it is missing

private:
    void* song = nullptr;              // the module's open song
    unsigned int channels = 0;
    sf::InputStream* stream = nullptr; // the file, owned by the audio library
};
