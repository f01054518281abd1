// Night sky: the number of stars and draws, the order of colour and offset,
// and the part of the screen the stars may reach.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "render/night_sky.h"
#include "scene/scene.h"
#include "terrain_scene.h"
#include "test_scene.h"

namespace {

class NightSkyTest : public SceneTest {
   protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        scene.screen.fill(0);
    }
};

struct StarField {
    int stars = 0;         // pixels written
    bool inBounds = true;  // every one at offsets 3,000..37,999 in 110..165
};

StarField inspectStars()
{
    StarField field;
    for (int offset = 0; offset < SCREEN_BYTES; ++offset) {
        const std::uint8_t p = scene.screen[static_cast<std::size_t>(offset)];
        if (p == 0)
            continue;
        ++field.stars;
        if (offset < 3000 || offset > 37999 || p < 110 || p > 165)
            field.inBounds = false;
    }
    return field;
}

}  // namespace

TEST_F(NightSkyTest, DefaultSky)
{
    scene.randomState = 4321;
    drawNightSky(scene);
    EXPECT_EQ(randomStepsBetween(4321, scene.randomState), 702);
    const StarField field = inspectStars();
    EXPECT_TRUE(field.inBounds);
    // A later star on the same pixel replaces an earlier one.
    EXPECT_LE(field.stars, 351);
    EXPECT_GT(field.stars, 330);
}

TEST_F(NightSkyTest, ColourIsDrawnBeforeOffset)
{
    // From state 0 the draws see states 1 and 134775814: upper halves 0 and
    // 2056, so colour 110 at offset 5056 (row 15, column 256).
    scene.settings.starCount = 0;
    scene.randomState = 0;
    drawNightSky(scene);
    EXPECT_EQ(scene.randomState, 134775814u);
    EXPECT_EQ(scene.screen[5056], 110);
    EXPECT_EQ(inspectStars().stars, 1);
}

TEST_F(NightSkyTest, SameStateSameStars)
{
    scene.randomState = 77;
    drawNightSky(scene);
    const auto first = scene.screen;
    scene.screen.fill(0);
    scene.randomState = 77;
    drawNightSky(scene);
    EXPECT_EQ(scene.screen, first);
}

TEST_F(NightSkyTest, ManyStarsStayInTheirRows)
{
    scene.settings.starCount = 32767;
    drawNightSky(scene);
    const StarField field = inspectStars();
    EXPECT_TRUE(field.inBounds);
    EXPECT_GT(field.stars, 20000);
}
