// Pictures as cameras and phones make them: larger than a texture may be,
// turned by their EXIF orientation, in WebP, HEIC or AVIF, or animated. Every
// picture here is written by the test itself.
#include "pictures/decode.h"
#include "pictures/limits.h"
#include "support/picture_writers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

const unsigned int anySize = 16384;

sf::Color pixelOf(const DecodedImage& decoded, unsigned int x, unsigned int y)
{
    const std::uint8_t* pixel = decoded.pixels.get() + (static_cast<std::size_t>(y) * decoded.width + x) * 4;
    return sf::Color(pixel[0], pixel[1], pixel[2], pixel[3]);
}

std::string named(sf::Color colour)
{
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " + std::to_string(colour.b) + ", " +
           std::to_string(colour.a) + ")";
}

// The colour at the middle of each quarter of a decoded picture, from the
// top left, left to right and down, against those expected
::testing::AssertionResult quartersAre(const DecodedImage& decoded, const sf::Color (&expected)[4], int tolerance)
{
    if (!decoded.pixels)
        return ::testing::AssertionFailure() << "no pixels: " << decoded.refusal;
    const unsigned int xs[] = {decoded.width / 4, decoded.width * 3 / 4};
    const unsigned int ys[] = {decoded.height / 4, decoded.height * 3 / 4};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const sf::Color seen = pixelOf(decoded, xs[quarter % 2], ys[quarter / 2]);
        if (!similar(seen, expected[quarter], tolerance))
            return ::testing::AssertionFailure() << "quarter " << quarter << " is " << named(seen) << ", not "
                                                 << named(expected[quarter]);
    }
    return ::testing::AssertionSuccess();
}

