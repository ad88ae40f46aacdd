#include "pictures/decode.h"

#include "base/files.h"
#include "pictures/heif.h"
#include "pictures/jpeg.h"
#include "pictures/limits.h"
#include "pictures/png.h"
#include "pictures/raw_image.h"
#include "pictures/reshape.h"
#include "pictures/sniff.h"
#include "pictures/stb.h"
#include "pictures/webp.h"

#include <algorithm>
#include <cstdio>
#include <utility>

ImageSize readImageSize(const std::string& path)
{
    if (isSpecialFile(path))
        return ImageSize();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return ImageSize();
    const ImageSize size = sizeFromHeader(file, readHeader(file));
    std::fclose(file);
    return size;
}

namespace {

unsigned long long pixelsOf(unsigned long long width, unsigned long long height)
{
    return width * height;
}

std::string pixels(unsigned int width, unsigned int height)
{
    return std::to_string(width) + " by " + std::to_string(height) + " pixels";
}

// What a decoder holds at once for a picture of this size to be scaled down
// to `target`: the picture whole, or, for one that scales as it decodes, the
// fraction of it that it decodes
unsigned long long pixelsDecoded(const ImageSize& size, const ImageSize& target)
{
    if (!size.scalesAsItDecodes)
        return pixelsOf(size.width, size.height);
    if (size.format != PictureFormat::Jpeg)
        return pixelsOf(target.width, target.height);
    const unsigned int eighths = jpegScaleEighths(size.width, size.height, target.width, target.height);
    return pixelsOf((size.width * static_cast<unsigned long long>(eighths) + 7) / 8,
                    (size.height * static_cast<unsigned long long>(eighths) + 7) / 8);
}

// What a picture in this format is called where its kind matters
const char* wholeDecodedKind(const ImageSize& size)
{
    switch (size.format) {
    case PictureFormat::Png: return "a PNG";
    case PictureFormat::Jpeg: return "a progressive JPEG";
    case PictureFormat::Webp: return "a lossless WebP, or one with transparency,";
    default: return "a HEIC or AVIF";
    }
}

LoadPlan refuse(std::string why, bool side = false)
{
    LoadPlan plan;
    plan.refused = true;
    plan.sideTooLarge = side;
    plan.refusal = std::move(why);
    return plan;
}

} // namespace

// NOTE: the order says the most useful thing first: a size no picture may
// have, then what the texture would be
LoadPlan planLoad(const ImageSize& size, unsigned int largest)
{
    LoadPlan plan;
    if (!size.known)
        return plan;
    const std::string own = "its picture is " + pixels(size.width, size.height);
    const unsigned long long count = pixelsOf(size.width, size.height);
    if (count > pictureLimits.mostDeclaredPixels)
        return refuse(own + ", more than the " + std::to_string(pictureLimits.mostDeclaredPixels) +
                      " pixels any picture may have (16384 by 16384); resize it");
    if (count <= pictureLimits.mostPixels) {
        if (size.width > largest || size.height > largest)
            return refuse(own + ", more than the " + std::to_string(largest) + " a side that a texture may have here; resize it",
                          true);
        plan.width = size.width;
        plan.height = size.height;
        return plan;
    }
    // Too many pixels for a texture: a photo is scaled down as it loads
    const std::string most = std::to_string(pictureLimits.mostPixels);
    if (size.format == PictureFormat::Other)
        return refuse(own + ", more than the " + most +
                      " pixels a picture may have (4096 by 2048, or 3840 by 2160); resize it, or save it as a JPEG");
    const ImageSize target = coverSize(size.width, size.height);
    const std::string canvas = pixels(pictureLimits.coverWidth, pictureLimits.coverHeight);
    if (pixelsOf(target.width, target.height) > pictureLimits.mostPixels)
        return refuse(own + ", more than the " + most + " pixels a picture may have, even scaled down as far as it can be " +
                      "and still cover the canvas of " + canvas + "; resize it");
    if (target.width > largest || target.height > largest)
        return refuse(own + ", scaled down as it loads to " + pixels(target.width, target.height) + ", more than the " +
                          std::to_string(largest) + " a side that a texture may have here; resize it",
                      true);
    if (pixelsDecoded(size, target) > pictureLimits.mostDecodedPixels)
        return refuse(own + ", more than the " + std::to_string(pictureLimits.mostDecodedPixels) + " pixels " +
                      wholeDecodedKind(size) + " may have to be scaled down as it loads; resize it, or save it as a " +
                      "JPEG that is not progressive");
    plan.width = target.width;
    plan.height = target.height;
    return plan;
}

bool tooLarge(const ImageSize& size, unsigned int largest)
{
    return planLoad(size, largest).refused;
}

