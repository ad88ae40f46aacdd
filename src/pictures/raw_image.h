#pragma once
// Pixels while a decoder writes them, and what the decoder made of the file.

#include <cstddef>
#include <string>
#include <vector>

// What a decoder made of a file
enum class Outcome {
    Decoded,      // the pixels are there
    MediaLibrary, // no pixels; the media library's own loading may try
    Refused,      // no pixels, and nothing else may try
};

// Pixels being decoded. The decoders return from a library's error through
// longjmp, which skips destructors, so they hold what they allocate here, in
// plain pointers that the caller frees
struct RawImage {
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned char* pixels = nullptr; // malloc'd, width * height * 4
    unsigned char** rows = nullptr;  // malloc'd row pointers into pixels
    unsigned char* spare = nullptr;  // malloc'd pixels of an earlier image, to be written over
    std::size_t spareBytes = 0;      // their size
    // The size the decoder is asked for, as stored (before any turn): the
    // picture's own, or smaller for one scaled as it loads. A decoder that
    // can scale as it decodes gives this or a little more; the others give
    // the picture whole, and the caller scales it
    unsigned int wantedWidth = 0;
    unsigned int wantedHeight = 0;
    // An animated picture's frames after the first (which is `pixels`), each
    // malloc'd, width * height * 4; and the seconds each frame shows, the
    // first's included. Empty for a still picture
    std::vector<unsigned char*> frames;
    std::vector<double> seconds;
    bool framesDropped = false; // frames past the bound were left out
};

// What the last decoder on this thread said when it refused a file, in its
// own words; empty when it said nothing
extern thread_local std::string decoderSays;

bool allocateRows(RawImage& image); // Room for the whole image and a pointer to each row; false when there is none
void freeFrames(RawImage& image);   // Frees the frames after the first

// The seconds a frame of an animated picture shows, from the milliseconds
// its file gives. NOTE: 0 and 10 ms show for 100 ms, as browsers show them:
// files made for browsers count on it
double frameSeconds(int milliseconds);
