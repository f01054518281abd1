// sdl_system.cpp -- the desktop clock and memory accounting.
//
// The grids are static storage, so the memory service only accounts for
// blocks: there is no largest-free-block figure on the desktop, so plenty is
// reported and every block is granted.
#include <ctime>
#include <limits>

#include "platform/platform.h"

ClockTime readClock()
{
    timespec now{};
    std::tm local{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &local) == nullptr)
        return {0, 0, 0, 0};
    // A leap second reads as the last ordinary one.
    const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(seconds), static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}

std::size_t maxAvail() { return std::numeric_limits<std::size_t>::max(); }

bool allocateBlock(std::size_t) { return true; }

void freeBlock(std::size_t) {}
