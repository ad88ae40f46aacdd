#pragma once
// Reads an image's width and height from its header without decoding it, and
// decodes a whole image to RGBA pixels, choosing the decoder by the file's
// first bytes. Both are safe on any thread.

#include "pictures/image_size.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Frees pixels that the decoder allocated
struct FreePixels {
    void operator()(std::uint8_t* pixels) const { std::free(pixels); }
};

// The frames of an animated picture after its first, which is the image's
// pixels; each the size of the first
struct Frames {
    std::vector<std::unique_ptr<std::uint8_t, FreePixels>> pixels;
    std::vector<double> seconds; // how long each frame shows, the first's included
    bool dropped = false;        // frames past pictureLimits' bounds were left out
};

// A whole image as 8-bit RGBA, rows from the top, as the texture loader reads
// it: turned as its camera said, and scaled down as it loaded when it has
// more pixels than a texture may (see planLoad)
struct DecodedImage {
    unsigned int width = 0;                        // pixels: the header's size, or less when scaled as it loaded
    unsigned int height = 0;                       // pixels
    std::unique_ptr<std::uint8_t, FreePixels> pixels; // width * height * 4 bytes; null when decoding failed
    std::unique_ptr<Frames> frames;                // the frames after the first of an animated picture; null for a still one
    // Without pixels: the media library's own loading may be asked instead,
    // and say what it says (a file that cannot be opened, a sound JPEG in
    // colours it handles its own way). Any other file without pixels is
    // refused outright: the media library's decoder is not safe on it.
    // NOTE: what the media library loads is still to be turned as
    // header.orientation says
    bool mediaLibraryMayTry = false;
    // The size the file's header gave, as shown, pixels or not: the
    // picture's own size, which sprites measure, and why a picture too large
    // was refused without the file being read again
    ImageSize header;
    // Without pixels, why, in words for the picture's author: its size
    // against the limit, the decoder's reason, or that it is no picture;
    // empty when the media library may try, or the file is not there
    std::string refusal;
    bool sideTooLarge = false; // refused for a side above the `largest` it was decoded for
};

// How a picture of a header's size loads, decided before any decoding
struct LoadPlan {
    bool refused = false;
    bool sideTooLarge = false; // refused for a side of its texture above `largest`
    std::string refusal;       // why refused, in words for the picture's author
    // The texture's size, as shown: the header's, or, for a picture of more
    // than pictureLimits.mostPixels, the smallest that still covers the
    // canvas. Zero when the header's size is not known
    unsigned int width = 0;
    unsigned int height = 0;
};

// Both leave a special file unopened: a FIFO would block them
ImageSize readImageSize(const std::string& path);
LoadPlan planLoad(const ImageSize& size, unsigned int largest); // For a texture whose sides may be `largest` at most
bool tooLarge(const ImageSize& size, unsigned int largest);     // planLoad refuses it
DecodedImage decodeImage(const std::string& path, unsigned int largest,
                         DecodedImage reuse = DecodedImage()); // Pixels stay null when the file is no image this can decode exactly as the media library does, or planLoad refuses it; writes nothing. The pixels of `reuse` are written over when they have room, else freed

// NOTE: PNG is decoded with libpng and JPEG with libjpeg-turbo, both faster
// than the decoder inside the media library. A PNG gives the very pixels the
// media library gives; a JPEG may differ by a level or two, as JPEG decoders
// do. A PNG that libpng refuses is refused: the media library's PNG decoder
// takes chunk lengths on trust and reads on past the pixel data. A JPEG that
// libjpeg-turbo refuses or warns about is refused: the media library's JPEG
// decoder aborts or overruns its tables on some damaged files; one that
// libjpeg-turbo reads cleanly but in colours the media library treats its own
// way (CMYK, YCCK, RGB) is left to it. Other formats are decoded with the
// system's stb_image, a newer copy of the media library's own decoder, and
// refused when it cannot: the media library's older copy is not asked.
// WebP is decoded with libwebp, HEIC and AVIF with libheif, which the media
// library does not read at all.
