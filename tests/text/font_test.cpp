// Fonts: a file that is no font says why, a font is read once while its
// file is unchanged, the program's own is found beside it, and the
// characters a font cannot draw are named

#include "text/coverage.h"
#include "text/font.h"
#include "base/problems.h"
#include "base/system.h"
#include "support/test_support.h"
#include "text/text_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Resets the font cache before and after each test, so a cached font or a found shipped font
// cannot carry over between tests.
class FontFiles : public ::testing::Test {
protected:
    void SetUp() override { Fonts::reset(); }
    void TearDown() override { Fonts::reset(); }

    // The bytes of the program's own font
    std::string shippedBytes()
    {
        // If the shipped font cannot be found the expectation fails, and an empty path is opened,
        // so the result is empty.
        const std::shared_ptr<const Font> font = Fonts::shipped();
        EXPECT_TRUE(font);
        std::ifstream in(font ? font->file() : std::string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Each test gets its own temporary folder for the files it writes.
    TempDir dir;
};

// A one-glyph bitmap font in BDF, which FreeType reads but cannot scale
const char* const bitmapFont = R"(STARTFONT 2.1
FONT -test-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 0
STARTPROPERTIES 2
FONT_ASCENT 8
FONT_DESCENT 0
ENDPROPERTIES
CHARS 1
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 8 0
BBX 8 8 0 0
BITMAP
FF
81
81
81
81
81
81
FF
ENDCHAR
ENDFONT
)";

TEST_F(FontFiles, AFileThatIsNoFontSaysWhy)
{
    const std::string font = shippedBytes();
    // The shipped font must be far longer than the 600 bytes kept in cut.ttf, so that file really
    // is a truncated font.
    ASSERT_GT(font.size(), 10000u);
    dir.write("empty.ttf", "");
    dir.write("words.ttf", "This is a text file with a font's name.\n");
    dir.write("cut.ttf", font.substr(0, 600));
    dir.write("bitmap.bdf", bitmapFont);
    std::filesystem::create_directory(dir.path("folder.ttf"));
    {
        std::ofstream huge(dir.path("huge.ttf"), std::ios::binary);
        // Seeking to largestFile and writing one byte gives a file one byte over the limit without
        // filling it with data.
        huge.seekp(static_cast<std::streamoff>(Fonts::largestFile));
        huge.put('\0');
    }
    struct Case {
        const char* name;
        FontTrouble trouble;
        const char* why; // in the reported line; empty for FreeType's own words
    };
    const Case cases[] = {
        {"missing.ttf", FontTrouble::Missing, "no such file"},
        {"folder.ttf", FontTrouble::NotAFile, "not a regular file"},
        {"empty.ttf", FontTrouble::Empty, "the file is empty"},
        {"huge.ttf", FontTrouble::TooLarge, "larger than 128 MB, more than any font"},
        {"words.ttf", FontTrouble::NotAFont, ""},
        {"cut.ttf", FontTrouble::NotAFont, ""},
        {"bitmap.bdf", FontTrouble::NotOpenType, "not a TrueType or OpenType font"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path(c.name);
        const FontOpening opening = Fonts::open(path);
        EXPECT_FALSE(opening.font) << c.name;
        EXPECT_EQ(opening.trouble, c.trouble) << c.name;
        // An empty why in a case means the reason is FreeType's own text, taken from the opening.
        const std::string why = *c.why ? c.why : opening.libraryText;
        EXPECT_FALSE(why.empty()) << c.name << ": FreeType's own words";

        std::vector<Problem> reported;
        // Collects the problems reported during the load below, so exactly one can be checked.
        Problems::Reporting reporting([&](const Problem& problem) { reported.push_back(problem); });
        EXPECT_FALSE(Fonts::load(path)) << c.name;
        ASSERT_EQ(reported.size(), 1u) << c.name;
        EXPECT_EQ(reported[0].finding, Finding::UnloadableFont);
        EXPECT_EQ(reported[0].severity, Severity::Problem);
        // The reported message wraps the reason in parentheses after the path, as built here.
        EXPECT_EQ(reported[0].message, "Font: Unable to load file " + path + " (" + why + ").");
        EXPECT_EQ(reported[0].why, why);
    }
}

TEST_F(FontFiles, AFontNamedByTheIntroIsInItsFolderAndReadOnceWhileUnchanged)
{
    const std::string sans = shippedBytes();
    dir.write("fonts/title.ttf", sans);
    // introFolder is swapped for the temporary folder so the relative name resolves inside it, and
    // it is set back at the end.
    const std::string keptFolder = introFolder;
    introFolder = dir.root();
    const std::shared_ptr<const Font> first = Fonts::load("fonts/title.ttf");
    const std::shared_ptr<const Font> again = Fonts::load("fonts/title.ttf");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), again.get()) << "one font for the two loads";
    // The font keeps the relative name it was loaded by, not the resolved path.
    EXPECT_EQ(first->file(), "fonts/title.ttf") << "named as the intro names it";

