// clock.cpp -- the machine's local time of day, for the desktop clock and quarvel-render.
#include <time.h>

#include <ctime>

#include "platform/platform.h"

ClockTime localClock()
{
    timespec now{};
    std::tm local{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &local) == nullptr)
        return {0, 0, 0, 0};
    // A leap second reads as the last ordinary one: the clock's seconds run 0..59.
    const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(seconds), static_cast<std::uint8_t>(now.tv_nsec / 10'000'000)};
}
