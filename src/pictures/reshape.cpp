#include "pictures/reshape.h"

#include "pictures/limits.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <pixman.h>

ImageSize coverSize(unsigned int width, unsigned int height)
{
    ImageSize size{true, width, height};
    const unsigned long long coverWidth = pictureLimits.coverWidth;
    const unsigned long long coverHeight = pictureLimits.coverHeight;
    if (width == 0 || height == 0)
        return size;
    // The side that reaches the canvas's edge first is the canvas's; the
    // other is rounded up, so the picture never falls short of it
    if (coverWidth * height >= coverHeight * width) {
        const unsigned long long other = (coverWidth * height + width - 1) / width;
        if (coverWidth < width) {
            size.width = static_cast<unsigned int>(coverWidth);
            size.height = static_cast<unsigned int>(other);
        }
    } else {
        const unsigned long long other = (coverHeight * width + height - 1) / height;
        if (coverHeight < height) {
            size.width = static_cast<unsigned int>(other);
            size.height = static_cast<unsigned int>(coverHeight);
        }
    }
    return size;
}

namespace {

// Where shown pixel (x, y) comes from in the stored picture, for each
// orientation: the stored pixel of the shown picture's first pixel, and the
// steps, in stored pixels, of one shown pixel to the right and one row down
struct Walk {
    long long start;
    long long across;
    long long down;
};

Walk walkFor(int orientation, long long width, long long height)
{
    const long long last = width * height - 1;
    switch (orientation) {
    case 2: return {width - 1, -1, width};                  // mirrored left to right
    case 3: return {last, -1, -width};                      // half a turn
    case 4: return {last - (width - 1), 1, -width};         // mirrored top to bottom
    case 5: return {0, width, 1};                           // along the diagonal from the top left
    case 6: return {last - (width - 1), -width, 1};         // 90° clockwise
    case 7: return {last, -width, -1};                      // along the other diagonal
    case 8: return {width - 1, width, -1};                  // 90° counterclockwise
    default: return {0, 1, width};
    }
}

} // namespace

unsigned char* turned(const unsigned char* pixels, unsigned int width, unsigned int height, int orientation)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    auto* out = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
    if (!out)
        return nullptr;
    const bool swaps = orientation >= 5 && orientation <= 8;
    const unsigned int shownWidth = swaps ? height : width;
    const unsigned int shownHeight = swaps ? width : height;
    const Walk walk = walkFor(orientation, width, height);
    // In tiles, so that a turn by a quarter reads the stored rows a few
    // cache lines at a time rather than a pixel from each
    const unsigned int tile = 64;
    for (unsigned int top = 0; top < shownHeight; top += tile)
        for (unsigned int left = 0; left < shownWidth; left += tile) {
            const unsigned int bottom = top + tile < shownHeight ? top + tile : shownHeight;
            const unsigned int right = left + tile < shownWidth ? left + tile : shownWidth;
            for (unsigned int y = top; y < bottom; ++y) {
                long long at = walk.start + walk.down * y + walk.across * left;
                unsigned char* row = out + static_cast<std::size_t>(y) * shownWidth * 4;
                for (unsigned int x = left; x < right; ++x, at += walk.across)
                    std::memcpy(row + std::size_t(x) * 4, pixels + at * 4, 4);
            }
        }
    return out;
}

