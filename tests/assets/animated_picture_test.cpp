// Animated pictures in the texture store: every frame kept, and the texture
// made to hold the frame of each moment of its entry's slot.
#include "assets/animated_picture.h"
#include "assets/texture_manager.h"
#include "pictures/decode.h"
#include "support/picture_writers.h"
#include "support/test_support.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

class AnimatedPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        const std::vector<TestPicture> frames = {TestPicture(40, 30, sf::Color::Red), TestPicture(40, 30, sf::Color::Green),
                                                 TestPicture(40, 30, sf::Color::Blue)};
        // A tenth, a tenth (0 shows as a browser shows it) and a quarter: 0.45 s a run
        ASSERT_TRUE(writeGif(dir.path("dance.gif"), frames, {10, 0, 25}));
        ASSERT_TRUE(writeAnimatedWebp(dir.path("dance.webp"), frames, {100, 100, 250}));
        ASSERT_TRUE(writeImage(dir.path("still.png"), 4, 4, sf::Color::White));
    }
    void TearDown() override { resetProgramState(); }
    TempDir dir;
};

sf::Color shown(const sf::Texture* texture)
{
    return texture->copyToImage().getPixel(20, 15);
}

TEST_F(AnimatedPictures, TheTextureHoldsTheFrameOfEachMomentLoopingByTheirDelays)
{
    const struct {
        double seconds;
        sf::Color colour;
    } moments[] = {
        {0.0, sf::Color::Red},    {0.05, sf::Color::Red},   {0.15, sf::Color::Green}, {0.3, sf::Color::Blue},
        {0.44, sf::Color::Blue},  {0.46, sf::Color::Red},   {0.6, sf::Color::Green},  {0.12, sf::Color::Green},
        {-1.0, sf::Color::Red},   {9.0 + 0.25, sf::Color::Blue},
    };
    for (bool onDemand : {false, true}) {
        for (const char* file : {"dance.gif", "dance.webp"}) {
            SCOPED_TRACE(std::string(file) + (onDemand ? ", on demand" : ""));
            resetProgramState();
            TextureManager::onDemand = onDemand;
            CaptureErrors errors;
            ASSERT_TRUE(TextureManager::loadEntries(
                json{{"textures", {{"dance", {{"file", dir.path(file)}}}, {"still", {{"file", dir.path("still.png")}}}}}}));
            const sf::Texture* dance = TextureManager::get("dance");
            const sf::Texture* still = TextureManager::get("still");
            TextureManager::need(dance);
            TextureManager::need(still);
            ASSERT_TRUE(TextureManager::animated(dance));
            EXPECT_NEAR(TextureManager::animationSeconds(dance), 0.45, 1e-9);
            EXPECT_EQ(TextureManager::picture("dance")->size, sf::Vector2u(40, 30));
            EXPECT_EQ(shown(dance), sf::Color::Red) << "the first frame before any moment";
            for (const auto& moment : moments) {
                TextureManager::animate(dance, moment.seconds);
                EXPECT_EQ(shown(dance), moment.colour) << moment.seconds << " s into the slot";
            }
            // A still picture is left as it is
            EXPECT_FALSE(TextureManager::animated(still));
            EXPECT_EQ(TextureManager::animationSeconds(still), 0.0);
            TextureManager::animate(still, 0.3);
            EXPECT_EQ(still->copyToImage().getPixel(1, 1), sf::Color::White);
            if (onDemand) {
                // Let go, the frames go with the picture; needed again, they are back
                TextureManager::release(dance);
                EXPECT_FALSE(TextureManager::animated(dance));
                TextureManager::animate(dance, 0.15);
                EXPECT_EQ(dance->getSize(), sf::Vector2u(0, 0));
                TextureManager::need(dance);
                EXPECT_TRUE(TextureManager::animated(dance));
                TextureManager::animate(dance, 0.15);
                EXPECT_EQ(shown(dance), sf::Color::Green);
            }
            expectLines(errors.lines(), {});
        }
    }
}

// The frame is put into the texture only when it changes: between two
// moments of one frame, what else was drawn into the texture stays
TEST_F(AnimatedPictures, UploadsAFrameOnlyWhenItChanges)
{
    AnimatedPicture animation(decodeImage(dir.path("dance.gif"), 16384));
    EXPECT_EQ(animation.frameCount(), 3u);
    EXPECT_NEAR(animation.length(), 0.45, 1e-9);
    EXPECT_EQ(animation.size(), sf::Vector2u(40, 30));
    sf::Texture texture;
    ASSERT_TRUE(texture.create(40, 30));
    EXPECT_TRUE(animation.showAt(texture, 0.15));
    EXPECT_EQ(texture.copyToImage().getPixel(0, 0), sf::Color::Green);
    sf::Image marked;
    marked.create(40, 30, sf::Color::Magenta);
    texture.update(marked);
    EXPECT_TRUE(animation.showAt(texture, 0.19));
    EXPECT_EQ(texture.copyToImage().getPixel(0, 0), sf::Color::Magenta) << "the same frame was put in again";
    EXPECT_TRUE(animation.showAt(texture, 0.21));
    EXPECT_EQ(texture.copyToImage().getPixel(0, 0), sf::Color::Blue);
    // A texture of another size is not its to write into
    sf::Texture other;
    ASSERT_TRUE(other.create(8, 8));
    EXPECT_FALSE(animation.showAt(other, 0.0));
}

} // namespace