namespace {

// Why a file gave no pixels, for its author
std::string refusal(const Header& header, const ImageSize& size)
{
    if (formatOf(header) == PictureFormat::Other && !size.known)
        return "its file is not a picture in a format the program reads (PNG, JPEG, WebP, HEIC, AVIF, BMP, TGA, GIF, PSD, "
               "HDR or PIC)";
    return "its picture is damaged" + (decoderSays.empty() ? std::string() : " (" + decoderSays + ")");
}

// Replaces a frame's pixels with what `make` makes of them; false when it
// makes nothing (no memory)
template <typename Make>
bool remake(unsigned char*& pixels, Make make)
{
    unsigned char* made = make(pixels);
    if (!made)
        return false;
    std::free(pixels);
    pixels = made;
    return true;
}

// The decoder's pixels made into the texture's: scaled down to the size the
// decoder was asked for, if it gave more, then turned; every frame alike
bool reshape(RawImage& image, int orientation)
{
    const unsigned int width = image.width, height = image.height;
    if (image.wantedWidth > 0 && (width != image.wantedWidth || height != image.wantedHeight)) {
        // No decoder gives less than it was asked for, but for a damaged file
        if (width < image.wantedWidth || height < image.wantedHeight)
            return false;
        const auto scale = [&](unsigned char* from) {
            return scaledDown(from, width, height, image.wantedWidth, image.wantedHeight);
        };
        if (!remake(image.pixels, scale))
            return false;
        for (unsigned char*& frame : image.frames)
            if (!remake(frame, scale))
                return false;
        image.width = image.wantedWidth;
        image.height = image.wantedHeight;
    }
    if (orientation == 1)
        return true;
    const auto turn = [&](unsigned char* from) { return turned(from, image.width, image.height, orientation); };
    if (!remake(image.pixels, turn))
        return false;
    for (unsigned char*& frame : image.frames)
        if (!remake(frame, turn))
            return false;
    if (orientation >= 5)
        std::swap(image.width, image.height);
    return true;
}

Outcome decodeFile(std::FILE* file, const Header& header, const ImageSize& size, const LoadPlan& plan,
                   unsigned int largest, RawImage& image)
{
    // The size asked of the decoder, as the file stores it
    if (size.known && (plan.width != size.width || plan.height != size.height)) {
        const bool swaps = size.orientation >= 5;
        image.wantedWidth = swaps ? plan.height : plan.width;
        image.wantedHeight = swaps ? plan.width : plan.height;
    }
    const bool scaled = image.wantedWidth > 0;
    switch (formatOf(header)) {
    case PictureFormat::Png:
        // NOTE: a PNG libpng cannot read never reaches the media library's
        // decoder: it takes chunk lengths on trust, and its zlib reader goes
        // on past the end of the data, a gigabyte of output for a few bytes.
        // Scaled, its sides are the plan's to judge
        return decodePng(file, scaled ? 0x7fffffffu : largest, image);
    case PictureFormat::Jpeg:
        // NOTE: a JPEG in the media library's own colours is not scaled
        return decodeJpeg(file, image);
    case PictureFormat::Webp:
        return size.known ? decodeWebp(file, image) : Outcome::Refused;
    case PictureFormat::Heif:
        return size.known ? decodeHeif(file, image) : Outcome::Refused;
    default:
        // A format other than these must say its size before it is decoded at all
        return size.known ? decodeWithStb(file, image) : Outcome::Refused;
    }
}

} // namespace

DecodedImage decodeImage(const std::string& path, unsigned int largest, DecodedImage reuse)
{
    DecodedImage decoded;
    if (isSpecialFile(path))
        return decoded;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // It says why it cannot open the file
        decoded.mediaLibraryMayTry = true;
        return decoded;
    }
    decoderSays.clear();
    const Header header = readHeader(file);
    const ImageSize size = sizeFromHeader(file, header);
    decoded.header = size;
    // Nothing is decoded that the header says is too large
    const LoadPlan plan = planLoad(size, largest);
    if (plan.refused) {
        std::fclose(file);
        decoded.refusal = plan.refusal;
        decoded.sideTooLarge = plan.sideTooLarge;
        return decoded;
    }
    RawImage image;
    image.spareBytes = static_cast<std::size_t>(reuse.width) * reuse.height * 4;
    image.spare = reuse.pixels.release();
    Outcome outcome = decodeFile(file, header, size, plan, largest, image);
    std::fclose(file);
    std::free(image.rows);
    std::free(image.spare);
    image.rows = nullptr;
    if (outcome == Outcome::Decoded && !reshape(image, size.orientation))
        outcome = Outcome::Refused;
    // Checked again on what was decoded: the header is not the only word on it
    const ImageSize made{true, image.width, image.height};
    if (outcome == Outcome::Decoded && !tooLarge(made, largest)) {
        decoded.pixels.reset(image.pixels);
        decoded.width = image.width;
        decoded.height = image.height;
        if (!image.frames.empty()) {
            decoded.frames = std::make_unique<Frames>();
            for (unsigned char* frame : image.frames)
                decoded.frames->pixels.emplace_back(frame);
            decoded.frames->seconds = std::move(image.seconds);
            decoded.frames->dropped = image.framesDropped;
        }
        return decoded;
    }
    std::free(image.pixels);
    freeFrames(image);
    const bool scaled = image.wantedWidth > 0;
    decoded.mediaLibraryMayTry = outcome == Outcome::MediaLibrary && !scaled;
    if (decoded.mediaLibraryMayTry)
        return decoded;
    const LoadPlan again = planLoad(made, largest);
    if (outcome == Outcome::Decoded && again.refused) {
        decoded.refusal = again.refusal;
        decoded.sideTooLarge = again.sideTooLarge;
    } else if (outcome == Outcome::MediaLibrary) {
        decoded.refusal = "its picture is " + pixels(size.width, size.height) + ", more than the " +
                          std::to_string(pictureLimits.mostPixels) + " pixels a picture may have, and a JPEG in CMYK or " +
                          "in RGB is not scaled down as it loads; resize it";
    } else {
        decoded.refusal = refusal(header, size);
    }
    return decoded;
}