namespace {

// NOTE: pixman takes 32-bit pixels as numbers: bytes R, G, B, A in memory
// are a8b8g8r8 on a little-endian processor, r8g8b8a8 on a big-endian one
pixman_format_code_t rgbaInMemory()
{
    const std::uint32_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1 ? PIXMAN_a8b8g8r8 : PIXMAN_r8g8b8a8;
}

// One step of scaling with pixman's bilinear filter, which its SIMD code
// runs in a few milliseconds a picture: at exactly half the size it is a
// box of 2 by 2 pixels; below twice the size, it leaves no pixel out
bool scaleStep(const unsigned char* pixels, unsigned int width, unsigned int height, std::size_t stride,
               unsigned char* into, unsigned int toWidth, unsigned int toHeight)
{
    const pixman_format_code_t format = rgbaInMemory();
    pixman_image_t* from = pixman_image_create_bits(format, static_cast<int>(width), static_cast<int>(height),
                                                    reinterpret_cast<std::uint32_t*>(const_cast<unsigned char*>(pixels)),
                                                    static_cast<int>(stride));
    pixman_image_t* to = pixman_image_create_bits(format, static_cast<int>(toWidth), static_cast<int>(toHeight),
                                                  reinterpret_cast<std::uint32_t*>(into), static_cast<int>(toWidth * 4));
    bool scaled = from && to;
    if (scaled) {
        pixman_transform_t transform;
        pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(width) / toWidth),
                                    pixman_double_to_fixed(static_cast<double>(height) / toHeight));
        scaled = pixman_image_set_transform(from, &transform) &&
                 pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // The edge pixels stand beyond the edge, so the border keeps its colour
        pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
        if (scaled)
            pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, static_cast<int>(toWidth),
                                     static_cast<int>(toHeight));
    }
    if (from)
        pixman_image_unref(from);
    if (to)
        pixman_image_unref(to);
    return scaled;
}

struct FreeBuffer {
    void operator()(unsigned char* pixels) const { std::free(pixels); }
};
using Buffer = std::unique_ptr<unsigned char, FreeBuffer>;

} // namespace

// NOTE: halved in boxes of 2 by 2 while it is at least twice the size
// asked, then scaled the rest of the way, less than twice, bilinearly: every
// pixel counts, as with a proper filter, at a few milliseconds where
// stb_image_resize takes longer than decoding the picture did. Pixels with
// alpha are weighed by it (premultiplied) on the way, as pixman takes them
unsigned char* scaledDown(const unsigned char* pixels, unsigned int width, unsigned int height, unsigned int toWidth,
                          unsigned int toHeight, std::size_t stride)
{
    if (stride == 0)
        stride = static_cast<std::size_t>(width) * 4;
    bool clear = false;
    for (unsigned int y = 0; y < height && !clear; ++y) {
        const unsigned char* row = pixels + stride * y;
        for (unsigned int x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 255) {
                clear = true;
                break;
            }
    }
    Buffer held;
    if (clear) {
        held.reset(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * height * 4)));
        if (!held)
            return nullptr;
        for (unsigned int y = 0; y < height; ++y) {
            const unsigned char* row = pixels + stride * y;
            unsigned char* out = held.get() + static_cast<std::size_t>(width) * 4 * y;
            for (unsigned int x = 0; x < width * 4; x += 4) {
                const unsigned int alpha = row[x + 3];
                for (int k = 0; k < 3; ++k)
                    out[x + k] = static_cast<unsigned char>((row[x + k] * alpha + 127) / 255);
                out[x + 3] = static_cast<unsigned char>(alpha);
            }
        }
        pixels = held.get();
        stride = static_cast<std::size_t>(width) * 4;
    }
    while (width / 2 >= toWidth && height / 2 >= toHeight && width / 2 > 0 && height / 2 > 0) {
        Buffer half(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width / 2) * (height / 2) * 4)));
        // An odd last row or column is left out: half a pixel at the edge
        if (!half || !scaleStep(pixels, width / 2 * 2, height / 2 * 2, stride, half.get(), width / 2, height / 2))
            return nullptr;
        width /= 2;
        height /= 2;
        held = std::move(half);
        pixels = held.get();
        stride = static_cast<std::size_t>(width) * 4;
    }
    Buffer out(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(toWidth) * toHeight * 4)));
    if (!out || !scaleStep(pixels, width, height, stride, out.get(), toWidth, toHeight))
        return nullptr;
    if (clear) {
        unsigned char* made = out.get();
        for (std::size_t i = 0; i < static_cast<std::size_t>(toWidth) * toHeight * 4; i += 4) {
            const unsigned int alpha = made[i + 3];
            for (int k = 0; k < 3; ++k)
                made[i + k] = alpha ? static_cast<unsigned char>(std::min(255u, (made[i + k] * 255 + alpha / 2) / alpha)) : 0;
        }
    }
    return out.release();
}
