/*
 * Checks how SpriteManager builds sprites from JSON entries over textures held in TextureManager,
 * both of which live in the program's static state. SetUp resets that state and registers two
 * solid textures, 200 by 100 and 101 by 51, so that each entry's rectangle, origin and position
 * can be predicted. One shared table of cases runs twice: once with uploaded textures and once
 * with pictures that are only decoded. Other tests cover missing textures, duplicate keys, lookups
 * and rejected values. A last test loads a photo that is scaled down on load, whose sprites keep
 * the photo's own pixel measures while cutting from the smaller texture.
 */
#include "assets/sprite_manager.h"
#include "assets/texture_manager.h"
#include "support/picture_writers.h"
#include "support/test_support.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

class SpriteCatalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        // The sizes are chosen so that results show: the even size shows full-size rectangles, and
        // the odd size shows how halving rounds.
        ASSERT_TRUE(writeImage(dir.path("wide.png"), 200, 100, sf::Color::Red));
        ASSERT_TRUE(writeImage(dir.path("odd.png"), 101, 51, sf::Color::Blue));
        ASSERT_TRUE(TextureManager::add("wide", dir.path("wide.png"), false));
        ASSERT_TRUE(TextureManager::add("odd", dir.path("odd.png"), false));
    }
    TempDir dir;
};

// What a sprite should end up with: its texture rectangle, its origin and its position.
struct Geometry {
    sf::IntRect rect;
    sf::Vector2f origin;
    sf::Vector2f position;
};

struct BuildCase {
    const char* name;
    json entry;
    Geometry expected;
};

// On the textures "wide" (200 by 100) and "odd" (101 by 51)
const std::vector<BuildCase>& buildCases()
{
    // With no rect given, the rectangle is the whole texture. A width or height of -1 means full
    // size, but other negatives are kept. An offset rectangle keeps the full width even past the
    // edge. Rect values are cut toward zero (10.7 gives 10, -3.7 gives -3), while origins keep
    // their fractions. autocenter takes the whole texture as rectangle and half its size as
    // origin, whatever rect and origin say: 101 by 51 gives 50 by 25. autocenter_place sets the
    // position to 960 by 540. Only exact lowercase names count, so Texture, tex and textures are
    // ignored.
    static const std::vector<BuildCase> cases = {
        {"only texture", {{"texture", "wide"}}, {{0, 0, 200, 100}, {0, 0}, {0, 0}}},
        {"explicit -1 is the full size", {{"texture", "wide"}, {"rectW", -1}, {"rectH", -1}}, {{0, 0, 200, 100}, {0, 0}, {0, 0}}},
        {"other negatives stay", {{"texture", "wide"}, {"rectW", -2}, {"rectH", -5}}, {{0, 0, -2, -5}, {0, 0}, {0, 0}}},
        {"offset rect is not shortened", {{"texture", "wide"}, {"rectX", 10}, {"rectY", 20}}, {{10, 20, 200, 100}, {0, 0}, {0, 0}}},
        {"full rect given", {{"texture", "wide"}, {"rectX", 1}, {"rectY", 2}, {"rectW", 3}, {"rectH", 4}}, {{1, 2, 3, 4}, {0, 0}, {0, 0}}},
        {"fractions", {{"texture", "wide"}, {"originX", 10.5}, {"originY", -0.25}, {"rectX", 10.7}, {"rectY", -3.7}},
         {{10, -3, 200, 100}, {10.5f, -0.25f}, {0, 0}}},
        {"booleans count as 1 and 0", {{"texture", "wide"}, {"originX", true}, {"originY", false}, {"rectX", true}, {"rectW", false}},
         {{1, 0, 0, 100}, {1, 0}, {0, 0}}},
        {"autocenter replaces rect and origin",
         {{"texture", "odd"}, {"autocenter", true}, {"originX", 7}, {"rectX", 3}, {"rectW", 9}},
         {{0, 0, 101, 51}, {50, 25}, {0, 0}}},
        {"autocenter_place alone puts the origin at the centre", {{"texture", "odd"}, {"autocenter_place", true}},
         {{0, 0, 101, 51}, {0, 0}, {960, 540}}},
        {"both centre the picture", {{"texture", "odd"}, {"autocenter", true}, {"autocenter_place", true}},
         {{0, 0, 101, 51}, {50, 25}, {960, 540}}},
        {"place false", {{"texture", "odd"}, {"autocenter_place", false}, {"autocenter", false}}, {{0, 0, 101, 51}, {0, 0}, {0, 0}}},
        // Members that are no property, sorted before, between and after the
        // real ones, and names that only begin like one
        {"other members are ignored wherever they sort",
         {{"!", 1}, {"Texture", "odd"}, {"autocenter_", true}, {"origin", 1}, {"originX", 4}, {"originXY", 9},
          {"originY", 5}, {"rect", 1}, {"rectH", 6}, {"rectHW", 7}, {"rectW", 8}, {"rectX", 1}, {"rectY", 2},
          {"tex", "odd"}, {"texture", "wide"}, {"textures", "odd"}, {"zz", 1}, {"\xc3\xa9", 1}},
         {{1, 2, 8, 6}, {4, 5}, {0, 0}}},
    };
    return cases;
}