    // Another font saved over it is read anew; the texts that hold the
    // old one keep it
    std::ifstream serif(serifFontPath(), std::ios::binary);
    // This part runs only where the serif font file exists.
    if (serif) {
        dir.write("fonts/title.ttf", std::string(std::istreambuf_iterator<char>(serif), {}));
        const std::shared_ptr<const Font> changed = Fonts::load("fonts/title.ttf");
        ASSERT_TRUE(changed);
        EXPECT_NE(changed.get(), first.get());
        // The old font stays usable through first after the file on disk is replaced.
        EXPECT_TRUE(first->hasGlyph(U'A'));
    }
    introFolder = keptFolder;
}

TEST_F(FontFiles, TheProgramsOwnFontIsFoundBesideTheProgram)
{
    // The shipped font is expected in a fonts folder next to the test program.
    const std::filesystem::path program = Platform::codeFile();
    EXPECT_TRUE(std::filesystem::is_regular_file(program.parent_path() / "fonts" / Fonts::shippedName))
        << "the build puts the font beside the program";
    const std::shared_ptr<const Font> font = Fonts::shipped();
    ASSERT_TRUE(font);
    EXPECT_EQ(std::filesystem::path(font->file()), program.parent_path() / "fonts" / Fonts::shippedName);
    // A second call returns the same font object, so the search runs once.
    EXPECT_EQ(Fonts::shipped().get(), font.get()) << "found once";

    // Installed, it is in share/ beside bin/, lib/ and libexec/
    const std::vector<std::string> fromProgram = Fonts::shippedFolders("/opt/orvalen/bin/orvalen-intro");
    ASSERT_FALSE(fromProgram.empty());
    // The first folder searched is the fonts folder next to the program.
    EXPECT_EQ(fromProgram[0], "/opt/orvalen/bin/fonts");
    EXPECT_NE(std::find(fromProgram.begin(), fromProgram.end(), "/opt/orvalen/share/orvalen-intro/fonts"),
              fromProgram.end());
    const std::vector<std::string> fromWriter =
        Fonts::shippedFolders("/opt/orvalen/libexec/orvalen-intro/orvalen-intro-export");
    EXPECT_NE(std::find(fromWriter.begin(), fromWriter.end(), "/opt/orvalen/share/orvalen-intro/fonts"),
              fromWriter.end());
    EXPECT_TRUE(Fonts::shippedFolders("").empty()) << "no folder of its own: nowhere to look";
}

TEST_F(FontFiles, TheCharactersAFontCannotDrawAreNamedOnceInOrder)
{
    const std::shared_ptr<const Font> font = Fonts::shipped();
    ASSERT_TRUE(font);
    struct Case {
        const char* text;
        std::vector<char32_t> missing;
    };
    const Case cases[] = {
        {"Orvalen presents", {}},
        {"präsentiert\nπαρουσιάζει\nпредставляет", {}},
        {"مرحبا שלום", {}},
        {"提供 Orvalen 提供", {U'\u63D0', U'\u4F9B'}},
        {"タイトル: 提", {U'\u30BF', U'\u30A4', U'\u30C8', U'\u30EB', U'\u63D0'}},
        {"a\u200Db\uFE0F\r\n", {}}, // a joiner, a variation selector and a line break need no glyph
        {"\U00020000 and \U0001F9C0", {U'\U00020000', U'\U0001F9C0'}}, // beyond the first 65,536
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::missingCharacters(*font, c.text), c.missing) << c.text;
    EXPECT_EQ(Text::characterName(U'\u63D0'), "U+63D0");
    EXPECT_EQ(Text::characterName(U'é'), "U+00E9");
    // Names use at least four upper-case hex digits and more when needed, so U+20000 has five.
    EXPECT_EQ(Text::characterName(U'\U00020000'), "U+20000");
    EXPECT_EQ(Text::utf8(U'\u63D0'), "提");
    EXPECT_EQ(Text::utf8(U'\U0001F600'), "\U0001F600");
}

} // namespace
