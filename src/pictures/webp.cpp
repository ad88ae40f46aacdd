#include "pictures/webp.h"

#include "pictures/exif.h"
#include "pictures/limits.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

namespace {

// NOTE: libwebp decodes from memory, so the file is read whole first; no
// WebP a camera or an editor writes comes near this
const std::size_t mostFileBytes = 256u << 20;

// The first bytes hold the header of nearly every WebP; a colour profile
// before the picture's own chunk may push it further
const std::size_t headBytes = 64u << 10;

// Reads the file from its start, `most` bytes at most; false when it holds more
bool readFile(std::FILE* file, std::vector<std::uint8_t>& bytes, std::size_t most)
{
    std::rewind(file);
    bytes.clear();
    std::uint8_t block[1u << 16];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0)
            return !std::ferror(file);
        if (bytes.size() + got > most) {
            bytes.insert(bytes.end(), block, block + (most - bytes.size()));
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
}

// libwebp's answer, in words
const char* statusWords(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "libwebp ran out of memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "libwebp says: a feature it does not support";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the file ends before its pixels do";
    default: return "libwebp says: its data is not valid";
    }
}

// The orientation in the EXIF chunk of a whole file
int orientationOf(const std::vector<std::uint8_t>& bytes)
{
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (!demuxer)
        return 1;
    int orientation = 1;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demuxer, "EXIF", 1, &chunk)) {
        orientation = exifOrientation(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demuxer);
    return orientation;
}

// Its flags as the extended header gives them (EXIF_FLAG, ANIMATION_FLAG...), from the first bytes
std::uint32_t flagsOf(const std::vector<std::uint8_t>& head)
{
    const WebPData data{head.data(), head.size()};
    WebPDemuxState state;
    WebPDemuxer* demuxer = WebPDemuxPartial(&data, &state);
    if (!demuxer)
        return 0;
    const std::uint32_t flags = state >= WEBP_DEMUX_PARSED_HEADER ? WebPDemuxGetI(demuxer, WEBP_FF_FORMAT_FLAGS) : 0;
    WebPDemuxDelete(demuxer);
    return flags;
}

// Every frame, each as the frames before it leave the canvas, up to the
// bounds; the first in image.pixels
Outcome decodeFrames(const std::vector<std::uint8_t>& bytes, RawImage& image)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return Outcome::Refused;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        decoderSays = "libwebp says: its animation is not valid";
        return Outcome::Refused;
    }
    image.width = info.canvas_width;
    image.height = info.canvas_height;
    const std::size_t frameBytes = static_cast<std::size_t>(image.width) * image.height * 4;
    int before = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* frame = nullptr;
        int timestamp = 0;
        const bool first = image.pixels == nullptr;
        // A later frame that is damaged ends the animation
        if (!WebPAnimDecoderGetNext(decoder, &frame, &timestamp)) {
            if (first)
                decoderSays = "libwebp says: its first frame is not valid";
            break;
        }
        if (!first && (image.seconds.size() >= pictureLimits.mostFrames ||
                       (image.seconds.size() + 1) * frameBytes > pictureLimits.mostFrameBytes)) {
            image.framesDropped = true;
            break;
        }
        auto* copy = static_cast<unsigned char*>(std::malloc(frameBytes));
        if (!copy) {
            image.framesDropped = !first;
            break;
        }
        std::memcpy(copy, frame, frameBytes);
        if (first)
            image.pixels = copy;
        else
            image.frames.push_back(copy);
        image.seconds.push_back(frameSeconds(timestamp - before));
        before = timestamp;
    }
    WebPAnimDecoderDelete(decoder);
    if (!image.pixels)
        return Outcome::Refused;
    if (image.frames.empty())
        image.seconds.clear();
    return Outcome::Decoded;
}

} // namespace

Outcome decodeWebp(std::FILE* file, RawImage& image)
{
    std::vector<std::uint8_t> bytes;
    if (!readFile(file, bytes, mostFileBytes)) {
        decoderSays = "its file is larger than any WebP the program reads";
        return Outcome::Refused;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return Outcome::Refused;
    const VP8StatusCode features = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    if (features != VP8_STATUS_OK) {
        decoderSays = statusWords(features);
        return Outcome::Refused;
    }
    if (config.input.has_animation)
        return decodeFrames(bytes, image);
    image.width = static_cast<unsigned int>(config.input.width);
    image.height = static_cast<unsigned int>(config.input.height);
    if (image.wantedWidth > 0 && image.wantedHeight > 0 &&
        (image.wantedWidth < image.width || image.wantedHeight < image.height)) {
        config.options.use_scaling = 1;
        config.options.scaled_width = static_cast<int>(image.wantedWidth);
        config.options.scaled_height = static_cast<int>(image.wantedHeight);
        image.width = image.wantedWidth;
        image.height = image.wantedHeight;
    }
    if (!allocateRows(image))
        return Outcome::Refused;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.pixels;
    config.output.u.RGBA.stride = static_cast<int>(image.width * 4);
    config.output.u.RGBA.size = static_cast<std::size_t>(image.width) * image.height * 4;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        decoderSays = statusWords(status);
        return Outcome::Refused;
    }
    return Outcome::Decoded;
}

ImageSize webpSize(std::FILE* file)
{
    ImageSize size;
    std::vector<std::uint8_t> bytes;
    bool whole = readFile(file, bytes, headBytes) && bytes.size() < headBytes;
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA && !whole) {
        whole = readFile(file, bytes, mostFileBytes);
        status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    }
    if (status != VP8_STATUS_OK || features.width <= 0 || features.height <= 0)
        return size;
    size.known = true;
    size.width = static_cast<unsigned int>(features.width);
    size.height = static_cast<unsigned int>(features.height);
    size.format = PictureFormat::Webp;
    // NOTE: lossless pictures and alpha are decoded whole inside libwebp,
    // whatever the size asked for
    size.scalesAsItDecodes = features.format == 1 && !features.has_alpha && !features.has_animation;
    // NOTE: the EXIF chunk comes after the pixels: the file is read whole
    // only when the header says it has one
    if (flagsOf(bytes) & EXIF_FLAG) {
        if (!whole)
            whole = readFile(file, bytes, mostFileBytes);
        if (whole)
            size.orientation = orientationOf(bytes);
    }
    return size;
}