TEST_F(SpriteCatalogue, BuildsEachSpriteFromItsEntry)
{
    // Each row loads into an empty store under the key s.
    for (const BuildCase& c : buildCases()) {
        SCOPED_TRACE(c.name);
        SpriteManager::spriteStore.clear();
        CaptureErrors errors;
        EXPECT_TRUE(SpriteManager::loadEntries(json{{"sprites", {{"s", c.entry}}}}));
        expectLines(errors.lines(), {});
        const sf::Sprite* sprite = SpriteManager::get("s");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), TextureManager::get(c.entry["texture"].get<std::string>()));
        EXPECT_EQ(sprite->getTextureRect(), c.expected.rect);
        EXPECT_EQ(sprite->getOrigin(), c.expected.origin);
        EXPECT_EQ(sprite->getPosition(), c.expected.position);
        // Properties that no entry sets keep their defaults: white colour, scale 1 and no
        // rotation.
        EXPECT_EQ(sprite->getColor(), sf::Color::White);
        EXPECT_EQ(sprite->getScale(), sf::Vector2f(1, 1));
        EXPECT_EQ(sprite->getRotation(), 0.f);
    }
}

// The check loads pictures without making textures: each sprite must still
// get the rectangle, origin and place that the picture's size gives
TEST_F(SpriteCatalogue, OnPicturesOnlyDecodedGetsTheSameGeometryAndNoTexture)
{
    // With uploads off, add only decodes the picture, so no texture is stored; the sprite's
    // geometry must still come from the decoded picture's size.
    resetProgramState();
    TextureManager::uploads = false;
    ASSERT_TRUE(TextureManager::add("wide", dir.path("wide.png"), false));
    ASSERT_TRUE(TextureManager::add("odd", dir.path("odd.png"), false));
    ASSERT_TRUE(TextureManager::textureStore.empty());
    for (const BuildCase& c : buildCases()) {
        SCOPED_TRACE(c.name);
        SpriteManager::spriteStore.clear();
        CaptureErrors errors;
        EXPECT_TRUE(SpriteManager::loadEntries(json{{"sprites", {{"s", c.entry}}}}));
        expectLines(errors.lines(), {});
        const sf::Sprite* sprite = SpriteManager::get("s");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getTextureRect(), c.expected.rect);
        EXPECT_EQ(sprite->getOrigin(), c.expected.origin);
        EXPECT_EQ(sprite->getPosition(), c.expected.position);
    }
    // A texture key that is not stored is reported as when uploading
    CaptureErrors errors;
    // An unknown texture key gives the same line as in the uploading case, and no sprite is
    // stored.
    EXPECT_TRUE(SpriteManager::loadEntries(json{{"sprites", {{"n", {{"texture", "nope"}}}}}}));
    expectLines(errors.lines(), {"TextureManager: Texture with key nope does not exist."});
    EXPECT_FALSE(SpriteManager::has("n"));
}

TEST_F(SpriteCatalogue, MissingTextureSkipsTheEntry)
{
    CaptureErrors errors;
    // Sprite a names a texture that does not exist; that gives TextureManager's line and no line
    // of its own. Sprite c has no texture at all, which gives the Missing TEXTURE line. Only b is
    // stored.
    EXPECT_TRUE(SpriteManager::loadEntries(
        json{{"sprites", {{"a", {{"texture", "nope"}}}, {"b", {{"texture", "wide"}}}, {"c", {{"rectX", 1}}}}}}));
    expectLines(errors.lines(), {"TextureManager: Texture with key nope does not exist.",
                                 "SpriteManager: Missing TEXTURE property for [c]"});
    EXPECT_FALSE(SpriteManager::has("a"));
    EXPECT_TRUE(SpriteManager::has("b"));
    EXPECT_EQ(SpriteManager::spriteStore.size(), 1u);
}

