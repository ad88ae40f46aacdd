// Texts drawn: their colour where their letters are and nothing elsewhere,
// the outline around the letters, the opacity and the alpha of a sprite,
// and letters drawn anew, as sharp, at a larger scale

#include "text/text_picture.h"
#include "text/text_fonts.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A part of the canvas, 400 by 160 canvas pixels, drawn at a scale
class TextPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fonts::reset();
        font = shippedFont();
        ASSERT_TRUE(font);
    }
    void TearDown() override { Fonts::reset(); }

    // The picture of the canvas part, `scale` target pixels per canvas pixel,
    // over a background
    sf::Image draw(TextPicture& picture, float scale, sf::Color background = sf::Color::Black, float opacity = 1.f,
                   const sf::Transform& motion = sf::Transform::Identity)
    {
        sf::RenderTexture target;
        EXPECT_TRUE(target.create(static_cast<unsigned>(400 * scale), static_cast<unsigned>(160 * scale)));
        target.setView(sf::View(sf::FloatRect(0.f, 0.f, 400.f, 160.f)));
        target.clear(background);
        picture.draw(target, opacity, motion);
        target.display();
        return target.getTexture().copyToImage();
    }

    TextBlock block(const std::string& text, sf::Color colour, float outline = 0.f,
                    sf::Color outlineColour = sf::Color::Black)
    {
        TextStyle style;
        style.position = sf::Vector2f(200.f, 80.f);
        style.size = 80.f;
        style.colour = colour;
        style.outlineThickness = outline;
        style.outlineColour = outlineColour;
        return Text::layout(font, text, style);
    }

    // The pixels that differ from the background: how many, and their box
    static sf::IntRect touched(const sf::Image& image, sf::Color background, int* count = nullptr)
    {
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, n = 0;
        for (unsigned y = 0; y < image.getSize().y; ++y)
            for (unsigned x = 0; x < image.getSize().x; ++x)
                if (image.getPixel(x, y) != background) {
                    ++n;
                    left = std::min(left, static_cast<int>(x)), right = std::max(right, static_cast<int>(x));
                    top = std::min(top, static_cast<int>(y)), bottom = std::max(bottom, static_cast<int>(y));
                }
        if (count)
            *count = n;
        return n ? sf::IntRect(left, top, right - left + 1, bottom - top + 1) : sf::IntRect();
    }

    std::shared_ptr<const Font> font;
};

TEST_F(TextPictures, TheTextsColourIsInsideItsInkAndNothingOutside)
{
    TextPicture picture(block("HIT", sf::Color(255, 40, 0)));
    const sf::Image image = draw(picture, 1.f);
    const sf::FloatRect ink = Text::inkBounds(picture.block());
    int full = 0, outside = 0, foreign = 0;
    for (unsigned y = 0; y < 160; ++y)
        for (unsigned x = 0; x < 400; ++x) {
            const sf::Color pixel = image.getPixel(x, y);
            const bool inInk = x + 1.f >= ink.left && x <= ink.left + ink.width && y + 1.f >= ink.top &&
                               y <= ink.top + ink.height;
            if (pixel == sf::Color(255, 40, 0))
                ++full;
            if (pixel != sf::Color::Black && !inInk)
                ++outside;
            // Every pixel is the text's colour over black, in some measure
            if (pixel.b != 0 || std::abs(static_cast<int>(pixel.g) * 255 - 40 * static_cast<int>(pixel.r)) > 2 * 255)
                ++foreign;
        }
    EXPECT_GT(full, 500) << "the strokes of H, I and T are solid";
    EXPECT_EQ(outside, 0) << "pixels drawn outside the text's ink";
    EXPECT_EQ(foreign, 0) << "pixels of another colour";
    // The ink is where the layout said it would be
    const sf::IntRect drawn = touched(image, sf::Color::Black);
    EXPECT_NEAR(drawn.left, ink.left, 1.5);
    EXPECT_NEAR(drawn.left + drawn.width, ink.left + ink.width, 1.5);
    EXPECT_NEAR(drawn.top, ink.top, 1.5);
    EXPECT_NEAR(drawn.top + drawn.height, ink.top + ink.height, 1.5);
}