const sf::Color red = sf::Color::Red, green = sf::Color::Green, blue = sf::Color::Blue, yellow = sf::Color::Yellow;

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What each picture's header says, and what the plan makes of it, decided
// before any decoding
TEST(PicturePlan, ScalesPhotosDownToCoverTheCanvasAndRefusesWhatCannotBe)
{
    const auto photo = [](PictureFormat format, unsigned int width, unsigned int height, bool scales) {
        ImageSize size{true, width, height, format};
        size.scalesAsItDecodes = scales;
        return size;
    };
    const struct {
        const char* name;
        ImageSize size;
        unsigned int largest;
        unsigned int width, height; // the texture's; 0 when refused
        const char* refusal;        // the start of why, when refused
    } cases[] = {
        {"within the limit: whole", photo(PictureFormat::Png, 4096, 2048, false), 16384, 4096, 2048, ""},
        {"camera, 3:2", photo(PictureFormat::Jpeg, 6000, 4000, true), 16384, 1920, 1280, ""},
        {"phone, 4:3", photo(PictureFormat::Jpeg, 4032, 3024, true), 16384, 1920, 1440, ""},
        {"phone, upright", photo(PictureFormat::Heif, 3024, 4032, false), 16384, 1920, 2560, ""},
        {"one row over, wide", photo(PictureFormat::Png, 4097, 2048, false), 16384, 2161, 1080, ""},
        {"exactly 16:9", photo(PictureFormat::Webp, 7680, 4320, true), 16384, 1920, 1080, ""},
        {"the most declared", photo(PictureFormat::Jpeg, 16384, 16384, true), 16384, 1920, 1920, ""},
        {"a card of 2048 takes the scaled one", photo(PictureFormat::Jpeg, 6000, 4000, true), 2048, 1920, 1280, ""},
        {"baseline JPEG of 108 megapixels: at a quarter", photo(PictureFormat::Jpeg, 12000, 9000, true), 16384, 1920, 1440, ""},
        {"lossy WebP of 108 megapixels", photo(PictureFormat::Webp, 12000, 9000, true), 16384, 1920, 1440, ""},
        {"progressive JPEG of 108 megapixels", photo(PictureFormat::Jpeg, 12000, 9000, false), 16384, 0, 0,
         "its picture is 12000 by 9000 pixels, more than the 50331648 pixels a progressive JPEG may have to be scaled "
         "down as it loads; resize it, or save it as a JPEG that is not progressive"},
        {"PNG of 60 megapixels", photo(PictureFormat::Png, 10000, 6000, false), 16384, 0, 0,
         "its picture is 10000 by 6000 pixels, more than the 50331648 pixels a PNG may have"},
        {"one pixel above any camera's", photo(PictureFormat::Jpeg, 16385, 16384, true), 16384, 0, 0,
         "its picture is 16385 by 16384 pixels, more than the 268435456 pixels any picture may have (16384 by 16384); "
         "resize it"},
        {"a BMP is not scaled", photo(PictureFormat::Other, 4097, 2048, false), 16384, 0, 0,
         "its picture is 4097 by 2048 pixels, more than the 8388608 pixels a picture may have (4096 by 2048, or 3840 by "
         "2160); resize it, or save it as a JPEG"},
        {"a strip too narrow to scale", photo(PictureFormat::Jpeg, 40000, 300, true), 16384, 0, 0,
         "its picture is 40000 by 300 pixels, more than the 8388608 pixels a picture may have, even scaled down"},
        {"a side above the card's, within the pixels", photo(PictureFormat::Png, 16385, 1, false), 16384, 0, 0,
         "its picture is 16385 by 1 pixels, more than the 16384 a side that a texture may have here; resize it"},
        {"scaled to a side above the card's", photo(PictureFormat::Jpeg, 6000, 4000, true), 1024, 0, 0,
         "its picture is 6000 by 4000 pixels, scaled down as it loads to 1920 by 1280 pixels, more than the 1024 a side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadPlan plan = planLoad(c.size, c.largest);
        EXPECT_EQ(plan.refused, c.width == 0);
        EXPECT_EQ(tooLarge(c.size, c.largest), c.width == 0);
        EXPECT_EQ(plan.width, c.width);
        EXPECT_EQ(plan.height, c.height);
        EXPECT_EQ(plan.refusal.rfind(c.refusal, 0), 0u) << plan.refusal;
        // A scaled texture never falls short of the canvas on either side
        if (plan.width && plan.width != c.size.width) {
            EXPECT_GE(plan.width, 1920u);
            EXPECT_GE(plan.height, 1080u);
            EXPECT_TRUE(plan.width == 1920u || plan.height == 1080u);
        }
    }
}

// A camera's and a phone's photo, each as large as they come, load scaled
// to cover the canvas, their quarters where they were; a phone's portrait
// is turned first. The picture's own size stays with it
TEST(PhotoDecoding, CameraAndPhonePhotosLoadScaledDownToCoverTheCanvas)
{
    TempDir dir;
    const struct {
        const char* name;
        unsigned int width, height; // as stored
        int orientation;
        bool png;
        unsigned int shownWidth, shownHeight, loadedWidth, loadedHeight;
        sf::Color quarters[4];
    } cases[] = {
        {"camera.jpg", 6000, 4000, 0, false, 6000, 4000, 1920, 1280, {red, green, blue, yellow}},
        {"phone.jpg", 4032, 3024, 0, false, 4032, 3024, 1920, 1440, {red, green, blue, yellow}},
        {"portrait.jpg", 4032, 3024, 6, false, 3024, 4032, 1920, 2560, {blue, red, yellow, green}},
        {"screenshot.png", 4000, 3000, 0, true, 4000, 3000, 1920, 1440, {red, green, blue, yellow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(c.name);
        const TestPicture picture = quarters(c.width, c.height);
        ASSERT_TRUE(c.png ? writePng(path, picture) : writeJpeg(path, picture, c.orientation));
        const DecodedImage decoded = decodeImage(path, anySize);
        ASSERT_NE(decoded.pixels, nullptr) << decoded.refusal;
        EXPECT_EQ(decoded.header.width, c.shownWidth);
        EXPECT_EQ(decoded.header.height, c.shownHeight);
        EXPECT_EQ(decoded.width, c.loadedWidth);
        EXPECT_EQ(decoded.height, c.loadedHeight);
        EXPECT_TRUE(quartersAre(decoded, c.quarters, 12));
        // The filter keeps the edge between two quarters where it was, and sharp
        const unsigned int middle = decoded.width / 2, row = decoded.height / 4;
        EXPECT_TRUE(similar(pixelOf(decoded, middle - 3, row), c.quarters[0], 24)) << named(pixelOf(decoded, middle - 3, row));
        EXPECT_TRUE(similar(pixelOf(decoded, middle + 2, row), c.quarters[1], 24)) << named(pixelOf(decoded, middle + 2, row));
    }
}

// A header that says more pixels than any camera makes is refused with its
// size, the limit and the advice, before anything is decoded: a file of a
// few bytes that decoding would call damaged is refused for its size, at once
TEST(PhotoDecoding, ADeclaredSizeAboveAnyCamerasIsRefusedBeforeDecoding)
{
    TempDir dir;
    // A real JPEG, its frame header changed to claim 65000 by 65000
    ASSERT_TRUE(writeJpeg(dir.path("small.jpg"), quarters(32, 32)));
    std::string jpeg = readBytes(dir.path("small.jpg"));
    const std::size_t frame = jpeg.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    jpeg.replace(frame + 5, 4, std::string("\xfd\xe8\xfd\xe8", 4));
    const struct {
        const char* name;
        std::string bytes;
        const char* size;
    } cases[] = {
        {"claims.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x11\x70\0\x01\x11\x70\x08\x06\0\0\0\0\0\0\0", 33) +
                           std::string(64, '\x11'),
         "70000 by 70000"},
        // An animation's header: its canvas is all libwebp reads of it
        {"claims.webp", std::string("RIFF\x3a\0\0\0WEBPVP8X\x0a\0\0\0\x02\0\0\0\x1f\x4e\0\x1f\x4e\0", 30) +
                            std::string(32, '\x11'),
         "20000 by 20000"},
        {"claims.jpg", jpeg, "65000 by 65000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage decoded = decodeImage(dir.write(c.name, c.bytes), anySize);
        EXPECT_EQ(decoded.pixels, nullptr);
        EXPECT_FALSE(decoded.mediaLibraryMayTry);
        EXPECT_EQ(decoded.refusal, "its picture is " + std::string(c.size) +
                                       " pixels, more than the 268435456 pixels any picture may have (16384 by 16384); "
                                       "resize it");
        EXPECT_EQ(std::to_string(decoded.header.width) + " by " + std::to_string(decoded.header.height), c.size);
    }
}

// Each of EXIF's eight orientations, in each format that carries EXIF: the
// picture is shown as the camera said, and its size is as shown. Its four
// quarters, red, green, blue and yellow as stored, land where EXIF puts them
TEST(Orientation, EachOfTheEightTurnsThePictureAsItsCameraSaid)
{
    const struct {
        int orientation;
        sf::Color quarters[4]; // as shown, from the top left
    } turns[] = {
        {1, {red, green, blue, yellow}},  // upright
        {2, {green, red, yellow, blue}},  // mirrored left to right
        {3, {yellow, blue, green, red}},  // upside down
        {4, {blue, yellow, red, green}},  // mirrored top to bottom
        {5, {red, blue, green, yellow}},  // across the diagonal from the top left
        {6, {blue, red, yellow, green}},  // 90° clockwise
        {7, {yellow, green, blue, red}},  // across the other diagonal
        {8, {green, yellow, red, blue}},  // 90° counterclockwise
    };
    const TestPicture stored = quarters(128, 64);
    TempDir dir;
    for (const char* format : {"jpg", "png", "webp"}) {
        for (const auto& turn : turns) {
            SCOPED_TRACE(std::string(format) + ", orientation " + std::to_string(turn.orientation));
            const std::string path = dir.path("turned." + std::string(format));
            const std::string kind = format;
            ASSERT_TRUE(kind == "jpg"   ? writeJpeg(path, stored, turn.orientation)
                        : kind == "png" ? writePng(path, stored, turn.orientation)
                                        : writeWebp(path, stored, true, turn.orientation));
            const bool swaps = turn.orientation >= 5;
            const ImageSize header = readImageSize(path);
            EXPECT_EQ(header.orientation, turn.orientation);
            EXPECT_EQ(header.width, swaps ? 64u : 128u);
            EXPECT_EQ(header.height, swaps ? 128u : 64u);
            const DecodedImage decoded = decodeImage(path, anySize);
            ASSERT_NE(decoded.pixels, nullptr) << decoded.refusal;
            EXPECT_EQ(decoded.width, header.width);
            EXPECT_EQ(decoded.height, header.height);
            EXPECT_TRUE(quartersAre(decoded, turn.quarters, kind == "jpg" ? 16 : 0));
        }
    }
}

// WebP (lossy and lossless), HEIC and AVIF, each with its libraries; a HEIC
// and an AVIF turned by their own irot and imir, with an EXIF block that
// says the same, are turned once
TEST(PhotoFormats, WebpHeicAndAvifLoadWithTheirQuartersWhereTheyWere)
{
    TempDir dir;
    const TestPicture stored = quarters(128, 64);
    const sf::Color upright[4] = {red, green, blue, yellow};
    const sf::Color clockwise[4] = {blue, red, yellow, green};
    const sf::Color upsideDown[4] = {yellow, blue, green, red};
    const struct {
        const char* name;
        int orientation; // the file's own turn, for HEIC and AVIF
        const sf::Color* quarters;
        int tolerance;
    } cases[] = {
        {"lossy.webp", 1, upright, 16},
        {"lossless.webp", 1, upright, 0},
        {"photo.heic", 1, upright, 24},
        {"photo.avif", 1, upright, 24},
        {"turned.heic", 6, clockwise, 24},
        {"turned.avif", 3, upsideDown, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const std::string path = dir.path(name);
        const bool heif = name.find(".heic") != std::string::npos;
        const bool avif = name.find(".avif") != std::string::npos;
        if (heif || avif)
            ASSERT_TRUE(writeHeif(path, stored, avif, c.orientation, c.orientation == 1 ? 0 : c.orientation))
                << "libheif has no " << (avif ? "AV1" : "HEVC") << " encoder here";
        else
            ASSERT_TRUE(writeWebp(path, stored, name == "lossless.webp"));
        const bool swaps = c.orientation >= 5;
        const ImageSize header = readImageSize(path);
        EXPECT_TRUE(header.known);
        EXPECT_EQ(header.width, swaps ? 64u : 128u);
        EXPECT_EQ(header.height, swaps ? 128u : 64u);
        EXPECT_EQ(header.orientation, 1) << "the file turns itself as it decodes";
        const DecodedImage decoded = decodeImage(path, anySize);
        ASSERT_NE(decoded.pixels, nullptr) << decoded.refusal;
        EXPECT_EQ(decoded.width, header.width);
        EXPECT_EQ(decoded.height, header.height);
        const sf::Color expected[4] = {c.quarters[0], c.quarters[1], c.quarters[2], c.quarters[3]};
        EXPECT_TRUE(quartersAre(decoded, expected, c.tolerance));
    }
}

// An animated GIF and an animated WebP give every frame, each with the time
// it shows; a GIF's frame of 0 or 1 hundredth shows for a tenth, as
// browsers show it. Past the bound on frames, the rest are dropped
TEST(Animation, GifAndWebpGiveEveryFrameWithItsTime)
{
    TempDir dir;
    const std::vector<TestPicture> frames = {TestPicture(40, 30, red), TestPicture(40, 30, green),
                                             TestPicture(40, 30, blue), TestPicture(40, 30, yellow)};
    ASSERT_TRUE(writeGif(dir.path("dance.gif"), frames, {10, 0, 1, 25}));
    ASSERT_TRUE(writeAnimatedWebp(dir.path("dance.webp"), frames, {100, 200, 300, 250}));
    const struct {
        const char* name;
        std::vector<double> seconds;
    } cases[] = {
        {"dance.gif", {0.1, 0.1, 0.1, 0.25}},
        {"dance.webp", {0.1, 0.2, 0.3, 0.25}},
    };
    const sf::Color colours[] = {red, green, blue, yellow};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage decoded = decodeImage(dir.path(c.name), anySize);
        ASSERT_NE(decoded.pixels, nullptr) << decoded.refusal;
        EXPECT_EQ(decoded.width, 40u);
        EXPECT_EQ(decoded.height, 30u);
        ASSERT_NE(decoded.frames, nullptr);
        ASSERT_EQ(decoded.frames->pixels.size(), 3u);
        ASSERT_EQ(decoded.frames->seconds.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(decoded.frames->seconds[i], c.seconds[i], 1e-9) << "frame " << i;
        EXPECT_FALSE(decoded.frames->dropped);
        EXPECT_EQ(pixelOf(decoded, 20, 15), red);
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint8_t* pixel = decoded.frames->pixels[i].get() + (15 * 40 + 20) * 4;
            EXPECT_EQ(sf::Color(pixel[0], pixel[1], pixel[2], pixel[3]), colours[i + 1]) << "frame " << i + 1;
        }
        // Two frames kept at most: the rest are dropped, and it says so
        const unsigned int mostFrames = pictureLimits.mostFrames;
        pictureLimits.mostFrames = 2;
        const DecodedImage cut = decodeImage(dir.path(c.name), anySize);
        pictureLimits.mostFrames = mostFrames;
        ASSERT_NE(cut.frames, nullptr);
        EXPECT_EQ(cut.frames->pixels.size(), 1u);
        EXPECT_EQ(cut.frames->seconds.size(), 2u);
        EXPECT_TRUE(cut.frames->dropped);
    }
    // A GIF of one frame is a still picture, as before
    ASSERT_TRUE(writeGif(dir.path("still.gif"), {frames[2]}, {0}));
    const DecodedImage still = decodeImage(dir.path("still.gif"), anySize);
    ASSERT_NE(still.pixels, nullptr);
    EXPECT_EQ(still.frames, nullptr);
    EXPECT_EQ(pixelOf(still, 0, 0), blue);
}

} // namespace