TEST_F(SpriteCatalogue, SecondLoadKeepsTheFirstSprite)
{
    const std::string first = dir.write("first.json", R"({"sprites": {"s": {"texture": "wide"}}})");
    const std::string second = dir.write("second.json", R"({"sprites": {"s": {"texture": "odd", "rectX": 5}, "t": {"texture": "odd"}}})");
    CaptureErrors errors;
    ASSERT_TRUE(SpriteManager::load(first));
    sf::Sprite* held = SpriteManager::get("s");
    // Unlike music entries, a sprite key already present is kept. The second file's s is refused
    // with one line, the pointer from the first load stays valid with its first texture and
    // rectangle, and the new key t is still added.
    EXPECT_TRUE(SpriteManager::load(second));
    expectLines(errors.lines(), {"SpriteManager: Sprite with key s already exists."});
    EXPECT_EQ(SpriteManager::get("s"), held);
    EXPECT_EQ(held->getTexture(), TextureManager::get("wide"));
    EXPECT_EQ(held->getTextureRect(), sf::IntRect(0, 0, 200, 100));
    EXPECT_TRUE(SpriteManager::has("t"));
}

TEST_F(SpriteCatalogue, LookupsShareOneObjectAndNeverAdd)
{
    ASSERT_TRUE(SpriteManager::loadEntries(json{{"sprites", {{"Title", {{"texture", "wide"}}}}}}));
    sf::Sprite* one = SpriteManager::get("Title");
    one->setColor(sf::Color(255, 255, 255, 10));
    // get hands out the stored sprite itself, so a colour set through one lookup is seen by the
    // next one.
    EXPECT_EQ(SpriteManager::get("Title"), one);
    EXPECT_EQ(SpriteManager::get("Title")->getColor().a, 10);
    CaptureErrors errors;
    // Lookup is case-sensitive. Each failed get logs its own line and adds nothing to the store.
    EXPECT_EQ(SpriteManager::get("title"), nullptr);
    EXPECT_EQ(SpriteManager::get("title"), nullptr);
    expectLines(errors.lines(), {"SpriteManager: Sprite with key title does not exist.",
                                 "SpriteManager: Sprite with key title does not exist."});
    EXPECT_EQ(SpriteManager::spriteStore.size(), 1u);
}

TEST_F(SpriteCatalogue, WrongTypesAndRangesSkipTheEntryInOneLine)
{
    struct Case {
        const char* property;
        json value;
    };
    // Out of range are originY 1e39, past a float, and rect values outside a 32-bit int:
    // 2147483648 is one past its top. autocenter and autocenter_place need true booleans, so 1 and
    // 0 are refused here, though booleans count as numbers for origin and rect.
    const Case cases[] = {
        {"texture", 5},        {"texture", nullptr},     {"texture", json::array({"wide"})},
        {"originX", "1"},      {"originY", nullptr},     {"originX", json::object()}, {"originY", 1e39},
        {"rectX", "10"},       {"rectY", nullptr},       {"rectW", json::array()},    {"rectH", 2147483648.0},
        {"rectX", -3e9},       {"rectW", 9223372036854775807LL},
        {"autocenter", 1},     {"autocenter", "true"},   {"autocenter_place", nullptr}, {"autocenter_place", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " = " + c.value.dump());
        SpriteManager::spriteStore.clear();
        json entry{{"texture", "wide"}};
        entry[c.property] = c.value;
        CaptureErrors errors;
        // A good entry is loaded beside the bad one, to show that only the bad entry is skipped.
        EXPECT_TRUE(SpriteManager::loadEntries(json{{"sprites", {{"bad", entry}, {"good", {{"texture", "odd"}}}}}}));
        expectLines(errors.lines(), {std::string("SpriteManager: Invalid ") + c.property + " property for [bad]*"});
        EXPECT_FALSE(SpriteManager::has("bad"));
        EXPECT_TRUE(SpriteManager::has("good"));
    }
}

} // namespace

