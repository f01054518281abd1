// fractal_map.cpp -- placeholder.
#include "terrain/fractal_map.h"

void createMap() {}
void subdivideSquare(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {}
void displaceMidpoint(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                      std::uint16_t)
{
}
