// Colours as the intro's files write them: both forms read, every other
// text refused rather than read as some colour

#include "base/colour.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the text given to Colour::parse, whether it must be read, and the colour
// it must give; colour is compared only when read is true, so refused rows leave it default.
struct ColourCase {
    const char* text;
    bool read;
    sf::Color colour;
};

TEST(Colour, ReadsBothFormsAndRefusesAnythingElse)
{
    const ColourCase cases[] = {
        {"#FF0000", true, sf::Color(255, 0, 0, 255)},
        {"#00ff0080", true, sf::Color(0, 255, 0, 128)},
        {"#1a2B3c", true, sf::Color(0x1a, 0x2b, 0x3c, 255)},
        {"#FFFFFF00", true, sf::Color(255, 255, 255, 0)},
        {"#000000", true, sf::Color(0, 0, 0, 255)},
        {"#abc", false, {}},
        {"FF0000", false, {}},
        {"#FF00001", false, {}},
        {"#FF0000FF0", false, {}},
        {"#GG0000", false, {}},
        {"#12345 ", false, {}},
        {"# 12345", false, {}},
        {"#-12345", false, {}},
        {"", false, {}},
        {"#", false, {}},
        {"red", false, {}},
    };
    for (const ColourCase& c : cases) {
        const std::optional<sf::Color> colour = Colour::parse(c.text);
        EXPECT_EQ(colour.has_value(), c.read) << '"' << c.text << '"';
        // Both flags guard the comparison, so a text wrongly refused or wrongly read fails only
        // the has_value check above, and an empty result is never dereferenced.
        if (colour && c.read)
            EXPECT_EQ(*colour, c.colour) << '"' << c.text << '"';
    }
}

} // namespace
