#pragma once
// Fonts: a TrueType or OpenType file read once and shared by every text that
// uses it, and the font the program ships for texts that name none.
// A font lives while a text holds it (std::shared_ptr); the store only
// remembers it, so a file changed on disk is read again by the next load.
// NOTE: the main thread's only: FreeType's library is not shared between threads.

#include "base/messages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Font {
public:
    struct Faces; // FreeType's face and HarfBuzz's font of the file (text/font_faces.h)

    explicit Font(std::unique_ptr<Faces> faces);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& file() const;   // The file it was read from, as it was named
    bool hasGlyph(char32_t c) const;   // The font draws this character itself (no stand-in box)
    int unitsPerEm() const;            // The design grid every metric below is in
    int lineSpacing() const;           // From one baseline to the next: ascender + descender + line gap
    int ascender() const;              // Above the baseline, positive
    int descender() const;             // Below the baseline, positive
    const Faces& faces() const;        // For the text room's shaping and drawing

private:
    std::unique_ptr<Faces> handles;
};

// What opening a font's file gave: the font, or why not
struct FontOpening {
    std::shared_ptr<const Font> font; // null when it could not be opened
    FontTrouble trouble = FontTrouble::Missing; // why, when null
    std::string libraryText;          // the font library's own words, for FontTrouble::NotAFont
};

namespace Fonts {

constexpr std::uintmax_t largestFile = 128 * 1024 * 1024; // bytes: the largest font files (CJK collections) are a fifth of it
extern const char* const shippedName;                       // "DejaVuSans.ttf"

FontOpening open(const std::string& file);                // Reads a font's file (in the intro's folder, unless absolute); reports nothing
std::shared_ptr<const Font> load(const std::string& file); // The font of that file, shared while it is unchanged; null after reporting why not
std::shared_ptr<const Font> shipped();                     // The program's own font; null after reporting, the first time, that it is missing
std::vector<std::string> shippedFolders(const std::string& codeFile); // Where the program's own font is looked for, beside that program or library, in order
void reset();                                              // Forgets every font, and that a missing shipped font was reported

} // namespace Fonts
