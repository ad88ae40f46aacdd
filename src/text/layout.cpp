#include "text/layout.h"

#include "text/font_faces.h"
#include "text/unicode.h"

#include <algorithm>
#include <cmath>

namespace Text {

namespace {

// How a character orders the glyphs around it: a simple reading of the
// Unicode bidirectional algorithm for one line of one paragraph, without
// explicit embeddings, which is what a title or a caption has
enum class Strength {
    Left,    // a letter of a left-to-right script
    Right,   // a letter of Arabic, Hebrew and the other right-to-left scripts
    Number,  // a digit: digits are read left to right in any line
    Neutral, // spaces, punctuation, signs: they take the direction around them
};

struct Run {
    std::size_t first = 0, end = 0; // characters of the line
    int level = 0;                  // odd: right to left
    hb_script_t script = HB_SCRIPT_INVALID;
};

bool isNeutralScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN ||
           script == HB_SCRIPT_INVALID;
}

bool isMark(hb_unicode_general_category_t category)
{
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// The line's runs in the order they are seen, left to right
std::vector<Run> visualRuns(const std::vector<Character>& line, bool& rightToLeft)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const std::size_t n = line.size();
    std::vector<Strength> strength(n, Strength::Neutral);
    std::vector<hb_script_t> script(n, HB_SCRIPT_COMMON);
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = line[i].code;
        const hb_unicode_general_category_t category = hb_unicode_general_category(unicode, c);
        script[i] = hb_unicode_script(unicode, c);
        if (isMark(category) && i > 0) {
            // A mark goes with the letter it sits on
            strength[i] = strength[i - 1];
            script[i] = script[i - 1];
        } else if (category == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER) {
            strength[i] = Strength::Number;
        } else if (!isNeutralScript(script[i])) {
            strength[i] = hb_script_get_horizontal_direction(script[i]) == HB_DIRECTION_RTL ? Strength::Right
                                                                                            : Strength::Left;
        }
    }
    // Characters of no script of their own take the one before them, or at
    // the start the first one after
    hb_script_t last = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < n; ++i) {
        if (isNeutralScript(script[i]))
            script[i] = last;
        else
            last = script[i];
    }
    last = HB_SCRIPT_COMMON;
    for (std::size_t i = n; i-- > 0;) {
        if (!isNeutralScript(script[i]))
            last = script[i];
        else if (isNeutralScript(last) == false)
            script[i] = last;
    }

    rightToLeft = false;
    for (const Strength s : strength)
        if (s == Strength::Left || s == Strength::Right) {
            rightToLeft = s == Strength::Right;
            break;
        }
    const int base = rightToLeft ? 1 : 0;
    const int leftLevel = rightToLeft ? 2 : 0;
    // Each strong character's direction (0 left to right, 1 right to left);
    // a number counts as left to right after a left-to-right letter, else as
    // right to left, for the neutrals around it
    std::vector<int> direction(n, -1);
    int lastStrong = base;
    for (std::size_t i = 0; i < n; ++i) {
        if (strength[i] == Strength::Left)
            direction[i] = lastStrong = 0;
        else if (strength[i] == Strength::Right)
            direction[i] = lastStrong = 1;
        else if (strength[i] == Strength::Number)
            direction[i] = lastStrong == 0 ? 0 : 1;
    }
    // The direction of the first strong character from each one on
    std::vector<int> ahead(n + 1, base);
    for (std::size_t i = n; i-- > 0;)
        ahead[i] = direction[i] >= 0 ? direction[i] : ahead[i + 1];
    std::vector<int> level(n, base);
    int before = base; // the direction of the last strong character, the line's own at its start
    for (std::size_t i = 0; i < n; ++i) {
        if (strength[i] == Strength::Neutral) {
            const int after = ahead[i + 1];
            level[i] = (before == after ? after : base) == 1 ? 1 : leftLevel;
            continue;
        }
        before = direction[i];
        if (strength[i] == Strength::Number)
            // Digits are laid left to right, above the letters around them
            level[i] = direction[i] == 0 ? leftLevel : 2;
        else
            level[i] = direction[i] == 1 ? 1 : leftLevel;
    }

    std::vector<Run> runs;
    for (std::size_t i = 0; i < n; ++i) {
        if (runs.empty() || runs.back().level != level[i] || runs.back().script != script[i])
            runs.push_back(Run{i, i, level[i], script[i]});
        runs.back().end = i + 1;
    }
    // From the highest level down to 1, each stretch of runs at that level or
    // above turns round
    int highest = 0;
    for (const Run& run : runs)
        highest = std::max(highest, run.level);
    for (int at = highest; at >= 1; --at) {
        std::size_t i = 0;
        while (i < runs.size()) {
            if (runs[i].level < at) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= at)
                ++j;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    return runs;
}

