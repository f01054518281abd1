// detailed_shade.cpp -- placeholder.
#include "render/detailed_shade.h"

std::uint8_t detailedShade(std::int16_t, std::int16_t) { return 0; }