TEST_F(TextPictures, TheOutlineSurroundsTheLettersUnderThem)
{
    const sf::Color green(0, 255, 0);
    TextPicture picture(block("I", sf::Color::White, 4.f, green));
    const sf::Image image = draw(picture, 1.f);
    // Across the middle of the I's stem: black, the outline, the letter, the outline, black
    const sf::FloatRect ink = Text::inkBounds(picture.block());
    const auto row = static_cast<unsigned>(ink.top + ink.height / 2.f);
    std::vector<char> runs;
    std::vector<int> lengths;
    for (unsigned x = 0; x < 400; ++x) {
        const sf::Color p = image.getPixel(x, row);
        char kind = '?';
        if (p.r < 20 && p.g < 20 && p.b < 20)
            kind = 'k';
        else if (p.g > 235 && p.r < 20 && p.b < 20)
            kind = 'g';
        else if (p.r > 235 && p.g > 235 && p.b > 235)
            kind = 'w';
        if (kind == '?')
            continue; // the smoothed edge between two
        if (runs.empty() || runs.back() != kind)
            runs.push_back(kind), lengths.push_back(0);
        ++lengths.back();
    }
    ASSERT_EQ(std::string(runs.begin(), runs.end()), "kgwgk");
    EXPECT_NEAR(lengths[1], 4, 1.5) << "the outline is as thick as asked";
    EXPECT_NEAR(lengths[3], 4, 1.5);
    EXPECT_GT(lengths[2], 4) << "the stem itself stays white";
}

TEST_F(TextPictures, ALargerScaleDrawsTheLettersAnewAsSharp)
{
    TextPicture picture(block("HIT", sf::Color::White));
    const sf::Image small = draw(picture, 1.f);
    EXPECT_FLOAT_EQ(picture.scale(), 1.f);
    const sf::Image large = draw(picture, 2.f);
    EXPECT_FLOAT_EQ(picture.scale(), 2.f) << "drawn anew for the larger target";
    int smallCount = 0, largeCount = 0;
    const sf::IntRect smallBox = touched(small, sf::Color::Black, &smallCount);
    const sf::IntRect largeBox = touched(large, sf::Color::Black, &largeCount);
    EXPECT_NEAR(largeBox.width, 2 * smallBox.width, 3);
    EXPECT_NEAR(largeBox.height, 2 * smallBox.height, 3);
    EXPECT_NEAR(largeBox.left, 2 * smallBox.left, 2);
    // Solid inside, and edges still a pixel or so wide: the pixels in
    // between grow with the outline's length (twice), not its area (four
    // times) as a picture scaled up would have them
    auto count = [](const sf::Image& image, bool solid) {
        int n = 0;
        for (unsigned y = 0; y < image.getSize().y; ++y)
            for (unsigned x = 0; x < image.getSize().x; ++x) {
                const sf::Uint8 r = image.getPixel(x, y).r;
                n += solid ? r == 255 : (r > 0 && r < 255);
            }
        return n;
    };
    const int solidSmall = count(small, true), solidLarge = count(large, true);
    const int edgeSmall = count(small, false), edgeLarge = count(large, false);
    EXPECT_GT(solidLarge, 3 * solidSmall);
    EXPECT_LT(edgeLarge, 3 * edgeSmall) << "edges " << edgeSmall << " at 1x, " << edgeLarge << " at 2x";

    // Drawn straight, the raster at 2 is twice the one at 1 (each with a
    // clear pixel on either side)
    const TextRaster one = Text::rasterize(picture.block(), 1.f, 16384);
    const TextRaster two = Text::rasterize(picture.block(), 2.f, 16384);
    EXPECT_NEAR(static_cast<float>(two.width - 2), 2.f * static_cast<float>(one.width - 2), 3.f);
    EXPECT_NEAR(static_cast<float>(two.height - 2), 2.f * static_cast<float>(one.height - 2), 3.f);
    // A texture's limit lowers the scale and keeps the whole text
    const TextRaster limited = Text::rasterize(picture.block(), 8.f, 512);
    EXPECT_LE(limited.width, 512u);
    EXPECT_LT(limited.scale, 8.f);
    EXPECT_GT(limited.scale, 1.f);
}

