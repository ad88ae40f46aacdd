/*
 * Opens font files through FreeType, for metrics, and HarfBuzz, for shaping, into shared Font
 * objects whose accessors read a Faces record. A single FreeType library is shared while any font
 * holds it and is started again when needed. load caches fonts by path, reusing one while the
 * file's size and write time are unchanged and the font is still alive. shipped searches the
 * folders beside the program for the bundled font and keeps it. reset forgets the cache and the
 * shipped font.
 */
#include "text/font.h"

#include "base/files.h"
#include "base/problems.h"
#include "base/system.h"
#include "text/font_faces.h"
#include "text/shipped_font.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace Fonts {

// The handle is null when FreeType failed to start, because haveLibrary clears it then.
Library::~Library()
{
    if (handle)
        FT_Done_FreeType(handle);
}

const char* const shippedName = "DejaVuSans.ttf";

namespace {


// A font read before, remembered with the file's size and time as it was
struct Remembered {
    // Weak, so the cache never keeps a font alive that no user still holds.
    std::weak_ptr<const Font> font;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
};

// The store's records, the main thread's only
std::weak_ptr<Library> library;              // FreeType, while any font holds it
std::map<std::string, Remembered> remembered; // by the path opened
std::shared_ptr<const Font> shippedFont;     // held to the end once found
bool shippedReported = false;                // its absence was reported

// Reuses the live library or starts a new one. On failure the weak pointer stays expired, so the
// next call tries again.
std::shared_ptr<Library> haveLibrary()
{
    std::shared_ptr<Library> held = library.lock();
    if (held)
        return held;
    held = std::make_shared<Library>();
    if (FT_Init_FreeType(&held->handle) != 0) {
        held->handle = nullptr;
        return nullptr;
    }
    library = held;
    return held;
}

// FreeType's words for its error codes
const char* freeTypeWords(FT_Error error)
{
#undef FTERRORS_H_
// These macros turn FreeType's error list into {code, words} pairs ending in {0, nullptr}; the
// #undef lets its include guard admit the list a second time.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
    static const struct {
        int code;
        const char* words;
    } table[] =
#include FT_ERRORS_H
    for (const auto& entry : table)
        if (entry.words && entry.code == error)
            return entry.words;
    return "unknown error";
}

// An opening with no font, carrying only the trouble and FreeType's text.
FontOpening refused(FontTrouble trouble, std::string libraryText = "")
{
    FontOpening opening;
    opening.trouble = trouble;
    opening.libraryText = std::move(libraryText);
    return opening;
}

} // namespace

FontOpening open(const std::string& file)
{
    const std::string path = inIntro(file);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return refused(FontTrouble::Missing);
    if (isSpecialFile(path) || std::filesystem::is_directory(path, error))
        return refused(FontTrouble::NotAFile);
    // A size error is ignored here; the read loop enforces the limit either way.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > largestFile)
        return refused(FontTrouble::TooLarge);
    std::ifstream stream;
    if (!openForReading(path, stream))
        return refused(FontTrouble::Unreadable);
    // Sized by reading too, as a file may grow between the look and the read
    auto faces = std::make_unique<Font::Faces>();
    faces->file = file;
    char block[65536];
    while (stream) {
        stream.read(block, sizeof block);
        const std::streamsize got = stream.gcount();
        if (got <= 0)
            break;
        // Checked before each append, so bytes never exceed largestFile even when the file grew
        // after the size check.
        if (faces->bytes.size() + static_cast<std::size_t>(got) > largestFile)
            return refused(FontTrouble::TooLarge);
        faces->bytes.insert(faces->bytes.end(), block, block + got);
    }
    // eof and fail are the normal end of reading; only bad means a read error.
    if (stream.bad())
        return refused(FontTrouble::Unreadable);
    if (faces->bytes.empty())
        return refused(FontTrouble::Empty);

    // Stored in faces, so the library outlives the face made from it.
    faces->library = haveLibrary();
    if (!faces->library)
        return refused(FontTrouble::NotAFont, "the font library cannot start");
    // FreeType reads straight from bytes, which therefore must live as long as the face; both
    // belong to faces. Index 0 takes the first face of a collection.
    const FT_Error opened = FT_New_Memory_Face(faces->library->handle, faces->bytes.data(),
                                               static_cast<FT_Long>(faces->bytes.size()), 0, &faces->face);
    if (opened != 0) {
        faces->face = nullptr;
        return refused(FontTrouble::NotAFont, freeTypeWords(opened));
    }
    FT_Face face = faces->face;
    // Shaping reads an OpenType font's tables; outlines are drawn at any size
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return refused(FontTrouble::NotOpenType);
    // A read-only blob over the same bytes, without a copy. The HarfBuzz face and font hold their
    // own references, which is why blob and shapingFace are released at once.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(faces->bytes.data()),
                                     static_cast<unsigned int>(faces->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                     nullptr);
    hb_face_t* shapingFace = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    const unsigned int glyphs = hb_face_get_glyph_count(shapingFace);
    faces->shaper = hb_font_create(shapingFace);
    hb_face_destroy(shapingFace);
    if (glyphs == 0)
        return refused(FontTrouble::NotOpenType);
    // The scale is set to the em size, so shaping results come in font units.
    hb_font_set_scale(faces->shaper, face->units_per_EM, face->units_per_EM);

    // Fallbacks when the font gives none: with 1000 units per em, ascender 800 and descender 200.
    faces->ascender = face->ascender > 0 ? face->ascender : face->units_per_EM * 4 / 5;
    faces->descender = face->descender < 0 ? -face->descender : face->units_per_EM / 5;
    // The font's own line spacing; a font that gives none spaces its lines
    // by its ascender and descender alone
    faces->lineSpacing = face->height >= faces->ascender + faces->descender ? face->height
                                                                             : faces->ascender + faces->descender;
    FontOpening opening;
    opening.font = std::make_shared<const Font>(std::move(faces));
    return opening;
}

