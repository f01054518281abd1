// random_source.cpp -- the random state and its clock seeding.
#include "scene/random_source.h"

#include "platform/platform.h"

std::uint32_t randomState = 0;

void seedFromClock()
{
    const ClockTime now = readClock();
    randomState = std::uint32_t{now.seconds} << 24 | std::uint32_t{now.hundredths} << 16 |
                  std::uint32_t{now.hours} << 8 | std::uint32_t{now.minutes};
}
