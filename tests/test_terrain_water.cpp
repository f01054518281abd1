// Water-level preparation: heights lowered by the water level, with
// everything up to one unit above it turned to water.
#include <gtest/gtest.h>

#include <utility>

#include "scene/scene.h"
#include "terrain/water_level.h"
#include "terrain_scene.h"
#include "test_scene.h"

using WaterLevelTest = SceneTest;

namespace {

// Both ends of the map and a point in between, as (column, row).
constexpr std::pair<int, int> SPOTS[] = {{1, 1}, {512, 512}, {300, 17}};

}  // namespace

TEST_F(WaterLevelTest, HeightsAfterOnePress)
{
    struct Case {
        // Held as ints so a failure message prints numbers, not characters; waterLevel and before
        // must fit 0 to 255, since both are narrowed to bytes.
        int waterLevel, before, after;
    };
    // 92 - 90 leaves 2, while differences of 1, 0 or less, such as 5 - 90, all give 1 instead of
    // wrapping round a byte.
    const Case cases[] = {
        {90, 249, 159}, {90, 92, 2}, {90, 91, 1},   {90, 90, 1},   {90, 5, 1},    {90, 0, 1},
        {0, 0, 1},      {0, 1, 1},   {0, 249, 249}, {248, 249, 1}, {255, 249, 1}, {10, 255, 245},
    };
    for (const Case& c : cases) {
        scene.settings.waterLevel = static_cast<std::uint8_t>(c.waterLevel);
        // Written afresh for each case, because prepareData changes the heights in place.
        for (const auto& [column, row] : SPOTS)
            mapHeight(scene, column, row) = static_cast<std::uint8_t>(c.before);
        prepareData(scene);
        for (const auto& [column, row] : SPOTS)
            EXPECT_EQ(mapHeight(scene, column, row), c.after)
                << "level " << c.waterLevel << ", height " << c.before << " at " << column << "," << row;
    }
}

TEST_F(WaterLevelTest, TwoPressesLowerTwice)
{
    scene.settings.waterLevel = 90;
    mapHeight(scene, 200, 300) = 249;
    prepareData(scene);
    EXPECT_EQ(mapHeight(scene, 200, 300), 159);
    // The second call starts from the stored 159, not the original 249: 159 - 90 = 69.
    prepareData(scene);
    EXPECT_EQ(mapHeight(scene, 200, 300), 69);
}

TEST_F(WaterLevelTest, UngeneratedMapBecomesAllWater)
{
    for (const int level : {0, 90}) {
        // Refilled for each level, as the pass before left the map at WATER_HEIGHT.
        fillMap(0);
        scene.settings.waterLevel = static_cast<std::uint8_t>(level);
        prepareData(scene);
        for (const auto& row : scene.heightMap)
            for (const std::uint8_t h : row)
                ASSERT_EQ(h, WATER_HEIGHT) << "level " << level;
    }
}
