// A clip as a texture's picture, decoded ahead on its worker: the picture
// of each moment, forwards, back to an earlier one, and held after the end;
// which files are clips. The clip is made by Debian's ffmpeg.

#include "assets/clip_picture.h"

#include "support/test_support.h"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ClipFiles, AreKnownByTheirNames)
{
    const struct {
        const char* path;
        bool clip;
    } cases[] = {
        {"logo.mp4", true}, {"assets/LOGO.WebM", true}, {"a.mov", true}, {"a.mkv", true},
        {"a.mp4.png", false}, {"mp4", false}, {"folder.mp4/picture", false}, {"a.gif", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipPicture::isClipFile(c.path), c.clip) << c.path;
}

TEST(ClipPictures, ShowThePictureOfEachMomentInAnyOrder)
{
    TempDir dir;
    const std::string path = dir.path("logo.mp4");
    // Half a second each of red, green and blue
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i color=c=red:s=64x36:d=0.5:r=30 -f lavfi -i color=c=green:s=64x36:d=0.5:r=30 "
        "-f lavfi -i color=c=blue:s=64x36:d=0.5:r=30 -filter_complex '[0][1][2]concat=n=3:v=1:a=0' "
        "-c:v libx264 -pix_fmt yuv420p '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string why;
    const std::unique_ptr<ClipPicture> clip = ClipPicture::open(path, why);
    ASSERT_NE(clip, nullptr) << why;
    EXPECT_EQ(clip->size(), sf::Vector2u(64, 36));
    EXPECT_NEAR(clip->length(), 1.5, 0.05);
    EXPECT_FALSE(clip->hasSound());

    sf::Texture texture;
    const struct {
        double seconds;
        sf::Color colour;
    } moments[] = {
        {0.0, sf::Color::Red}, {0.7, sf::Color(0, 128, 0)}, {1.2, sf::Color::Blue},
        {0.1, sf::Color::Red},  // back: from the start again
        {0.6, sf::Color(0, 128, 0)}, {9.0, sf::Color::Blue}, // long after its end: its last picture
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.seconds);
        ASSERT_TRUE(clip->showAt(texture, moment.seconds));
        const sf::Color seen = texture.copyToImage().getPixel(32, 18);
        EXPECT_NEAR(seen.r, moment.colour.r, 12);
        EXPECT_NEAR(seen.g, moment.colour.g, 12);
        EXPECT_NEAR(seen.b, moment.colour.b, 12);
    }
}

TEST(ClipPictures, AFileThatIsNoClipSaysWhy)
{
    TempDir dir;
    std::string why;
    EXPECT_EQ(ClipPicture::open(dir.write("logo.mp4", "not a clip"), why), nullptr);
    EXPECT_EQ(why.rfind("FFmpeg cannot play it: ", 0), 0u) << why;
}

} // namespace
