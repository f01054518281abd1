// screen.cpp -- screen memory and the loaded palette, shared by both backends.
#include <algorithm>

#include "platform/platform.h"

std::array<std::uint8_t, SCREEN_BYTES> screenMemory{};
std::array<std::uint8_t, PALETTE_BYTES> currentPalette{};

std::uint8_t widenComponent(std::uint8_t component)
{
    const unsigned v = std::min<unsigned>(component, 63);
    return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}
