/*
 * Finds the characters of a UTF-8 text that a font cannot draw, and turns single code points into
 * a printable "U+" name or their UTF-8 bytes for messages about them.
 */
#include "text/coverage.h"

#include "text/unicode.h"

#include <algorithm>
#include <cstdio>

namespace Text {

std::vector<char32_t> missingCharacters(const Font& font, const std::string& text)
{
    std::vector<char32_t> missing;
    // Invisible characters are skipped even when the font lacks them.
    for (const Character& character : decodeUtf8(text)) {
        if (isInvisible(character.code) || font.hasGlyph(character.code))
            continue;
        // A linear search keeps each code once, at its first position, so "aba" with a and b
        // missing gives a then b.
        if (std::find(missing.begin(), missing.end(), character.code) == missing.end())
            missing.push_back(character.code);
    }
    return missing;
}

std::string characterName(char32_t c)
{
    char name[16];
    // At least four hex digits: 0x4E2D gives "U+4E2D", 0x1F600 gives "U+1F600" and 0x41 gives
    // "U+0041".
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned int>(c));
    return name;
}

std::string utf8(char32_t c)
{
    // Surrogates and codes past U+10FFFF are not characters, so U+FFFD is encoded in their place.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Four bytes: U+1F600 becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace Text
