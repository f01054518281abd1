// detailed_shade.h -- the colour of a map point in polygon and full-detail mode.
#pragma once

#include <cstdint>
#include <span>

#include "render/shading.h"
#include "scene/scene.h"

// Water or land; by day the shadow march, the slope towards the light and
// noise, by night the slope and noise dimmed with the eye distance. A land
// point draws one randomInt(jitter), a water point none.
std::uint8_t detailedShade(Scene& scene, std::int16_t x, std::int16_t y);

// The shading split in two for a render that shades a point many times:
// what a point's colour takes besides its noise draw, worked out once, and
// the colour with a fresh draw. detailedShade(x, y) is
// detailedShadeDrawn(detailedShadePoint(x, y, its march)); ShadePoint is
// kept with the scene (scene/scene.h).

// dayLevel: the point's lightLevel by day (2..16), not used by night; by
// night the eye distance is taken from `eye`.
ShadePoint detailedShadePoint(Scene& scene, std::int16_t x, std::int16_t y, std::uint8_t dayLevel,
                              const EyeSpot& eye);

// detailedShadePoint for the columns 2..MAP_COLS - 1 of map row y (2..MAP_ROWS),
// with their day levels, [column - 1] in both.
void detailedShadeRow(Scene& scene, std::int16_t y, std::span<const std::uint8_t, MAP_COLS> dayLevels,
                      std::span<ShadePoint, MAP_COLS> points, const EyeSpot& eye);

// A land point draws one randomInt(jitter), a water point none.
std::uint8_t detailedShadeDrawn(Scene& scene, const ShadePoint& point);
