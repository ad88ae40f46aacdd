// Words on screen as a viewer sees them, through --frame, the export and the
// live window: where a block's lines fall for each alignment, which language
// shows, which font draws, the skip hint and the window's title; and what
// --check says of texts it cannot show as written.

#include "media_tools.h"
#include "run_fixture.h"
#include "virtual_display.h"

#include <SFML/Graphics/Image.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

using nlohmann::json;

namespace {

// Where pixels that pass a test lie in one area of a picture; empty when none do
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    bool empty() const { return count == 0; }
    int width() const { return right - left + 1; }
    double centreX() const { return (left + right) / 2.0; }
};

template <typename Test>
Ink inkIn(const sf::Image& image, sf::IntRect area, Test passes)
{
    Ink ink;
    for (int y = area.top; y < area.top + area.height; ++y)
        for (int x = area.left; x < area.left + area.width; ++x)
            if (passes(image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)))) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

const sf::IntRect wholeCanvas(0, 0, 1920, 1080);

// Any trace of red over black, the edges' smoothing included
bool reddish(sf::Color c)
{
    return c.r > 40;
}

bool light(sf::Color c)
{
    return c.r > 150 && c.g > 150 && c.b > 150;
}

class Words : public ProgramRun {
protected:
    // An intro of words alone on black: the overlay's picture, no song
    void writeIntro(const json& show, const json& config = json::object())
    {
        work.write("config.json", config.dump());
        ASSERT_TRUE(writeImage(work.path("assets/black.png"), 4, 4, sf::Color::Black));
        work.write("assets/textures.json",
                   json{{"textures", {{"black", {{"file", "assets/black.png"}, {"repeated", true}}}}}}.dump());
        work.write("assets/sprites.json",
                   json{{"sprites", {{"black", {{"texture", "black"}, {"rectW", 1920}, {"rectH", 1080}}}}}}.dump());
        work.write("assets/music.json", json{{"music", json::object()}}.dump());
        json whole = {{"song", nullptr}, {"fadeFromBlackSeconds", 0}};
        whole.update(show);
        work.write("assets/show.json", whole.dump(2));
    }

    // The program run to its end with these arguments
    ExitStatus run(const std::vector<std::string>& arguments, const Environment& env = withoutAudioDevice())
    {
        start(env, arguments);
        return program->waitForExit(60);
    }

    // The picture --frame gives at that moment
    sf::Image frameAt(double seconds, std::vector<std::string> more = {}, const Environment& env = withoutAudioDevice())
    {
        more.insert(more.end(), {"--frame", std::to_string(seconds), "--output", "still.png"});
        const ExitStatus status = run(more, env);
        EXPECT_TRUE(status.exited && status.code == 0) << describe(status) << "\n" << joined(program->errorLines());
        EXPECT_TRUE(program->ownLines().empty()) << joined(program->ownLines());
        sf::Image image;
        EXPECT_TRUE(image.loadFromFile(work.path("still.png"))) << "at " << seconds << " s";
        EXPECT_EQ(image.getSize(), sf::Vector2u(1920, 1080));
        return image;
    }
};

// A block of two lines, the first much the wider, centred on its position:
// each alignment lines the second up with the first in its own way, and no
// red falls outside the block's box
struct AlignCase {
    const char* align;
    const char* lineUp; // which edge of the two lines agrees: "left", "centre", "right"
};

void PrintTo(const AlignCase& c, std::ostream* out) { *out << c.align; }

