// sdl_system.cpp -- the desktop clock, memory accounting and threads.
//
// The grids are static storage, so the memory service only accounts for
// blocks: there is no largest-free-block figure on the desktop, so plenty is
// reported and every block is granted.
#include <algorithm>
#include <ctime>
#include <limits>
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

std::size_t maxAvail()
{
    return std::numeric_limits<std::size_t>::max();
}

bool allocateBlock(std::size_t)
{
    return true;
}

void freeBlock(std::size_t) {}

// The flight draws on the spare cores, one left for the window; more than
// three frames at once would only add to the delay of what is shown.
int flightWorkers()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, 3);
}
