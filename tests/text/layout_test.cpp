// Laying texts out: lines where their alignment puts them, the block
// centred on its position, sizes that are a line's height in any font, and
// shaping that joins, orders and combines letters as their scripts want

#include "text/coverage.h"
#include "text/layout.h"
#include "text/text_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class Layout : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fonts::reset();
        sans = shippedFont();
        ASSERT_TRUE(sans) << "the program's own font beside the tests";
    }
    void TearDown() override { Fonts::reset(); }

    TextBlock lay(const std::string& text, TextStyle style = TextStyle(), std::shared_ptr<const Font> font = nullptr)
    {
        return Text::layout(font ? font : sans, text, style);
    }
    float width(const std::string& text, std::shared_ptr<const Font> font = nullptr)
    {
        const TextBlock block = lay(text, TextStyle(), font);
        return block.lines.empty() ? 0.f : block.lines[0].width;
    }

    // The glyphs of a one-line text, and the one drawn for the character at a byte
    static const PlacedGlyph* glyphAt(const TextBlock& block, unsigned int byte)
    {
        for (const PlacedGlyph& glyph : block.lines[0].glyphs)
            if (glyph.cluster == byte)
                return &glyph;
        return nullptr;
    }

    std::shared_ptr<const Font> sans;
};

TEST_F(Layout, LinesLineUpAsTheirAlignmentSaysInABlockCentredOnItsPosition)
{
    const std::string text = "Orvalen Studios\npresents\nA Game";
    for (const TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        TextStyle style;
        style.align = align;
        style.position = sf::Vector2f(700.f, 300.f);
        style.size = 50.f;
        const TextBlock block = lay(text, style);
        SCOPED_TRACE(align == TextAlign::Left ? "left" : align == TextAlign::Center ? "center" : "right");
        ASSERT_EQ(block.lines.size(), 3u);
        // The block: the widest line wide, three lines tall, centred
        const float widest = std::max({block.lines[0].width, block.lines[1].width, block.lines[2].width});
        EXPECT_FLOAT_EQ(block.box.width, widest);
        EXPECT_FLOAT_EQ(block.box.height, 150.f);
        EXPECT_NEAR(block.box.left + block.box.width / 2.f, 700.f, 1e-3);
        EXPECT_NEAR(block.box.top + block.box.height / 2.f, 300.f, 1e-3);
        for (std::size_t i = 0; i < 3; ++i) {
            const TextLine& line = block.lines[i];
            const float right = line.left + line.width;
            switch (align) {
            case TextAlign::Left: EXPECT_NEAR(line.left, block.box.left, 1e-3) << i; break;
            case TextAlign::Center: EXPECT_NEAR(line.left + line.width / 2.f, 700.f, 1e-3) << i; break;
            case TextAlign::Right: EXPECT_NEAR(right, block.box.left + block.box.width, 1e-3) << i; break;
            }
            EXPECT_GE(line.left, block.box.left - 1e-3);
            EXPECT_LE(right, block.box.left + block.box.width + 1e-3);
            // One line's height apart, each inside its own line's room
            EXPECT_NEAR(line.baseline - block.box.top - 50.f * static_cast<float>(i),
                        block.lines[0].baseline - block.box.top, 1e-3);
            EXPECT_GT(line.baseline, block.box.top + 50.f * static_cast<float>(i));
            EXPECT_LT(line.baseline, block.box.top + 50.f * static_cast<float>(i + 1));
            // Glyphs left to right from the line's start, on its baseline
            ASSERT_FALSE(line.glyphs.empty());
            EXPECT_NEAR(line.glyphs.front().pen.x, line.left, 1e-3);
            for (std::size_t g = 1; g < line.glyphs.size(); ++g) {
                EXPECT_GT(line.glyphs[g].pen.x, line.glyphs[g - 1].pen.x);
                EXPECT_FLOAT_EQ(line.glyphs[g].pen.y, line.baseline);
            }
        }
        // The widest line is the first, and fills the block in every alignment
        EXPECT_NEAR(block.lines[0].left, block.box.left, 1e-3);
        EXPECT_LT(block.lines[2].width, block.lines[0].width);
    }
}