class Alignment : public Words, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Alignment, TheLinesLineUpInsideTheBlocksBoxAroundItsPosition)
{
    const AlignCase& c = GetParam();
    const sf::Vector2i position(800, 420);
    const int size = 64;
    writeIntro({{"entries",
                 {{{"text", "Wide line of words\nShort"}, {"seconds", 2}, {"fadeIn", 0}, {"textColor", "#FF0000"},
                   {"textSize", size}, {"textPosition", {position.x, position.y}}, {"textAlign", c.align}}}}});
    const sf::Image image = frameAt(1);
    const Ink first = inkIn(image, sf::IntRect(0, position.y - size, 1920, size), reddish);
    const Ink second = inkIn(image, sf::IntRect(0, position.y, 1920, size), reddish);
    ASSERT_FALSE(first.empty()) << "no first line";
    ASSERT_FALSE(second.empty()) << "no second line";
    EXPECT_LT(second.width(), first.width() / 2) << "the second line is the shorter";
    // The widest line spans the box, which is centred on the position
    EXPECT_NEAR(first.centreX(), position.x, 4.0);
    const std::string lineUp = c.lineUp;
    if (lineUp == "left")
        EXPECT_NEAR(second.left, first.left, 4);
    else if (lineUp == "right")
        EXPECT_NEAR(second.right, first.right, 4);
    else
        EXPECT_NEAR(second.centreX(), position.x, 4.0);
    // Nothing red anywhere outside the box
    const Ink all = inkIn(image, wholeCanvas, reddish);
    EXPECT_EQ(all.count, first.count + second.count) << "red outside the block's two lines";
    EXPECT_GE(all.left, first.left - 2);
    EXPECT_LE(all.right, first.right + 2);
    EXPECT_GE(all.top, position.y - size);
    EXPECT_LT(all.bottom, position.y + size);
}

INSTANTIATE_TEST_SUITE_P(Words, Alignment,
                         ::testing::Values(AlignCase{"left", "left"}, AlignCase{"center", "centre"},
                                           AlignCase{"right", "right"}));

// The language: --lang, else the settings' language, else the system's,
// else English, else the text's first. Of the text's two translations one
// is much the longer, so the choice shows in the width of the words
struct LanguageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* settings; // config.json's "language"; null for none
    const char* system;   // LANG; LC_ALL and LC_MESSAGES are unset
    json text;
    bool wide;            // the longer translation shows
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class LanguageChoice : public Words, public ::testing::WithParamInterface<LanguageCase> {};

const json twoLanguages = {{"en", "Hi"}, {"de", "Guten Tag allerseits"}};

