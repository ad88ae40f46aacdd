#pragma once
// Reading the intro's UTF-8 texts character by character

#include <cstdint>
#include <string>
#include <vector>

namespace Text {

struct Character {
    char32_t code;        // the character; U+FFFD for a byte that begins no valid sequence
    std::uint32_t offset; // where its bytes begin in the text
};

std::vector<Character> decodeUtf8(const std::string& text); // Every character in order; a broken sequence is one U+FFFD per byte
bool isInvisible(char32_t c); // A character no font needs a glyph for: a line break, a tab (drawn as a space), a joiner, a direction mark, a variation selector

} // namespace Text
