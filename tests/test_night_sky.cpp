// Night sky: the number of stars and draws, the order of colour and offset,
// and the part of the screen the stars may reach.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "render/night_sky.h"
#include "scene/settings.h"
#include "terrain_scene.h"

namespace {

class NightSkyTest : public SceneTest {
   protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        screenMemory.fill(0);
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
        const std::uint8_t p = screenMemory[static_cast<std::size_t>(offset)];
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
    randomState = 4321;
    drawNightSky();
    EXPECT_EQ(randomStepsBetween(4321, randomState), 702);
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
    SceneSettings.starCount = 0;
    randomState = 0;
    drawNightSky();
    EXPECT_EQ(randomState, 134775814u);
    EXPECT_EQ(screenMemory[5056], 110);
    EXPECT_EQ(inspectStars().stars, 1);
}

TEST_F(NightSkyTest, SameStateSameStars)
{
    randomState = 77;
    drawNightSky();
    const auto first = screenMemory;
    screenMemory.fill(0);
    randomState = 77;
    drawNightSky();
    EXPECT_EQ(screenMemory, first);
}

TEST_F(NightSkyTest, ManyStarsStayInTheirRows)
{
    SceneSettings.starCount = 32767;
    drawNightSky();
    const StarField field = inspectStars();
    EXPECT_TRUE(field.inBounds);
    EXPECT_GT(field.stars, 20000);
}
