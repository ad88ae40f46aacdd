#pragma once
// The songs the audio library cannot read itself (MP3, AAC and M4A, Opus),
// and clips, are decoded by a module of their own, which links FFmpeg's
// libraries: it is loaded the first time such a song or a clip is opened, so
// a show of pictures and OGG, WAV or FLAC songs maps nothing of FFmpeg. This
// is the whole of what passes between the program and the module, in plain
// C, so that either can be built apart from the other.

#include <cstdint>

extern "C" {

// The file, read through the audio library's stream
struct OrvalenSongInput {
    void* stream;
    std::int64_t (*read)(void* stream, void* data, std::int64_t size); // bytes read; -1 on failure
    std::int64_t (*seek)(void* stream, std::int64_t position);         // the position reached; -1 on failure
    std::int64_t (*size)(void* stream);                                // the file's length in bytes; -1 when unknown
};

// What a song holds once opened
struct OrvalenSongFormat {
    unsigned int channels;  // 1 or 2: more are mixed down to two
    unsigned int rate;      // frames a second
    std::uint64_t frames;   // its exact length, in frames (a sample of every channel)
};

struct OrvalenSongModule {
    int version; // orvalenSongModuleVersion of the module's build
    // Opens the song; null, with FFmpeg's reason in `why`, when it cannot be read
    void* (*open)(const OrvalenSongInput* input, OrvalenSongFormat* format, char* why, std::uint64_t whySize);
    // To the frame, exactly: the next read begins with it
    void (*seek)(void* song, std::uint64_t frame);
    // Up to `frames` frames of interleaved 16-bit samples; fewer only at the song's end
    std::uint64_t (*read)(void* song, std::int16_t* samples, std::uint64_t frames);
    void (*close)(void* song);
};

// What a clip holds once opened
struct OrvalenClipFormat {
    unsigned int width;  // pixels of its pictures
    unsigned int height;
    double seconds;      // from its first picture to the end of its last
    int hasSound;        // 1 when it holds sound too
};

// Clips (a texture's MP4, WebM, MOV or MKV) are decoded by the same module
struct OrvalenClipModule {
    int version; // orvalenSongModuleVersion of the module's build
    // Opens the clip's file; null, with FFmpeg's reason in `why`, when it
    // cannot be read or holds no pictures
    void* (*open)(const char* path, OrvalenClipFormat* format, char* why, std::uint64_t whySize);
    // Writes the RGBA picture shown `seconds` after the clip's start (its
    // last after its end) into `rgba`, width * height * 4 bytes: 1 when it
    // wrote one, 0 when the picture is the one it gave last, -1 when none
    // can be had
    int (*pictureAt)(void* clip, double seconds, std::uint8_t* rgba);
    // Writes the clip's next picture into `rgba`, the first after an open or
    // a rewind, and its moment in `seconds`: 1, or 0 after the last, or -1
    // when none can be had
    int (*nextPicture)(void* clip, std::uint8_t* rgba, double* seconds);
    int (*rewind)(void* clip); // Back to the clip's start: 1, or 0 when it cannot be read again
    void (*close)(void* clip);
};

// The module's exported names
const OrvalenSongModule* orvalen_song_module();
typedef const OrvalenSongModule* (*OrvalenSongModuleEntry)();
const OrvalenClipModule* orvalen_clip_module();
typedef const OrvalenClipModule* (*OrvalenClipModuleEntry)();

} // extern "C"

const int orvalenSongModuleVersion = 2;
const char* const orvalenSongModuleEntryName = "orvalen_song_module";
const char* const orvalenClipModuleEntryName = "orvalen_clip_module";
