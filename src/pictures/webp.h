#pragma once
// Decodes a WebP, still or animated, or reads its header, with libwebp.

#include "pictures/image_size.h"
#include "pictures/raw_image.h"

#include <cstdio>

// Both take the file at its start. A still picture is decoded at the size
// the image asks for (libwebp scales as it decodes), or whole when unset; an
// animated one gives every frame whole, up to pictureLimits' bounds
Outcome decodeWebp(std::FILE* file, RawImage& image);
ImageSize webpSize(std::FILE* file); // As stored, with its EXIF orientation; unknown when libwebp takes the file for no WebP
