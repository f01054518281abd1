// library.cpp -- the backend of libquarvel: no device at all.
//
// A library caller's scenes have no device (Scene::device is false), so the
// core never asks for a key, a window or the speaker; these answer as a
// machine without them would. Nothing here keeps state, so any number of
// threads may run scenes at once. The clock reads 00:00:00.00, as
// quarvel-headless's does by default, so a new scene's defaults are the same
// in every process.
#include <algorithm>

#include "platform/platform.h"

bool detectVga()
{
    return false;
}
void setGraphicsMode(ScreenSpan screen)
{
    std::fill(screen.begin(), screen.end(), std::uint8_t{0});
}
void restoreTextMode() {}
void loadPalette(std::span<const std::uint8_t, PALETTE_BYTES>) {}
void presentFrame() {}
void setTitleNote(std::string_view) {}

bool keyPressed()
{
    return false;
}
bool keyFreeFor(std::uint32_t)
{
    return true;
}
std::uint8_t readKey()
{
    return KEY_ESC;
}
void discardKeys() {}
void idle() {}
bool quitRequested()
{
    return true;
}

void beep() {}

ClockTime readClock()
{
    return {0, 0, 0, 0};
}

int flightWorkers()
{
    return 0;
}
