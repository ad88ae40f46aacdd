// Fuzzes texts: a font file, a string and a look, through opening the font,
// shaping and laying the string out, naming the characters the font lacks,
// and drawing the block into pixels, as a show's text entry goes.
//
// The input: three bytes of look, then the string up to its first NUL byte,
// then the font's part. The first byte's two low bits say where the font
// comes from: the program's own font as it is (0), that font with the font's
// part applied as patches, 4 bytes each: a 3-byte offset and a byte to write
// (1 and 3), or the font's part as the whole font file (2), so that a font
// near enough to a real one reaches deep into its tables.
//
// Checks: a font that is not opened says why, never that its file is missing;
// a block has one line for each "\n" and one more, a finite box and finite
// glyph places whose clusters fall in the string; the characters named as
// missing are characters, each once; a raster is within its bounds and holds
// exactly its pixels.

#include "fuzz_support.h"

#include "text/coverage.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/text_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The program's own font; the tests' install puts it here
const char* const shippedPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const std::vector<std::uint8_t>& shippedBytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream file(shippedPath, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Sizes and scales as authors and windows give them, and some that no one would
const float sizes[] = {64.f, 1.f, 8.f, 200.f, 0.5f, 700.f, 24.f, 96.f};
const float scales[] = {1.f, 0.25f, 0.5f, 1.5f, 2.f, 0.01f, 3.3f, 1.f};
const char* const languages[] = {"", "ar", "he", "hi", "ja", "de-AT", "zz-Qaaa", "x"};
const TextAlign aligns[] = {TextAlign::Left, TextAlign::Center, TextAlign::Right, TextAlign::Center};

bool finite(const sf::FloatRect& rect)
{
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.width) &&
           std::isfinite(rect.height) && rect.width >= 0 && rect.height >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t look = data[0], sized = data[1], language = data[2];
    const std::uint8_t* rest = data + 3;
    const std::uint8_t* end = data + size;
    const std::uint8_t* nul = std::find(rest, end, 0);
    const std::string text(rest, nul);
    // Long strings take long to draw and find nothing short ones do not
    if (text.size() > 512)
        return 0;
    const std::uint8_t* part = nul == end ? end : nul + 1;

    std::vector<std::uint8_t> font;
    switch (look & 3) {
    case 0:
        font = shippedBytes();
        break;
    case 2:
        font.assign(part, end);
        break;
    default:
        font = shippedBytes();
        for (const std::uint8_t* patch = part; patch + 4 <= end && patch < part + 4 * 64; patch += 4) {
            const std::size_t offset = (std::size_t(patch[0]) | std::size_t(patch[1]) << 8 | std::size_t(patch[2]) << 16);
            if (!font.empty())
                font[offset % font.size()] = patch[3];
        }
    }

    fuzz::InWorkDir inWorkDir;
    fuzz::ErrorCapture capture;
    fuzz::writeInput("font.ttf", font.data(), font.size());
    const FontOpening opening = Fonts::open(fuzz::workDir() + "/font.ttf");
    if (!opening.font) {
        FUZZ_CHECK(opening.trouble != FontTrouble::Missing && opening.trouble != FontTrouble::NotAFile &&
                       opening.trouble != FontTrouble::Unreadable,
                   "a font file that is there is said to be missing or unreadable", capture.lines());
        FUZZ_CHECK(opening.trouble != FontTrouble::Empty || font.empty(), "a font with bytes is said to be empty",
                   capture.lines());
        return 0;
    }
    const Font& opened = *opening.font;
    FUZZ_CHECK(opened.unitsPerEm() > 0 && opened.lineSpacing() > 0 && opened.ascender() >= 0 && opened.descender() >= 0,
               "a font opened with metrics no layout can use", capture.lines());

    TextStyle style;
    style.size = sizes[sized & 7];
    style.align = aligns[(look >> 2) & 3];
    style.outlineThickness = (look & 16) ? static_cast<float>(sized >> 3) : 0.f;
    style.position = {static_cast<float>(language >> 3) * 100.f - 600.f, 540.f};
    const TextBlock block = Text::layout(opening.font, text, style, languages[language & 7]);

    const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    FUZZ_CHECK(block.lines.size() == breaks + 1, "the block's lines are not the text's", capture.lines());
    FUZZ_CHECK(finite(block.box), "the block's box is not finite", capture.lines());
    for (const TextLine& line : block.lines) {
        FUZZ_CHECK(std::isfinite(line.left) && std::isfinite(line.width) && std::isfinite(line.baseline),
                   "a line is placed nowhere", capture.lines());
        for (const PlacedGlyph& glyph : line.glyphs) {
            FUZZ_CHECK(std::isfinite(glyph.pen.x) && std::isfinite(glyph.pen.y), "a glyph is placed nowhere",
                       capture.lines());
            FUZZ_CHECK(glyph.cluster < std::max<std::size_t>(text.size(), 1), "a glyph's cluster is past the text",
                       capture.lines());
        }
    }
    FUZZ_CHECK(finite(Text::inkBounds(block)), "the ink's bounds are not finite", capture.lines());

    const std::vector<char32_t> missing = Text::missingCharacters(opened, text);
    FUZZ_CHECK(std::set<char32_t>(missing.begin(), missing.end()).size() == missing.size(),
               "a missing character is named twice", capture.lines());
    for (const char32_t c : missing)
        FUZZ_CHECK(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) && c != '\n', "a missing character is no character",
                   capture.lines());

    const unsigned int largestSide = (look & 32) ? 16384 : 512;
    const TextRaster raster = Text::rasterize(block, scales[(look >> 5) & 7], largestSide);
    if (!raster.pixels.empty()) {
        FUZZ_CHECK(raster.width > 0 && raster.height > 0 && raster.width <= largestSide && raster.height <= largestSide,
                   "a raster of " + std::to_string(raster.width) + " by " + std::to_string(raster.height) +
                       " is larger than its bounds of " + std::to_string(largestSide) + " a side (ink " +
                       std::to_string(Text::inkBounds(block).width) + " by " + std::to_string(Text::inkBounds(block).height) +
                       " at scale " + std::to_string(raster.scale) + ")",
                   capture.lines());
        FUZZ_CHECK(std::size_t(raster.width) * raster.height <= Text::largestPixels,
                   "a raster has more pixels than any may", capture.lines());
        FUZZ_CHECK(raster.pixels.size() == std::size_t(raster.width) * raster.height * 4,
                   "a raster's pixels are not its size", capture.lines());
        FUZZ_CHECK(std::isfinite(raster.scale) && raster.scale > 0, "a raster has no scale", capture.lines());
    }
    FUZZ_CHECK(capture.lines().empty(), "laying out or drawing a text wrote a line", capture.lines());
    return 0;
}
