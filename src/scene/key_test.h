// key_test.h -- the renderers' test for a waiting key, which a picture that
// must be drawn whole (a frame of a flight) turns off.
#pragma once

#include "platform/platform.h"

// True only while a flight frame is drawn: a key typed meanwhile waits for
// the end of the picture instead of ending it. False at start-up, so every
// render the menu runs is stopped by a key as before.
extern bool drawWhole;

// What the renderers ask at every map point or column step: whether a
// waiting key ends the picture now.
inline bool renderStopped()
{
    return !drawWhole && keyPressed();
}
