// detailed_shade.h -- the colour of a map point in polygon and full-detail mode.
#pragma once

#include <cstdint>
#include <span>

#include "scene/settings.h"

// Water or land; by day the shadow march, the slope towards the light and
// noise, by night the slope and noise dimmed with the eye distance. A land
// point draws one randomInt(jitter), a water point none.
std::uint8_t detailedShade(std::int16_t x, std::int16_t y);

// The shading split in two for a render that shades a point many times:
// what a point's colour takes besides its noise draw, worked out once, and
// the colour with a fresh draw. detailedShade(x, y) is
// detailedShadeDrawn(detailedShadePoint(x, y, its march)).
struct ShadePoint {
    std::int16_t landTerm;     // land: v + 28 less the noise by day, slopeShade + 23 less halfJitter by night
    std::uint8_t waterColour;  // water: its colour (9..20); 0 for land
    std::uint16_t distance;    // by night the eyeDistance (100 and more), by day 0
};

// dayLevel: the point's lightLevel by day (2..16), not used by night.
ShadePoint detailedShadePoint(std::int16_t x, std::int16_t y, std::uint8_t dayLevel);

// detailedShadePoint for the columns 2..MAP_COLS - 1 of map row y (2..MAP_ROWS),
// with their day levels, [column - 1] in both.
void detailedShadeRow(std::int16_t y, std::span<const std::uint8_t, MAP_COLS> dayLevels,
                      std::span<ShadePoint, MAP_COLS> points);

// A land point draws one randomInt(jitter), a water point none.
std::uint8_t detailedShadeDrawn(const ShadePoint& point);
