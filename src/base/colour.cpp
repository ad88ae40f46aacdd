/*
 * Turns the colour notation of the intro's files into an SFML colour: each pair of hexadecimal
 * digits after the '#' becomes one channel, and alpha stays fully opaque unless a fourth pair
 * gives it.
 */
#include "base/colour.h"

namespace Colour {

namespace {

// The value of one hexadecimal digit; -1 for any other byte
int digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<sf::Color> parse(const std::string& text)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return std::nullopt;
    sf::Uint8 parts[4] = {0, 0, 0, 255};
    // Pairs start at 1, 3, 5 and, in the long form, 7: "#FF8000" gives 255, 128, 0 with alpha 255.
    for (std::size_t i = 0; 1 + 2 * i < text.size(); ++i) {
        const int high = digit(text[1 + 2 * i]), low = digit(text[2 + 2 * i]);
        if (high < 0 || low < 0)
            return std::nullopt;
        parts[i] = static_cast<sf::Uint8>(high * 16 + low);
    }
    return sf::Color(parts[0], parts[1], parts[2], parts[3]);
}

} // namespace Colour
