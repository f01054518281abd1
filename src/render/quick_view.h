// quick_view.h -- the fast perspective view: one rectangle per map point.
#pragma once

#include <cstdint>

#include "scene/scene.h"

// The colour index of map point (column, row) for the quick view: water or
// land, lit by the shadow march by day or by the eye distance by night, land
// with one randomInt(jitter) of noise drawn after the march.
std::uint8_t quickViewShade(Scene& scene, std::int16_t column, std::int16_t row);

// The horizontal projection factor for an eye row: 320 / (MAP_COLS /
// (MAP_ROWS + eyeY)) to the nearest whole number, a half going up.
std::int32_t quickViewScale(std::int16_t eyeY);

// Draw the quick view into screen memory, from the farthest row to the
// nearest. A waiting key ends it at once; returns true when it completed.
bool drawQuickView(Scene& scene);