TEST_F(Layout, TheSizeIsTheHeightOfALineInEveryFont)
{
    // The font's line spacing is the size: its ascender, descender and gap
    const float k = 64.f / static_cast<float>(sans->lineSpacing());
    const TextBlock block = lay("Hg\nHg");
    EXPECT_FLOAT_EQ(block.box.height, 128.f);
    const float gap = static_cast<float>(sans->lineSpacing() - sans->ascender() - sans->descender()) * k;
    EXPECT_NEAR(block.lines[0].baseline, block.box.top + gap / 2.f + static_cast<float>(sans->ascender()) * k, 1e-3);
    // The ink of "Hg" reaches from about the ascender to about the descender:
    // inside the line, and most of it
    const sf::FloatRect ink = Text::inkBounds(lay("Hg"));
    const TextBlock one = lay("Hg");
    EXPECT_GE(ink.top, one.box.top);
    EXPECT_LE(ink.top + ink.height, one.box.top + one.box.height);
    EXPECT_GT(ink.height, 0.7f * 64.f);

    // Twice the size: twice the width, the same shape
    TextStyle large;
    large.size = 128.f;
    EXPECT_NEAR(lay("Orvalen presents", large).lines[0].width, 2.f * width("Orvalen presents"), 0.01f);
    // Two fonts of one size take the same height and different widths
    const std::shared_ptr<const Font> serif = systemFont(serifFontPath());
    if (!serif)
        GTEST_SKIP() << "DejaVuSerif.ttf is not on this machine (fonts-dejavu-core)";
    const TextBlock inSerif = lay("Orvalen presents\nA Game", TextStyle(), serif);
    const TextBlock inSans = lay("Orvalen presents\nA Game");
    EXPECT_FLOAT_EQ(inSerif.box.height, inSans.box.height);
    EXPECT_GT(std::abs(inSerif.box.width - inSans.box.width), 0.01f * inSans.box.width)
        << "the serif face sets the same words " << inSerif.box.width << " wide, the sans " << inSans.box.width;
}

TEST_F(Layout, ALongerTranslationMeasuresWider)
{
    const std::pair<const char*, const char*> translations[] = {
        {"presents", "präsentiert"},
        {"A game by Orvalen", "Ein Spiel von Orvalen"},
        {"Press Esc to skip", "Drücken Sie Esc zum Überspringen"},
    };
    for (const auto& [shorter, longer] : translations)
        EXPECT_GT(width(longer), width(shorter) + 10.f) << shorter << " / " << longer;
    // The measure is the one drawn: the box of a block is its widest line
    EXPECT_FLOAT_EQ(lay("presents\npräsentiert").box.width, width("präsentiert"));
}

TEST_F(Layout, ArabicJoinsItsLettersAndReadsFromTheRight)
{
    // "مرحبا" (hello): five letters, the first on the right
    const std::string word = "\u0645\u0631\u062D\u0628\u0627";
    const TextBlock block = lay(word);
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_TRUE(block.lines[0].rightToLeft);
    // Joined letters are narrower than the same letters each drawn alone
    float apart = 0.f;
    for (std::size_t at = 0; at < word.size(); at += 2)
        apart += width(word.substr(at, 2));
    EXPECT_LT(block.lines[0].width, apart - 5.f);
    // The first letter is the rightmost glyph, the last the leftmost
    const PlacedGlyph* first = glyphAt(block, 0);
    const PlacedGlyph* last = glyphAt(block, 8);
    ASSERT_TRUE(first && last);
    for (const PlacedGlyph& glyph : block.lines[0].glyphs) {
        EXPECT_LE(glyph.pen.x, first->pen.x);
        EXPECT_GE(glyph.pen.x, last->pen.x);
    }
    // Joining gives other glyphs than the letters alone: the first letter
    // takes its initial form
    const TextBlock alone = lay(word.substr(0, 2));
    EXPECT_NE(first->glyph, alone.lines[0].glyphs[0].glyph);
}

