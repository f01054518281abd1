// plenty_memory.cpp -- the memory service of the backends whose grids are
// plain storage (the desktop, the page, libquarvel): there is no
// largest-free-block figure to give, so plenty is reported and every block
// is granted. Headless keeps a budget of its own instead (--memory).
#include <limits>

#include "platform/platform.h"

std::size_t maxAvail()
{
    return std::numeric_limits<std::size_t>::max();
}

bool allocateBlock(std::size_t)
{
    return true;
}

void freeBlock(std::size_t) {}
