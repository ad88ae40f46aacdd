#pragma once
// Pictures written by the tests, each with a well-kept library: JPEG with
// libjpeg, the EXIF that cameras write with libexif, PNG with libpng, WebP
// with libwebp, HEIC and AVIF with libheif, GIF with giflib. Every picture is
// RGBA pixels, rows from the top; each writer returns false on any failure.

#include <SFML/Graphics/Color.hpp>

#include <cstdint>
#include <string>
#include <vector>

// A picture in memory as the writers take it
struct TestPicture {
    unsigned int width = 0;
    unsigned int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4

    TestPicture() = default;
    TestPicture(unsigned int width, unsigned int height, sf::Color colour = sf::Color::Black);
    void fill(unsigned int left, unsigned int top, unsigned int width, unsigned int height, sf::Color colour);
    sf::Color at(unsigned int x, unsigned int y) const;
};

// A picture in four quarters, red, green, blue and yellow from the top left,
// left to right and down: any turn or mirror shows in its corners
TestPicture quarters(unsigned int width, unsigned int height);

// An EXIF block as a camera writes it into a JPEG's APP1 segment, "Exif\0\0"
// first, holding only the orientation (1 to 8)
std::vector<std::uint8_t> exifWithOrientation(int orientation);

// With `orientation` 0, no EXIF at all
bool writeJpeg(const std::string& path, const TestPicture& picture, int orientation = 0, bool progressive = false,
               int quality = 92);
// With `orientation` 0, no eXIf chunk; `animated` adds an acTL chunk, as an APNG has
bool writePng(const std::string& path, const TestPicture& picture, int orientation = 0, bool animated = false);
bool writeWebp(const std::string& path, const TestPicture& picture, bool lossless, int orientation = 0);
// An animated WebP: each frame shows for its milliseconds
bool writeAnimatedWebp(const std::string& path, const std::vector<TestPicture>& frames, const std::vector<int>& milliseconds);
// HEIC (`avif` false) or AVIF: libheif turns it by `orientation` (irot and
// imir); `exifOrientation` puts an EXIF block saying so too
bool writeHeif(const std::string& path, const TestPicture& picture, bool avif, int orientation = 1, int exifOrientation = 0);
// An animated GIF of opaque frames in up to 256 colours; each frame shows
// for its hundredths of a second
bool writeGif(const std::string& path, const std::vector<TestPicture>& frames, const std::vector<int>& centiseconds);

// True when the colours differ by no more than `tolerance` in each channel
bool similar(sf::Color a, sf::Color b, int tolerance);
