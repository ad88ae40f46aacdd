#pragma once
// Decodes a HEIC or an AVIF, or reads its header, with libheif.

#include "pictures/image_size.h"
#include "pictures/raw_image.h"

#include <cstdio>

// Both take the file at its start. NOTE: libheif turns and mirrors the
// picture as its file says (irot, imir) as it decodes, and the size it gives
// is after that: the EXIF orientation a HEIC also carries says the same
// thing, and is not applied again
Outcome decodeHeif(std::FILE* file, RawImage& image); // The primary picture, scaled down to the size the image asks for, if it is set
ImageSize heifSize(std::FILE* file);                  // Unknown when libheif cannot read the file
bool isHeifFile(const unsigned char* bytes, std::size_t length); // Its first bytes are a HEIF's, in a kind libheif knows
