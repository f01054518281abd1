// sdl_system.cpp -- the desktop clock and threads (its memory service is
// platform/plenty_memory.cpp).
#include <algorithm>
#include <ctime>
#include <optional>
#include <thread>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// Set only by the end-to-end driver.
std::optional<ClockTime> fixedClock;

}  // namespace

void fixClock(ClockTime time)
{
    fixedClock = time;
}

ClockTime readClock()
{
    return fixedClock.value_or(localClock());
}

// The flight draws on the spare cores, one left for the window; more than
// three frames at once would only add to the delay of what is shown.
int flightWorkers()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, 3);
}
