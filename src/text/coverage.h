#pragma once
// Which characters of a text a font cannot draw, so that the check can name
// them before a viewer sees a stand-in box

#include "text/font.h"

#include <string>
#include <vector>

namespace Text {

// Each character of the text (UTF-8) that the font has no glyph for, once, in
// the order they first appear; line breaks, joiners, direction marks and
// variation selectors need none and are never named
std::vector<char32_t> missingCharacters(const Font& font, const std::string& text);
std::string characterName(char32_t c); // "U+4E2D"
std::string utf8(char32_t c);          // The character written in UTF-8; U+FFFD's for a code that is no character

} // namespace Text
