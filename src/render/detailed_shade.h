// detailed_shade.h -- the colour of a map point in polygon and full-detail mode.
#pragma once

#include <cstdint>

// Water or land; by day the shadow march, the slope towards the light and
// noise, by night the slope and noise dimmed with the eye distance. A land
// point draws one randomInt(jitter), a water point none.
std::uint8_t detailedShade(std::int16_t x, std::int16_t y);

// The same colour for a point whose day lightLevel (its shadowMarch) is
// already known, so a renderer that shades a point several times marches it
// once; the level is ignored at night. Draws as detailedShade does.
std::uint8_t detailedShadeLit(std::int16_t x, std::int16_t y, std::uint8_t lightLevel);
