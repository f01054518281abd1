// water_level.cpp -- lowering the map by the water level, so the sea lies at
// height 1 (WATER_HEIGHT) and every point at or below it becomes water.
#include "terrain/water_level.h"

#include "scene/scene.h"

void prepareData(Scene& scene)
{
    const int waterLevel = scene.settings.waterLevel;
    // Each new height depends only on the old one, so the order of the
    // points is free; the rows are walked in storage order.
    for (auto& row : scene.heightMap) {
        for (std::uint8_t& height : row) {
            const int d = height - waterLevel;  // -255..255
            height = d < 1 ? WATER_HEIGHT : static_cast<std::uint8_t>(d);
        }
    }
}