TEST_P(LanguageChoice, ShowsTheTranslationTheWishesChoose)
{
    const LanguageCase& c = GetParam();
    json config = json::object();
    if (c.settings)
        config["language"] = c.settings;
    writeIntro({{"entries", {{{"text", c.text}, {"seconds", 2}, {"fadeIn", 0}, {"textColor", "#FF0000"}}}}}, config);
    Environment env = withoutAudioDevice();
    env["LC_ALL"] = std::nullopt;
    env["LC_MESSAGES"] = std::nullopt;
    env["LANG"] = c.system;
    const Ink words = inkIn(frameAt(1, c.arguments, env), wholeCanvas, reddish);
    ASSERT_FALSE(words.empty());
    // "Hi" is under 100 pixels wide at 64; the longer text over 500
    if (c.wide)
        EXPECT_GT(words.width(), 500);
    else
        EXPECT_LT(words.width(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Words, LanguageChoice,
    ::testing::Values(LanguageCase{"command_line", {"--lang", "de"}, nullptr, "C", twoLanguages, true},
                      LanguageCase{"command_line_over_settings", {"--lang", "en"}, "de", "C", twoLanguages, false},
                      LanguageCase{"settings", {}, "de", "en_GB.UTF-8", twoLanguages, true},
                      LanguageCase{"region_of_the_language", {"--lang", "de-AT"}, nullptr, "C", twoLanguages, true},
                      LanguageCase{"system", {}, nullptr, "de_DE.UTF-8", twoLanguages, true},
                      LanguageCase{"english_when_none_is_had", {"--lang", "ja"}, nullptr, "fr_FR.UTF-8", twoLanguages, false},
                      LanguageCase{"the_texts_first_without_english", {"--lang", "ja"}, nullptr, "C",
                                   {{"de", "Guten Tag allerseits"}, {"fr", "Oui"}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With no wish found, the language the author wrote first shows, in the
// order of the file
TEST_F(Words, WithNoWishFoundTheLanguageWrittenFirstShows)
{
    Environment env = withoutAudioDevice();
    env["LC_ALL"] = std::nullopt;
    env["LC_MESSAGES"] = std::nullopt;
    env["LANG"] = "C";
    const std::pair<const char*, bool> orders[] = {
        {R"({"fr": "Bonjour tout le monde", "de": "Hallo"})", true},
        {R"({"de": "Hallo", "fr": "Bonjour tout le monde"})", false},
    };
    for (const auto& [text, wide] : orders) {
        SCOPED_TRACE(text);
        writeIntro({{"entries", {{{"text", "placeholder"}}}}});
        work.write("assets/show.json", std::string(R"({"song": null, "fadeFromBlackSeconds": 0, "entries": [)") +
                                           R"({"seconds": 2, "fadeIn": 0, "textColor": "#FF0000", "text": )" + text +
                                           "}]}");
        const Ink words = inkIn(frameAt(1, {"--lang", "ja"}, env), wholeCanvas, reddish);
        ASSERT_FALSE(words.empty());
        if (wide)
            EXPECT_GT(words.width(), 500);
        else
            EXPECT_LT(words.width(), 250);
    }
}

// A font of the intro's own draws the same words to another width than the
// program's own font does
TEST_F(Words, AFontOfTheIntrosOwnDrawsOtherShapesThanTheProgramsFont)
{
#ifndef ORVALEN_TEST_SERIF_FONT
    GTEST_SKIP() << "no second font on this machine (fonts-dejavu-core)";
#else
    std::filesystem::create_directories(work.path("assets"));
    std::filesystem::copy_file(ORVALEN_TEST_SERIF_FONT, work.path("assets/serif.ttf"));
    const json words = {{"seconds", 2}, {"fadeIn", 0}, {"textColor", "#FF0000"}, {"text", "Measured in two fonts"}};
    json own = words, shipped = words;
    own["font"] = "assets/serif.ttf";
    own["textPosition"] = {960, 300};
    shipped["textPosition"] = {960, 700};
    writeIntro({{"entries", {own, shipped}}});
    const sf::Image image = frameAt(3);
    const Ink inOwn = inkIn(image, sf::IntRect(0, 200, 1920, 200), reddish);
    const Ink inShipped = inkIn(image, sf::IntRect(0, 600, 1920, 200), reddish);
    ASSERT_FALSE(inOwn.empty());
    ASSERT_FALSE(inShipped.empty());
    EXPECT_GT(std::abs(inOwn.width() - inShipped.width()), 10)
        << "the intro's font " << inOwn.width() << " pixels wide, the program's " << inShipped.width();
    // The show's own font for texts that name none
    writeIntro({{"font", "assets/serif.ttf"}, {"entries", {shipped}}});
    const Ink inShows = inkIn(frameAt(1), sf::IntRect(0, 600, 1920, 200), reddish);
    EXPECT_EQ(inShows.width(), inOwn.width()) << "the show's font draws a text that names none";
#endif
}

// Words over a sprite move with it as one: scaled about the sprite's centre
// and moved with it, half way through a linear motion at half its slot
TEST_F(Words, WordsOverASpriteMoveWithItAsOne)
{
    auto green = [](sf::Color c) { return c.g > 150 && c.r < 100; };
    auto red = [](sf::Color c) { return c.r > 150 && c.g < 100; };
    const auto writeLogo = [&](const json& motion) {
        json entry = {{"sprite", "logo"}, {"seconds", 2}, {"fadeIn", 0}, {"text", "H"}, {"textColor", "#00FF00"},
                      {"textPosition", {960, 680}}};
        if (!motion.is_null())
            entry["motion"] = motion;
        writeIntro({{"entries", {entry}}});
        ASSERT_TRUE(writeImage(work.path("assets/red.png"), 200, 200, sf::Color::Red));
        work.write("assets/textures.json", json{{"textures",
                                                 {{"black", {{"file", "assets/black.png"}, {"repeated", true}}},
                                                  {"red", {{"file", "assets/red.png"}}}}}}.dump());
        work.write("assets/sprites.json",
                   json{{"sprites",
                         {{"black", {{"texture", "black"}, {"rectW", 1920}, {"rectH", 1080}}},
                          {"logo", {{"texture", "red"}, {"autocenter", true}, {"autocenter_place", true}}}}}}.dump());
    };
    writeLogo(nullptr);
    const sf::Image still = frameAt(1);
    const Ink wordsStill = inkIn(still, wholeCanvas, green);
    ASSERT_FALSE(wordsStill.empty());
    writeLogo({{"from", {{"scale", 1}}}, {"to", {{"scale", 2}, {"x", 300}, {"y", 100}}}});
    const sf::Image moved = frameAt(1);
    const Ink logo = inkIn(moved, wholeCanvas, red);
    const Ink words = inkIn(moved, wholeCanvas, green);
    ASSERT_FALSE(words.empty());
    // The logo: 1.5 times its size, its centre moved by (150, 50)
    EXPECT_NEAR(logo.width(), 300, 3);
    EXPECT_NEAR(logo.centreX(), 1110, 2);
    EXPECT_NEAR((logo.top + logo.bottom) / 2.0, 590, 2);
    // The words: as far again from the logo's centre, 1.5 times, and as large
    const double wordsY = (wordsStill.top + wordsStill.bottom) / 2.0;
    EXPECT_NEAR(words.centreX(), 1110 + 1.5 * (wordsStill.centreX() - 960), 3);
    EXPECT_NEAR((words.top + words.bottom) / 2.0, 590 + 1.5 * (wordsY - 540), 3);
    EXPECT_NEAR(words.width(), 1.5 * wordsStill.width(), 3);
}

// The hint comes after skipHintAfter, not while an entry that cannot be
// skipped runs, in the chosen language
TEST_F(Words, TheSkipHintShowsWhileSkippingWorksInTheChosenLanguage)
{
    writeIntro({{"skipHint", {{"en", "Press Esc to skip"}, {"de", "Zum Überspringen Esc drücken"}}},
                {"skipHintAfter", 1},
                {"entries",
                 {{{"text", "One"}, {"seconds", 3}, {"fadeIn", 0}, {"textColor", "#FF0000"}},
                  {{"text", "Held"}, {"seconds", 3}, {"fadeIn", 0}, {"textColor", "#FF0000"}, {"skippable", false}},
                  {{"text", "Three"}, {"seconds", 3}, {"fadeIn", 0}, {"textColor", "#FF0000"}}}}});
    const sf::IntRect corner(1300, 960, 620, 120);
    const std::tuple<double, bool, const char*> moments[] = {
        {0.5, false, "before skipHintAfter"},
        {2.0, true, "once skipping works"},
        {4.5, false, "under the entry that cannot be skipped"},
        {7.0, true, "after it"},
    };
    for (const auto& [moment, shown, what] : moments) {
        const Ink hint = inkIn(frameAt(moment), corner, light);
        EXPECT_EQ(!hint.empty(), shown) << what;
    }
    // Small, in the bottom right corner, in the language asked for
    const Ink english = inkIn(frameAt(2, {"--lang", "en"}), wholeCanvas, light);
    const Ink german = inkIn(frameAt(2, {"--lang", "de"}), wholeCanvas, light);
    ASSERT_FALSE(english.empty());
    EXPECT_GT(english.left, 1400);
    EXPECT_GT(english.top, 1000);
    EXPECT_GT(german.width(), english.width() + 100) << "the longer German hint";
    EXPECT_NEAR(german.right, english.right, 4) << "both end at the corner";
}

// The export draws a text entry as --frame does: the same words at the same
// place, within the codec's loss
TEST_F(Words, TheExportDrawsATextAsFrameDoes)
{
    writeIntro({{"entries",
                 {{{"text", "Exported\nwords"}, {"seconds", 3}, {"fadeIn", 1}, {"textSize", 96},
                   {"textOutline", {{"color", "#808080"}, {"thickness", 3}}},
                   {"motion", {{"from", {{"scale", 1}}}, {"to", {{"scale", 1.2}, {"x", 40}}}}}}}}});
    const ExitStatus exported = run({"--export", "words.mp4", "--from", "1.5", "--to", "2"});
    ASSERT_TRUE(exported.exited && exported.code == 0) << describe(exported) << "\n" << joined(program->errorLines());
    std::string out;
    ASSERT_TRUE(runCommand("ffmpeg -v error -i " + quoted(work.path("words.mp4")) + " -frames:v 1 " +
                               quoted(work.path("first.png")),
                           out));
    sf::Image decoded;
    ASSERT_TRUE(decoded.loadFromFile(work.path("first.png")));
    const sf::Image still = frameAt(1.5);
    ASSERT_EQ(decoded.getSize(), still.getSize());
    const Ink inStill = inkIn(still, wholeCanvas, light);
    const Ink inVideo = inkIn(decoded, wholeCanvas, light);
    ASSERT_FALSE(inStill.empty());
    EXPECT_NEAR(inVideo.left, inStill.left, 2);
    EXPECT_NEAR(inVideo.right, inStill.right, 2);
    EXPECT_NEAR(inVideo.top, inStill.top, 2);
    EXPECT_NEAR(inVideo.bottom, inStill.bottom, 2);
    EXPECT_NEAR(inVideo.count, inStill.count, inStill.count / 10);
    // Pixel by pixel over the words' box
    double difference = 0;
    for (int y = inStill.top; y <= inStill.bottom; ++y)
        for (int x = inStill.left; x <= inStill.right; ++x) {
            const sf::Color a = still.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            const sf::Color b = decoded.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
    const double pixels = static_cast<double>(inStill.width()) * (inStill.bottom - inStill.top + 1);
    EXPECT_LT(difference / (3 * pixels), 8.0);
}

// Of a picture's pixels that words touch, how many their edges only half
// cover, for each one they cover whole: words drawn at the target's own
// scale have edges a pixel wide whatever their size; words scaled up from
// a smaller picture have broader, blurred ones
double edgesPerWholePixel(const sf::Image& image)
{
    int edges = 0, whole = 0;
    const sf::Vector2u size = image.getSize();
    for (unsigned y = 0; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x) {
            const int v = image.getPixel(x, y).g;
            edges += v > 30 && v < 225;
            whole += v >= 225;
        }
    return whole > 0 ? static_cast<double>(edges) / whole : 1e9;
}

// Full screen on a 3840 by 2160 display, words are drawn at twice the
// canvas's scale: as sharp as the same words twice the size on the canvas
TEST_F(Words, AreDrawnSharpFullScreenOnALargerDisplay)
{
    const json words = {{"text", "Sharp words"}, {"seconds", 30}, {"fadeIn", 0}, {"textColor", "#FFFFFF"}};
    json doubled = words;
    doubled["textSize"] = 128;
    writeIntro({{"entries", {doubled}}});
    const double onCanvas = edgesPerWholePixel(frameAt(1));

    writeIntro({{"entries", {words}}}, {{"fullscreen", true}});
    VirtualDisplay large(3840, 2160);
    ASSERT_TRUE(large.ok()) << large.failure();
    XScreen largeScreen(large.name());
    ASSERT_TRUE(largeScreen.ok());
    Environment env = withoutAudioDevice();
    env["DISPLAY"] = large.name();
    program = std::make_unique<Program>(work.root(), env);
    ASSERT_TRUE(program->started());
    const XWindow window = largeScreen.waitForNewWindow(windowTitle, {}, 20);
    ASSERT_NE(window, 0u) << "no window; stderr:\n" << joined(program->errorLines());
    sf::Image shot;
    Ink seen;
    const double deadline = secondsNow() + 20;
    while (secondsNow() < deadline) {
        sleepSeconds(0.5);
        if (largeScreen.grab(window, sf::IntRect(0, 0, 3840, 2160), shot)) {
            seen = inkIn(shot, sf::IntRect(0, 0, 3840, 2160), light);
            if (!seen.empty())
                break;
        }
    }
    ASSERT_FALSE(seen.empty()) << "no words on the large display";
    const double large4k = edgesPerWholePixel(shot);
    EXPECT_LT(large4k, onCanvas * 1.3) << "edges per whole pixel: " << large4k << " full screen, " << onCanvas
                                       << " for words of twice the size on the canvas";
    EXPECT_TRUE(largeScreen.pressKey("Escape"));
    const ExitStatus status = program->waitForExit(15);
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
}

// The window's title from config.json, as the window manager reads it
TEST_F(Words, TheWindowIsTitledAsTheSettingsSay)
{
    writeShow(work.root());
    const std::string title = "Studio Omega: the Intro";
    work.write("config.json", json{{"title", title}}.dump());
    start(withoutAudioDevice());
    const XWindow window = screen.waitForNewWindow(title, {}, 20);
    ASSERT_NE(window, 0u) << "no window titled " << title << "; stderr:\n" << joined(program->errorLines());
    std::string said;
    ASSERT_TRUE(runCommand("LC_ALL=C.UTF-8 xprop -id " + std::to_string(window) + " _NET_WM_NAME", said));
    EXPECT_NE(said.find("\"" + title + "\""), std::string::npos) << said;
    const ExitStatus status = quitWithEscape();
    EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
}

// What --check says of texts it cannot show as written; a sound one passes
struct CheckCase {
    const char* name;
    json show;
    std::string line; // a line --check writes; empty for none beyond the summary
    bool problem;     // exit status 1
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class TextCheck : public Words, public ::testing::WithParamInterface<CheckCase> {};

json entriesOf(std::initializer_list<json> texts)
{
    json entries = json::array();
    for (const json& text : texts)
        entries.push_back({{"text", text}, {"seconds", 2}});
    return {{"entries", entries}};
}

TEST_P(TextCheck, SaysWhatCannotBeShownAsWritten)
{
    const CheckCase& c = GetParam();
    writeIntro(c.show);
    std::string notAFont;
    for (int i = 0; i < 200; ++i)
        notAFont += "These are words, not glyphs. ";
    work.write("assets/fake.ttf", notAFont);
    const ExitStatus status = run({"--check"});
    ASSERT_TRUE(status.exited) << describe(status);
    EXPECT_EQ(status.code, c.problem ? 1 : 0) << joined(program->errorLines());
    const std::vector<std::string> lines = program->errorLines();
    ASSERT_FALSE(lines.empty());
    if (c.line.empty()) {
        EXPECT_EQ(lines.back(), "Check: 0 problems, 0 notes.") << joined(lines);
        return;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << "wanted:\n  " << c.line << "\nsaid:\n"
                                                                          << joined(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Words, TextCheck,
    ::testing::Values(
        CheckCase{"sound", entriesOf({{{"en", "Hello"}, {"de", "Grüße, Ελλάδα, Привет"}}}), "", false},
        CheckCase{"missing_glyphs", entriesOf({"Hi 中文 中"}),
                  "Check: Problem: Entry 1 (\"Hi 中文 中\") of assets/show.json: the program's own font, "
                  "DejaVuSans.ttf, has no glyph for 中 (U+4E2D), 文 (U+6587); each shows as a box.",
                  true},
        CheckCase{"missing_glyphs_in_one_language", entriesOf({{{"en", "Tea"}, {"ja", "お茶"}}}),
                  "Check: Problem: Entry 1 (\"Tea\") of assets/show.json: the program's own font, DejaVuSans.ttf, has "
                  "no glyph for お (U+304A), 茶 (U+8336) in ja; each shows as a box.",
                  true},
        CheckCase{"missing_font",
                  {{"entries", {{{"text", "Hello"}, {"font", "assets/gone.ttf"}}}}},
                  "Check: Problem: Entry 1 (\"Hello\") of assets/show.json names font assets/gone.ttf, which cannot be "
                  "used (no such file): its words are drawn in the program's own font.",
                  true},
        CheckCase{"not_a_font",
                  {{"font", "assets/fake.ttf"}, {"entries", {{{"text", "Hello"}}}}},
                  "Check: Problem: Entry 1 (\"Hello\") of assets/show.json names font assets/fake.ttf, which cannot be "
                  "used (unknown file format): its words are drawn in the program's own font.",
                  true},
        CheckCase{"empty_text", entriesOf({{{"de", "Hallo"}, {"en", " \n "}}}),
                  "Check: Note: Entry 1 (\"Hallo\") of assets/show.json has an empty text in en: nothing is drawn.",
                  false},
        CheckCase{"off_the_canvas",
                  {{"entries", {{{"text", "A line much too long to stay"}, {"textPosition", {1800, 540}}}}}},
                  "Check: Note: Entry 1 (\"A line much t...\") of assets/show.json runs off the canvas: what lies "
                  "outside is not seen.",
                  false},
        CheckCase{"a_language_lacking",
                  entriesOf({{{"en", "One"}, {"de", "Eins"}}, {{"en", "Two"}}, "Plain"}),
                  "Check: Note: Entry 2 (\"Two\") of assets/show.json has no text in de, which other texts have: where "
                  "one of those is chosen, it shows in another language it has.",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
