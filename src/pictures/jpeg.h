#pragma once
// Decodes a JPEG, or reads its header, with libjpeg-turbo.

#include "pictures/image_size.h"
#include "pictures/raw_image.h"

#include <cstdio>

// Both take the file at its start. The decode gives the size the image asks
// for (wantedWidth by wantedHeight), or a little more: libjpeg-turbo decodes
// at any eighths of the size, scaling as it transforms each block back into
// pixels. Unset, it decodes the whole picture
Outcome decodeJpeg(std::FILE* file, RawImage& image);
ImageSize jpegSize(std::FILE* file); // As stored, with its EXIF orientation; unknown when libjpeg-turbo cannot read the header

// The eighths of a JPEG's size it is decoded at: the fewest, 1 to 8, at
// which it is still `wantedWidth` by `wantedHeight` or more; 8 when nothing
// is wanted
unsigned int jpegScaleEighths(unsigned int width, unsigned int height, unsigned int wantedWidth,
                              unsigned int wantedHeight);
