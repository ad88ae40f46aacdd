#pragma once
// Decoded pixels made into what a texture holds: turned as the camera said,
// and scaled down to the size a picture too large loads at. Every buffer is
// 8-bit RGBA, rows from the top, malloc'd.

#include "pictures/image_size.h"

#include <cstddef>

// The smallest size, keeping the proportions of `width` by `height`, that
// still covers pictureLimits' cover size; the size itself when it is no larger
ImageSize coverSize(unsigned int width, unsigned int height);

// The pixels of a picture stored `width` by `height`, as its EXIF
// `orientation` shows them: width and height swap for 5 to 8. Null when
// there is no memory; the pixels given are left as they are
unsigned char* turned(const unsigned char* pixels, unsigned int width, unsigned int height, int orientation);

// The pixels scaled down to `toWidth` by `toHeight`, with pixman, every
// pixel counted; null when there is no memory. `stride` is the bytes from
// one row to the next, 0 for width * 4
unsigned char* scaledDown(const unsigned char* pixels, unsigned int width, unsigned int height, unsigned int toWidth,
                          unsigned int toHeight, std::size_t stride = 0);
