#pragma once
// Texts laid out on the 1920 by 1080 canvas: lines broken at "\n", each
// shaped by HarfBuzz (joined Arabic, conjuncts of Devanagari, right-to-left
// lines in the order they are read), aligned, and the block centred on its
// position. Everything here is in canvas pixels, whatever the window's size.
//
// NOTE: the size of a text is the height of one of its lines: the distance
// from one baseline to the next, which is the font's own line spacing
// (ascender + descender + line gap) scaled to `size` canvas pixels. A block
// of n lines is n * size tall; each line's ascender sits half its line gap
// below the top of its line. So the letters of one font stand a little
// smaller than `size` (DejaVu Sans's capitals are 0.63 of it), and two
// fonts of one size take the same room on the canvas.

#include "text/font.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/System/Vector2.hpp>

#include <memory>
#include <string>
#include <vector>

enum class TextAlign { Left, Center, Right }; // how the lines of a block line up with one another

// How a text is set: everything an intro's entry says about it but the words
struct TextStyle {
    float size = 64.f;                       // height of a line, canvas pixels (see above)
    sf::Color colour = sf::Color::White;     // of the letters, with its opacity
    sf::Color outlineColour = sf::Color::Black;
    float outlineThickness = 0.f;            // canvas pixels around each letter, drawn under it; 0 for none
    sf::Vector2f position{960.f, 540.f};     // the centre of the block on the canvas
    TextAlign align = TextAlign::Center;
};

// One glyph where it stands
struct PlacedGlyph {
    unsigned int glyph = 0;      // the font's glyph number; 0 is its stand-in for a missing character
    unsigned int cluster = 0;    // byte offset, in the whole text, of the first character it draws
    sf::Vector2f pen;            // its origin on the canvas: on the baseline, where the glyph's own drawing begins
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs; // left to right as they are seen, whatever the direction they are read in
    float left = 0.f;                // the line's start on the canvas
    float width = 0.f;               // its advance: the sum of its glyphs' advances
    float baseline = 0.f;            // on the canvas
    bool rightToLeft = false;        // its first strong character is read right to left
};

// A text laid out: what drawing it and measuring it need
struct TextBlock {
    std::shared_ptr<const Font> font;
    TextStyle style;
    std::vector<TextLine> lines; // one per line of the text, the empty ones too
    sf::FloatRect box;           // the lines' room: as wide as the widest line's advance, lines * size tall, centred on the position
};

namespace Text {

// Lays out a text (UTF-8) in a font; `language` ("ar", "de-AT") tells the
// shaper which of a script's forms to use, and may be empty. No font: no lines
TextBlock layout(std::shared_ptr<const Font> font, const std::string& text, const TextStyle& style,
                 const std::string& language = "");
// Where the block's ink falls on the canvas: every glyph's outline, and its
// outline thickness around them; empty (width 0) for a text of no visible glyph
sf::FloatRect inkBounds(const TextBlock& block);

} // namespace Text
