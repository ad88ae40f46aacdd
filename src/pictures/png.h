#pragma once
// Decodes a PNG with libpng, or reads what its chunks before the pixels say.

#include "pictures/raw_image.h"

#include <cstdio>

// The file is at its start; a side above `largest` is refused before decoding
Outcome decodePng(std::FILE* file, unsigned int largest, RawImage& image);

// What a PNG's chunks before its pixels say beside its size
struct PngChunks {
    int orientation = 1;   // its eXIf chunk's EXIF orientation
    bool animated = false; // an acTL chunk: an APNG, whose frames libpng does not read
};
PngChunks pngChunks(std::FILE* file); // The file is at its start; what could be read of a damaged file
