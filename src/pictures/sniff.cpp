/*
 * Finds a picture's format from its first bytes and reads its size without decoding the pixels.
 * readHeader fills a Header and rewinds the file; formatOf tests the PNG, JPEG, WebP and HEIF
 * signatures in that order; and sizeFromHeader hands the file to that format's size reader, then
 * gives the size as shown, turned, with the file rewound again for the decode.
 */
#include "pictures/sniff.h"

#include "pictures/heif.h"
#include "pictures/jpeg.h"
#include "pictures/png.h"
#include "pictures/stb.h"
#include "pictures/webp.h"

#include <cstring>
#include <utility>

#include <png.h>

Header readHeader(std::FILE* file)
{
    Header header;
    // fread may return fewer bytes than the buffer holds, so every test below checks length before
    // reading bytes.
    header.length = std::fread(header.bytes, 1, sizeof header.bytes, file);
    std::rewind(file);
    return header;
}

bool isPng(const Header& header)
{
    return header.length >= 8 && png_sig_cmp(header.bytes, 0, 8) == 0;
}

bool isJpeg(const Header& header)
{
    // FF D8 opens every JPEG, and the next marker's FF follows at once.
    return header.length >= 3 && header.bytes[0] == 0xff && header.bytes[1] == 0xd8 && header.bytes[2] == 0xff;
}

namespace {

bool isWebp(const Header& header)
{
    // Bytes 4 to 7 hold the RIFF size, which is not checked here.
    return header.length >= 12 && std::memcmp(header.bytes, "RIFF", 4) == 0 &&
           std::memcmp(header.bytes + 8, "WEBP", 4) == 0;
}

} // namespace

PictureFormat formatOf(const Header& header)
{
    if (isPng(header))
        return PictureFormat::Png;
    if (isJpeg(header))
        return PictureFormat::Jpeg;
    if (isWebp(header))
        return PictureFormat::Webp;
    if (isHeifFile(header.bytes, header.length))
        return PictureFormat::Heif;
    return PictureFormat::Other;
}

ImageSize sizeFromHeader(std::FILE* file, const Header& first)
{
    ImageSize size;
    const PictureFormat format = formatOf(first);
    const unsigned char* header = first.bytes;
    const std::size_t length = first.length;
    // A PNG's size is read from its header directly: the decoder's own
    // check refuses sizes it finds too large without saying how large
    const unsigned char ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (format == PictureFormat::Png) {
        // After the 8-byte signature, IHDR's length (13) and name fill bytes 8 to 15, with width
        // and height big-endian at 16 and 20; only a full header buffer is read this way.
        if (length == sizeof first.bytes && std::memcmp(header + 8, ihdr, sizeof ihdr) == 0) {
            auto bigEndian = [](const unsigned char* b) {
                return (unsigned int)b[0] << 24 | (unsigned int)b[1] << 16 | (unsigned int)b[2] << 8 | b[3];
            };
            size.width = bigEndian(header + 16);
            size.height = bigEndian(header + 20);
            size.known = size.width > 0 && size.height > 0;
            // The file is at its start here, as readHeader left it.
            const PngChunks chunks = pngChunks(file);
            size.orientation = chunks.orientation;
            size.animatedPng = chunks.animated;
        }
    } else {
        switch (format) {
        case PictureFormat::Jpeg: size = jpegSize(file); break;
        case PictureFormat::Webp: size = webpSize(file); break;
        case PictureFormat::Heif: size = heifSize(file); break;
        default: size = stbSize(file); break;
        }
    }
    size.format = format;
    // The decoders give the picture as stored: it is shown turned
    if (size.orientation >= 5 && size.orientation <= 8)
        std::swap(size.width, size.height);
    std::rewind(file);
    return size;
}
