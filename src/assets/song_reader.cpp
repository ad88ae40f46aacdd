/*
 * Lets the audio library's sound-file factory read songs through the song module. check() picks
 * files by their first bytes, and open() loads the module the first time it is needed. open() then
 * hands the library's stream to the module through three C callbacks. seek() and read() turn the
 * library's sample counts into the module's frame counts by dividing by the channel count. The
 * module's handle and table are shared by the whole process and set only by findModule, which
 * moduleFunction() also triggers through the same once flag.
 */
#include "assets/song_reader.h"

#include "assets/song_module.h"
#include "base/system.h"

#include <SFML/Audio/SoundFileFactory.hpp>
#include <SFML/System/InputStream.hpp>

#include <cstring>
#include <filesystem>
#include <mutex>

// The build names the module and where the install puts it
#ifndef ORVALEN_SONG_MODULE_NAME
#define ORVALEN_SONG_MODULE_NAME "orvalen-intro-songs.so"
#define ORVALEN_SONG_MODULE_FROM_PROGRAM "../lib/orvalen-intro/orvalen-intro-songs.so"
#define ORVALEN_SONG_MODULE_FROM_LIBRARY "orvalen-intro/orvalen-intro-songs.so"
#endif

std::string SongReader::lastRefusal;

namespace {

void* moduleFile = nullptr;                 // the module loaded; null until then, and when it cannot be
const OrvalenSongModule* module = nullptr; // its songs' table
std::once_flag moduleLooked;                // it is looked for once

// Where the module is: beside the program or the library that holds this
// code, as built; where the install puts it, seen from either
const char* const modulePlaces[] = {
    ORVALEN_SONG_MODULE_NAME,
    ORVALEN_SONG_MODULE_FROM_PROGRAM,
    ORVALEN_SONG_MODULE_FROM_LIBRARY,
};

// Tries each place in turn, relative to the folder of the code file; the first whose entry point
// gives a table of the matching version is kept. When none does, module stays null, and the once
// flag means it is never looked for again.
void findModule()
{
    const std::filesystem::path codeFolder = std::filesystem::path(Platform::codeFile()).parent_path();
    for (const char* place : modulePlaces) {
        const std::filesystem::path file = codeFolder / place;
        std::error_code error;
        // The error_code form turns an unreadable path into a skip instead of an exception.
        if (!std::filesystem::is_regular_file(file, error))
            continue;
        void* loaded = Platform::loadModule(file.string());
        auto entry = reinterpret_cast<OrvalenSongModuleEntry>(Platform::moduleFunction(loaded, orvalenSongModuleEntryName));
        const OrvalenSongModule* found = entry ? entry() : nullptr;
        if (found && found->version == orvalenSongModuleVersion) {
            moduleFile = loaded;
            module = found;
            return;
        }
    }
}

std::int64_t readInput(void* stream, void* data, std::int64_t size)
{
    return static_cast<sf::InputStream*>(stream)->read(data, size);
}

std::int64_t seekInput(void* stream, std::int64_t position)
{
    return static_cast<sf::InputStream*>(stream)->seek(position);
}

std::int64_t sizeOfInput(void* stream)
{
    return static_cast<sf::InputStream*>(stream)->getSize();
}

bool startsWith(const unsigned char* bytes, std::int64_t have, std::size_t at, const char* text)
{
    const std::size_t length = std::strlen(text);
    // Checks `have` before comparing, so a short or failed read never compares past what was read:
    // "OpusHead" at 28 needs at least 36 bytes.
    return have >= 0 && static_cast<std::size_t>(have) >= at + length && std::memcmp(bytes + at, text, length) == 0;
}

} // namespace

SongReader::~SongReader()
{
    if (song)
        module->close(song);
}

bool SongReader::check(sf::InputStream& stream)
{
    unsigned char bytes[64] = {};
    const std::int64_t have = stream.read(bytes, sizeof bytes);
    if (have < 4)
        return false;
    // A 0xFF byte, then a byte whose top three bits are set.
    const bool mpegSync = bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0; // an MP3 frame, or AAC's ADTS
    // An MP4 or M4A begins with its file type; an older QuickTime file with another box
    bool quickTime = false;
    // The box's type follows its 4-byte size.
    for (const char* box : {"ftyp", "moov", "mdat", "wide", "free"})
        quickTime = quickTime || startsWith(bytes, have, 4, box);
    return startsWith(bytes, have, 0, "ID3") || mpegSync || quickTime ||
           (startsWith(bytes, have, 0, "OggS") && startsWith(bytes, have, 28, "OpusHead")) ||
           startsWith(bytes, have, 0, "\x1A\x45\xDF\xA3");
}

bool SongReader::open(sf::InputStream& input, Info& info)
{
    // Cleared first, so a successful open leaves it empty.
    lastRefusal.clear();
    std::call_once(moduleLooked, findModule);
    if (!module) {
        lastRefusal = std::string("its format needs ") + ORVALEN_SONG_MODULE_NAME +
                      ", which is not installed with the program";
        return false;
    }
    stream = &input;
    const OrvalenSongInput from = {stream, readInput, seekInput, sizeOfInput};
    OrvalenSongFormat format{};
    char why[256] = {};
    song = module->open(&from, &format, why, sizeof why);
    if (!song) {
        lastRefusal = std::string("FFmpeg cannot read it: ") + why;
        return false;
    }
    channels = format.channels;
    info.channelCount = format.channels;
    info.sampleRate = format.rate;
    // The library counts samples over every channel: 1000 stereo frames are 2000 samples.
    info.sampleCount = format.frames * format.channels;
    return true;
}

void SongReader::seek(sf::Uint64 sampleOffset)
{
    // A stereo offset of 2001 seeks to frame 1000; the division rounds down. Before a successful
    // open, channels is 0, but song is null then.
    if (song)
        module->seek(song, sampleOffset / channels);
}

sf::Uint64 SongReader::read(sf::Int16* samples, sf::Uint64 maxCount)
{
    if (!song)
        return 0;
    // With stereo and maxCount 1025, 512 frames are asked for and at most 1024 samples come back.
    return module->read(song, samples, maxCount / channels) * channels;
}

void SongReader::registerFirst()
{
    sf::SoundFileFactory::registerReader<SongReader>();
}

bool SongReader::moduleLoaded()
{
    return module != nullptr;
}

void* SongReader::moduleFunction(const char* name)
{
    std::call_once(moduleLooked, findModule);
    // Null when no module was found.
    return Platform::moduleFunction(moduleFile, name);
}

const char* SongReader::moduleName()
{
    return ORVALEN_SONG_MODULE_NAME;
}
