#pragma once
// A picture's EXIF orientation, read with libexif: how its camera says it
// must be turned to be seen upright.

#include <cstddef>

// 1 (upright) to 8, from a block of EXIF data: the TIFF data that PNG's eXIf
// and WebP's EXIF chunk hold, or JPEG's APP1 segment, which puts "Exif\0\0"
// before it. 1 when the block has no orientation or cannot be read
int exifOrientation(const unsigned char* data, std::size_t size);