// Shapes one line into `line`; pens from x 0 on the baseline y 0, in font units
void shapeLine(const Font::Faces& faces, const std::string& text, std::size_t begin, std::size_t end,
               hb_language_t language, TextLine& line)
{
    std::string bytes = text.substr(begin, end - begin);
    // A tab or a stray carriage return is a space: fonts draw them as a box
    for (char& c : bytes)
        if (c == '\t' || c == '\r')
            c = ' ';
    const std::vector<Character> characters = decodeUtf8(bytes);
    const std::vector<Run> runs = visualRuns(characters, line.rightToLeft);
    hb_buffer_t* buffer = hb_buffer_create();
    float x = 0.f;
    for (const Run& run : runs) {
        hb_buffer_clear_contents(buffer);
        const std::uint32_t from = characters[run.first].offset;
        const std::uint32_t to = run.end < characters.size() ? characters[run.end].offset
                                                             : static_cast<std::uint32_t>(bytes.size());
        // The whole line goes in as context, so letters join across runs
        hb_buffer_add_utf8(buffer, bytes.data(), static_cast<int>(bytes.size()), from, static_cast<int>(to - from));
        hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (!isNeutralScript(run.script))
            hb_buffer_set_script(buffer, run.script);
        if (language)
            hb_buffer_set_language(buffer, language);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(faces.shaper, buffer, nullptr, 0);
        unsigned int count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned int g = 0; g < count; ++g) {
            PlacedGlyph placed;
            placed.glyph = infos[g].codepoint;
            placed.cluster = static_cast<unsigned int>(begin) + infos[g].cluster;
            placed.pen = sf::Vector2f(x + static_cast<float>(positions[g].x_offset),
                                      -static_cast<float>(positions[g].y_offset));
            line.glyphs.push_back(placed);
            x += static_cast<float>(positions[g].x_advance);
        }
    }
    hb_buffer_destroy(buffer);
    line.width = x;
}

} // namespace

TextBlock layout(std::shared_ptr<const Font> font, const std::string& text, const TextStyle& style,
                 const std::string& language)
{
    TextBlock block;
    block.font = std::move(font);
    block.style = style;
    block.box = sf::FloatRect(style.position.x, style.position.y, 0.f, 0.f);
    if (!block.font || !std::isfinite(style.size) || style.size <= 0.f)
        return block;
    const Font::Faces& faces = block.font->faces();
    // Canvas pixels per font unit
    const float k = style.size / static_cast<float>(faces.lineSpacing);
    const hb_language_t shapingLanguage =
        language.empty() ? nullptr : hb_language_from_string(language.c_str(), static_cast<int>(language.size()));

    std::size_t begin = 0;
    for (;;) {
        std::size_t end = text.find('\n', begin);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        // A line break written as "\r\n" is one line break
        const std::size_t cut = end > begin && text[end - 1] == '\r' ? end - 1 : end;
        TextLine line;
        shapeLine(faces, text, begin, cut, shapingLanguage, line);
        line.width *= k;
        for (PlacedGlyph& glyph : line.glyphs)
            glyph.pen *= k;
        block.lines.push_back(std::move(line));
        if (last)
            break;
        begin = end + 1;
    }

    float widest = 0.f;
    for (const TextLine& line : block.lines)
        widest = std::max(widest, line.width);
    const float height = style.size * static_cast<float>(block.lines.size());
    block.box = sf::FloatRect(style.position.x - widest / 2.f, style.position.y - height / 2.f, widest, height);
    const float gap = static_cast<float>(faces.lineSpacing - faces.ascender - faces.descender) * k;
    const float ascender = static_cast<float>(faces.ascender) * k;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        TextLine& line = block.lines[i];
        switch (style.align) {
        case TextAlign::Left: line.left = block.box.left; break;
        case TextAlign::Center: line.left = style.position.x - line.width / 2.f; break;
        case TextAlign::Right: line.left = block.box.left + widest - line.width; break;
        }
        line.baseline = block.box.top + style.size * static_cast<float>(i) + gap / 2.f + ascender;
        for (PlacedGlyph& glyph : line.glyphs)
            glyph.pen += sf::Vector2f(line.left, line.baseline);
    }
    return block;
}

sf::FloatRect inkBounds(const TextBlock& block)
{
    if (!block.font)
        return sf::FloatRect(block.style.position.x, block.style.position.y, 0.f, 0.f);
    const Font::Faces& faces = block.font->faces();
    const float k = block.style.size / static_cast<float>(faces.lineSpacing);
    float left = 0.f, top = 0.f, right = 0.f, bottom = 0.f;
    bool any = false;
    for (const TextLine& line : block.lines)
        for (const PlacedGlyph& glyph : line.glyphs) {
            hb_glyph_extents_t extents;
            if (!hb_font_get_glyph_extents(faces.shaper, glyph.glyph, &extents) || extents.width == 0 ||
                extents.height == 0)
                continue;
            // HarfBuzz's y goes up, the canvas's down
            const float l = glyph.pen.x + static_cast<float>(extents.x_bearing) * k;
            const float t = glyph.pen.y - static_cast<float>(extents.y_bearing) * k;
            const float r = l + static_cast<float>(extents.width) * k;
            const float b = t - static_cast<float>(extents.height) * k;
            if (!any) {
                left = l, top = t, right = r, bottom = b;
                any = true;
            } else {
                left = std::min(left, l), top = std::min(top, t);
                right = std::max(right, r), bottom = std::max(bottom, b);
            }
        }
    if (!any)
        return sf::FloatRect(block.style.position.x, block.style.position.y, 0.f, 0.f);
    const float grow = std::max(0.f, block.style.outlineThickness);
    return sf::FloatRect(left - grow, top - grow, right - left + 2.f * grow, bottom - top + 2.f * grow);
}

} // namespace Text
