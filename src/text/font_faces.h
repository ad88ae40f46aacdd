#pragma once
// A font's handles in FreeType and HarfBuzz, for the text room's own files:
// the rest of the program sees Font alone.

#include "text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <harfbuzz/hb.h>

#include <memory>
#include <string>
#include <vector>

namespace Fonts {

// FreeType's library: one for the process, kept while any face made with it is
struct Library {
    FT_Library handle = nullptr;
    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

} // namespace Fonts

struct Font::Faces {
    std::shared_ptr<Fonts::Library> library; // outlives the face made with it
    std::string file;                        // as named
    std::vector<unsigned char> bytes;        // the whole file: FreeType and HarfBuzz read it in place
    FT_Face face = nullptr;                  // for outlines, cmap and metrics
    hb_font_t* shaper = nullptr;             // HarfBuzz's own reading of the same bytes, scaled to font units
    int lineSpacing = 0;                     // font units
    int ascender = 0;
    int descender = 0;

    Faces() = default;
    ~Faces();
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
};