namespace {

// A photo larger than a texture may be is scaled down as it loads, yet its
// sprites are given in its own pixels: each covers the canvas area it would
// have had, cut from the smaller texture and scaled back up
TEST(ScaledPictureSprites, CoverTheCanvasAreaTheyWouldHaveHad)
{
    resetProgramState();
    TempDir dir;
    // The photo is four coloured quarters, 4800 by 2700. It loads as a 1920 by 1080 texture, which
    // is 0.4 of its size on each side.
    ASSERT_TRUE(writeJpeg(dir.path("photo.jpg"), quarters(4800, 2700)));
    CaptureErrors errors;
    ASSERT_TRUE(TextureManager::add("photo", dir.path("photo.jpg"), false));
    // size is the picture's own size, and loaded is the size of the texture made from it.
    const TextureManager::Picture photo = *TextureManager::picture("photo");
    EXPECT_EQ(photo.size, sf::Vector2u(4800, 2700));
    EXPECT_EQ(photo.loaded, sf::Vector2u(1920, 1080));
    EXPECT_EQ(photo.texture->getSize(), sf::Vector2u(1920, 1080));
    const struct {
        const char* key;
        json entry;
        sf::FloatRect bounds; // on the canvas, as the picture's own pixels put it
        sf::IntRect cut;      // from the texture
    } cases[] = {
        {"whole", {{"texture", "photo"}}, {0, 0, 4800, 2700}, {0, 0, 1920, 1080}},
        {"quarter", {{"texture", "photo"}, {"rectX", 2400}, {"rectW", 2400}, {"rectH", 1350}}, {0, 0, 2400, 1350}, {960, 0, 960, 540}},
        {"off the grid", {{"texture", "photo"}, {"rectX", 1001}, {"rectY", 7}, {"rectW", 1333}, {"rectH", 999}},
         {0, 0, 1333, 999}, {400, 3, 534, 399}},
        {"centred", {{"texture", "photo"}, {"autocenter", true}, {"autocenter_place", true}},
         {960 - 2400, 540 - 1350, 4800, 2700}, {0, 0, 1920, 1080}},
        {"by its origin", {{"texture", "photo"}, {"rectX", 2400}, {"rectY", 1350}, {"rectW", 2400}, {"rectH", 1350},
                           {"originX", 1200}, {"originY", 675}, {"autocenter_place", true}},
         {960 - 1200, 540 - 675, 2400, 1350}, {960, 540, 960, 540}},
        {"fitted", {{"texture", "photo"}, {"rectX", 2400}, {"rectW", 2400}, {"rectH", 1350}, {"fit", "contain"}},
         {0, 0, 1920, 1080}, {960, 0, 960, 540}},
        {"mirrored", {{"texture", "photo"}, {"rectX", 4800}, {"rectW", -4800}}, {0, 0, 4800, 2700}, {1920, 0, -1920, 1080}},
    };
    json sprites;
    for (const auto& c : cases)
        sprites[c.key] = c.entry;
    ASSERT_TRUE(SpriteManager::loadEntries(json{{"sprites", sprites}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const sf::Sprite* sprite = SpriteManager::get(c.key);
        ASSERT_NE(sprite, nullptr);
        // The expected cuts fit rounding each edge by 0.4 and taking the difference. Off the grid:
        // left 1001 gives 400.4, so 400, and right 2334 gives 933.6, so 934, for a width of 534.
        // Top 7 gives 2.8, so 3, and bottom 1006 gives 402.4, so 402, for a height of 399. The
        // scale then stretches the cut back to 1333 by 999 on the canvas. The mirrored row's
        // negative width stays negative: 4800 and -4800 give 1920 and -1920.
        EXPECT_EQ(sprite->getTextureRect(), c.cut);
        const sf::FloatRect bounds = sprite->getGlobalBounds();
        EXPECT_NEAR(bounds.left, c.bounds.left, 0.01);
        EXPECT_NEAR(bounds.top, c.bounds.top, 0.01);
        EXPECT_NEAR(bounds.width, c.bounds.width, 0.01);
        EXPECT_NEAR(bounds.height, c.bounds.height, 0.01);
    }
    expectLines(errors.lines(), {});

    // Drawn, the photo's middle is on the canvas's middle, each quarter on its side
    sf::RenderTexture canvas;
    // The centred sprite covers 4800 by 2700 around the canvas centre, so only the photo's middle
    // 1920 by 1080 is drawn, and each quarter fills one quarter of the canvas.
    ASSERT_TRUE(canvas.create(1920, 1080));
    canvas.clear(sf::Color::Black);
    canvas.draw(*SpriteManager::get("centred"));
    canvas.display();
    const sf::Image drawn = canvas.getTexture().copyToImage();
    EXPECT_TRUE(similar(drawn.getPixel(480, 270), sf::Color::Red, 16));
    EXPECT_TRUE(similar(drawn.getPixel(1440, 270), sf::Color::Green, 16));
    EXPECT_TRUE(similar(drawn.getPixel(480, 810), sf::Color::Blue, 16));
    EXPECT_TRUE(similar(drawn.getPixel(1440, 810), sf::Color::Yellow, 16));
    // The edges between the quarters stay on the canvas's middle lines
    EXPECT_TRUE(similar(drawn.getPixel(955, 270), sf::Color::Red, 40));
    EXPECT_TRUE(similar(drawn.getPixel(965, 270), sf::Color::Green, 40));
    // This test has no fixture, so it resets the shared state itself before and after.
    resetProgramState();
}

} // namespace
