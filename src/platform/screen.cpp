// screen.cpp -- the palette's widening, shared by every backend.
#include <algorithm>

#include "platform/platform.h"

std::uint8_t widenComponent(std::uint8_t component)
{
    const unsigned v = std::min<unsigned>(component, 63);
    return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}
