// detailed_shade.h -- the colour of a map point in polygon and full-detail mode.
#pragma once

#include <cstdint>

// Water or land; by day the shadow march, the slope towards the light and
// noise, by night the slope and noise dimmed with the eye distance. A land
// point draws one randomInt(jitter), a water point none.
std::uint8_t detailedShade(std::int16_t x, std::int16_t y);

// detailedShade for a point whose day lightLevel (2..16) is already known,
// as a render that marched every point first has it; by night the level is
// not used.
std::uint8_t detailedShadeLit(std::int16_t x, std::int16_t y, std::uint8_t dayLevel);
