// --init's choices that no picture shows at a glance: the fit a picture's
// shape gets, and the order of the names a camera or a person gives.

#include "author/init.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InitFit, CoversWhenTheShapeIsNearTheCanvasAndContainsOtherwise)
{
    const struct {
        unsigned int width, height;
        const char* fit;
    } cases[] = {
        {1920, 1080, "cover"},   // the canvas's own shape
        {4000, 2250, "cover"},
        {1920, 1200, "cover"},   // 16:10 loses a tenth: still near
        {2400, 1080, "contain"}, // 20:9, a phone's screen, cut by a fifth
        {4032, 3024, "contain"}, // 4:3, a phone's photo
        {6000, 4000, "contain"}, // 3:2, a camera's
        {1080, 1920, "contain"}, // upright
        {1000, 1000, "contain"},
        {0, 0, "contain"},       // no size known
    };
    for (const auto& c : cases)
        EXPECT_STREQ(fitFor(c.width, c.height), c.fit) << c.width << "x" << c.height;
}

TEST(InitOrder, NumbersInNamesCountByValueAndLetterCaseAside)
{
    const struct {
        const char* first;
        const char* second;
    } inOrder[] = {
        {"IMG_9.jpg", "IMG_10.jpg"},
        {"IMG_0009.jpg", "IMG_0010.jpg"},
        {"shot 2.png", "shot 10.png"},
        {"a.jpg", "B.jpg"},
        {"beach.jpg", "beach2.jpg"},
        {"2.jpg", "10.jpg"},
        {"IMG_9.JPG", "IMG_9.jpg"},  // alike but for case: still one order
        {"IMG_09.jpg", "IMG_9.jpg"}, // or for a zero
    };
    for (const auto& pair : inOrder) {
        EXPECT_TRUE(comesBefore(pair.first, pair.second)) << pair.first << " before " << pair.second;
        EXPECT_FALSE(comesBefore(pair.second, pair.first)) << pair.second << " after " << pair.first;
    }
    EXPECT_FALSE(comesBefore("same.jpg", "same.jpg"));
}

} // namespace
