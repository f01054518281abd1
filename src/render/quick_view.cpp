// quick_view.cpp -- placeholder.
#include "render/quick_view.h"

std::uint8_t quickViewShade(std::int16_t, std::int16_t) { return 0; }
std::int32_t quickViewScale(std::int16_t) { return 0; }
bool drawQuickView() { return false; }
bool renderQuickView() { return false; }