TEST_F(Layout, HebrewReadsFromTheRightAndItsNumbersFromTheLeft)
{
    // "שלום 2024": the word on the right, read leftwards; the year on its
    // left, its digits read rightwards
    const TextBlock block = lay("\u05E9\u05DC\u05D5\u05DD 2024");
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_TRUE(block.lines[0].rightToLeft);
    std::vector<unsigned int> clusters;
    for (const PlacedGlyph& glyph : block.lines[0].glyphs)
        clusters.push_back(glyph.cluster);
    // Left to right as seen: 2, 0, 2, 4, the space, then the letters from last to first
    const std::vector<unsigned int> seen = {9, 10, 11, 12, 8, 6, 4, 2, 0};
    EXPECT_EQ(clusters, seen);

    // A Latin title stays as it is: left to right, clusters rising
    const TextBlock latin = lay("Orvalen 2024");
    EXPECT_FALSE(latin.lines[0].rightToLeft);
    for (std::size_t g = 1; g < latin.lines[0].glyphs.size(); ++g)
        EXPECT_GT(latin.lines[0].glyphs[g].cluster, latin.lines[0].glyphs[g - 1].cluster);
    // A Latin title with a Hebrew word in it keeps its words in reading order
    const TextBlock mixed = lay("by \u05D0\u05D1 today");
    std::vector<unsigned int> mixedClusters;
    for (const PlacedGlyph& glyph : mixed.lines[0].glyphs)
        mixedClusters.push_back(glyph.cluster);
    const std::vector<unsigned int> mixedSeen = {0, 1, 2, 5, 3, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(mixedClusters, mixedSeen);
}

TEST_F(Layout, DevanagariConjunctsShapeIntoFewerGlyphsThanCharacters)
{
    const std::shared_ptr<const Font> devanagari = systemFont(devanagariFontPath());
    if (!devanagari)
        GTEST_SKIP() << "Lohit-Devanagari.ttf is not on this machine (fonts-lohit-deva)";
    struct Case {
        const char* text;
        std::size_t characters;
    };
    // क्ष (ka, virama, ssa), त्र (ta, virama, ra), श्री (sha, virama, ra, ii)
    const Case cases[] = {{"\u0915\u094D\u0937", 3}, {"\u0924\u094D\u0930", 3}, {"\u0936\u094D\u0930\u0940", 4}};
    for (const Case& c : cases) {
        const TextBlock block = lay(c.text, TextStyle(), devanagari);
        ASSERT_EQ(block.lines.size(), 1u);
        EXPECT_LT(block.lines[0].glyphs.size(), c.characters) << c.text;
        for (const PlacedGlyph& glyph : block.lines[0].glyphs)
            EXPECT_NE(glyph.glyph, 0u) << c.text << ": every glyph is the font's own";
    }
}

TEST_F(Layout, WhatNeedsNoGlyphIsNeverDrawnAsABox)
{
    // What coverage passes over must not come out as the font's stand-in
    const char* const texts[] = {"Orvalen\tpresents", "a\rb", "a\r\nb", "a\u200Db", "\u202Bab\u202C", "a\uFE0Fb",
                                 "\uFEFFtitle"};
    for (const char* text : texts) {
        EXPECT_TRUE(Text::missingCharacters(*sans, text).empty()) << text;
        for (const TextLine& line : lay(text).lines)
            for (const PlacedGlyph& glyph : line.glyphs)
                EXPECT_NE(glyph.glyph, 0u) << text;
    }
    // And what it names is: a character of no glyph shows the box
    const TextBlock han = lay("\u63D0");
    ASSERT_EQ(han.lines[0].glyphs.size(), 1u);
    EXPECT_EQ(han.lines[0].glyphs[0].glyph, 0u);
}

TEST_F(Layout, EmptyTextsAndMissingFontsTakeNoInk)
{
    const TextBlock empty = lay("");
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_EQ(empty.lines[0].width, 0.f);
    EXPECT_EQ(Text::inkBounds(empty).width, 0.f);
    EXPECT_EQ(Text::inkBounds(lay("   \n ")).width, 0.f);
    const TextBlock blankLines = lay("\n\nA");
    EXPECT_EQ(blankLines.lines.size(), 3u);
    EXPECT_FLOAT_EQ(blankLines.box.height, 3.f * 64.f);

    const TextBlock noFont = Text::layout(nullptr, "Orvalen", TextStyle());
    EXPECT_TRUE(noFont.lines.empty());
    TextStyle zero;
    zero.size = 0.f;
    EXPECT_TRUE(lay("Orvalen", zero).lines.empty());
    zero.size = std::nanf("");
    EXPECT_TRUE(lay("Orvalen", zero).lines.empty());

    // An outline grows the ink by its thickness on every side
    TextStyle outlined;
    outlined.outlineThickness = 6.f;
    const sf::FloatRect plain = Text::inkBounds(lay("Orvalen"));
    const sf::FloatRect grown = Text::inkBounds(lay("Orvalen", outlined));
    EXPECT_NEAR(grown.left, plain.left - 6.f, 1e-3);
    EXPECT_NEAR(grown.width, plain.width + 12.f, 1e-3);
}

} // namespace
