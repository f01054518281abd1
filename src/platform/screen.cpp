// screen.cpp -- screen memory and the loaded palette, shared by both backends.
#include "platform/platform.h"

std::array<std::uint8_t, SCREEN_BYTES> screenMemory{};
std::array<std::uint8_t, PALETTE_BYTES> currentPalette{};