// The ink's bounds come from the outlines; the pixels, and a thick outline's
// round joins, reach past them: the raster stays within the limit anyway
TEST_F(TextPictures, ARasterStaysWithinTheTexturesLimitWithAThickOutline)
{
    const struct {
        const char* text;
        float size;
        float outline;
        float x; // the block's centre on the canvas: where the pens' fractions fall
        float scale;
        unsigned int side;
    } cases[] = {
        {"<[\xdf\x8ctSud\xf0\x9f\x91\xa9\xa9", 96.f, 21.f, 1100.f, 3.3f, 512}, // found by the text fuzzer
        {"W\nW", 80.f, 30.f, 960.f, 8.f, 256},
        {"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", 80.f, 12.f, 960.f, 20.f, 1024},
    };
    for (const auto& c : cases) {
        TextStyle style;
        style.size = c.size;
        style.outlineThickness = c.outline;
        style.position.x = c.x;
        const TextRaster raster = Text::rasterize(Text::layout(font, c.text, style, "de-AT"), c.scale, c.side);
        ASSERT_FALSE(raster.pixels.empty()) << c.text;
        EXPECT_LE(raster.width, c.side) << c.text;
        EXPECT_LE(raster.height, c.side) << c.text;
        EXPECT_EQ(raster.pixels.size(), std::size_t(raster.width) * raster.height * 4) << c.text;
    }
}

TEST_F(TextPictures, OpacityMotionAndAlphaAreASpritesOwn)
{
    TextPicture picture(block("HIT", sf::Color(255, 255, 255)));
    const sf::Image full = draw(picture, 1.f);
    // Half the opacity: half the light over black
    const sf::Image half = draw(picture, 1.f, sf::Color::Black, 0.5f);
    sf::Uint8 brightest = 0;
    for (unsigned y = 0; y < 160; ++y)
        for (unsigned x = 0; x < 400; ++x)
            brightest = std::max(brightest, half.getPixel(x, y).r);
    EXPECT_NEAR(brightest, 127, 2);
    int none = -1;
    touched(draw(picture, 1.f, sf::Color::Black, 0.f), sf::Color::Black, &none);
    EXPECT_EQ(none, 0) << "an opacity of 0 draws nothing";

    // A motion moves the text as a sprite's transform would
    sf::Transform moved;
    moved.translate(30.f, -10.f);
    const sf::IntRect before = touched(full, sf::Color::Black);
    const sf::IntRect after = touched(draw(picture, 1.f, sf::Color::Black, 1.f, moved), sf::Color::Black);
    EXPECT_EQ(after.left, before.left + 30);
    EXPECT_EQ(after.top, before.top - 10);
    EXPECT_EQ(after.width, before.width);
    // Smoothed only where its pixels no longer fall on the target's
    ASSERT_TRUE(picture.texture());
    EXPECT_FALSE(picture.texture()->isSmooth()) << "moved by whole pixels";
    sf::Transform fraction;
    fraction.translate(0.5f, 0.f);
    draw(picture, 1.f, sf::Color::Black, 1.f, fraction);
    EXPECT_TRUE(picture.texture()->isSmooth()) << "moved by half a pixel";
    sf::Transform grown;
    grown.scale(1.1f, 1.1f, 200.f, 80.f);
    draw(picture, 1.f, sf::Color::Black, 1.f, grown);
    EXPECT_TRUE(picture.texture()->isSmooth()) << "scaled";
    draw(picture, 1.f);
    EXPECT_FALSE(picture.texture()->isSmooth()) << "still again";

    // A half-transparent text over a colour blends as a half-transparent
    // sprite of the same colour does
    TextPicture translucent(block("HIT", sf::Color(255, 0, 0, 128)));
    const sf::Image over = draw(translucent, 1.f, sf::Color(0, 0, 255));
    sf::RenderTexture reference;
    ASSERT_TRUE(reference.create(4, 4));
    reference.clear(sf::Color(0, 0, 255));
    sf::RectangleShape square(sf::Vector2f(4.f, 4.f));
    square.setFillColor(sf::Color(255, 0, 0, 128));
    reference.draw(square);
    reference.display();
    const sf::Color expected = reference.getTexture().copyToImage().getPixel(1, 1);
    int solid = 0;
    for (unsigned y = 0; y < 160; ++y)
        for (unsigned x = 0; x < 400; ++x)
            if (over.getPixel(x, y) == expected)
                ++solid;
    EXPECT_GT(solid, 500) << "the strokes are the colour a sprite gives: " << int(expected.r) << ","
                          << int(expected.g) << "," << int(expected.b);
}

} // namespace
