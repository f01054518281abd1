// sdl_system.cpp -- the desktop clock, memory accounting and the reason for a
// failed save.
//
// The grids are static storage, so the memory service only accounts for
// blocks: there is no largest-free-block figure on the desktop, so plenty is
// reported and every block is granted.
#include <ctime>
#include <limits>
#include <string>

#include "platform/platform.h"

ClockTime readClock() { return localClock(); }

std::size_t maxAvail() { return std::numeric_limits<std::size_t>::max(); }

bool allocateBlock(std::size_t) { return true; }

void freeBlock(std::size_t) {}

void saveFailed(std::string_view why) { consoleError("quarvel: " + std::string(why)); }