std::shared_ptr<const Font> load(const std::string& file)
{
    const std::string path = inIntro(file);
    std::error_code sizeError, timeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    const auto written = std::filesystem::last_write_time(path, timeError);
    const bool stamped = !sizeError && !timeError;
    const auto known = remembered.find(path);
    // A hit needs both stamps read, an equal size and time, and a font still held elsewhere;
    // otherwise the file is opened again.
    if (stamped && known != remembered.end() && known->second.size == size && known->second.written == written)
        if (std::shared_ptr<const Font> font = known->second.font.lock())
            return font;
    FontOpening opening = open(file);
    if (!opening.font) {
        // Every refusal is reported here, with largestFile for the size message.
        Problems::report(Messages::unloadableFont(file, opening.trouble, opening.libraryText, largestFile));
        return nullptr;
    }
    // Without a size and time there is nothing to compare later, so the font is not remembered.
    if (stamped)
        remembered[path] = Remembered{opening.font, size, written};
    return opening.font;
}

// Each shippedFontFolders name is resolved against the directory of codeFile and normalised; an
// empty codeFile gives no folders.
std::vector<std::string> shippedFolders(const std::string& codeFile)
{
    std::vector<std::string> folders;
    if (codeFile.empty())
        return folders;
    const std::filesystem::path beside = std::filesystem::path(codeFile).parent_path();
    for (const char* name : shippedFontFolders)
        folders.push_back((beside / name).lexically_normal().string());
    return folders;
}

// The first folder whose file opens wins and is kept until reset. Its absence is reported only
// once per reset, however often this is called.
std::shared_ptr<const Font> shipped()
{
    if (shippedFont)
        return shippedFont;
    const std::vector<std::string> folders = shippedFolders(Platform::codeFile());
    for (const std::string& folder : folders) {
        const std::string path = (std::filesystem::path(folder) / shippedName).string();
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        FontOpening opening = open(path);
        if (opening.font) {
            shippedFont = opening.font;
            return shippedFont;
        }
    }
    if (!shippedReported) {
        shippedReported = true;
        Problems::report(Messages::shippedFontMissing(shippedName, folders));
    }
    return nullptr;
}

// Cached fonts stay alive for their holders; only this store forgets them.
void reset()
{
    remembered.clear();
    shippedFont.reset();
    shippedReported = false;
}

} // namespace Fonts

// The shaper and face are freed in the body, before members such as the library and bytes are
// destroyed.
Font::Faces::~Faces()
{
    if (shaper)
        hb_font_destroy(shaper);
    if (face)
        FT_Done_Face(face);
}

Font::Font(std::unique_ptr<Faces> faces) : handles(std::move(faces))
{
}

Font::~Font() = default;

const std::string& Font::file() const
{
    return handles->file;
}

bool Font::hasGlyph(char32_t c) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(handles->shaper, c, &glyph) && glyph != 0;
}

int Font::unitsPerEm() const
{
    return handles->face->units_per_EM;
}

int Font::lineSpacing() const
{
    return handles->lineSpacing;
}

int Font::ascender() const
{
    return handles->ascender;
}

int Font::descender() const
{
    return handles->descender;
}

const Font::Faces& Font::faces() const
{
    return *handles;
}
