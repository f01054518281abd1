// live_flight.h -- the hold on a finished render, and flight from it.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "shell/remake.h"

// Keep the finished picture on the screen until a key ends the hold; the
// whole key is read, the scan code of an extended one included. F (either
// case) flies instead: Up / Down forward and back along the heading, Left /
// Right turn, "," / "." slide sideways, Page Up / Page Down and "+" / "-"
// climb and sink, F moves eight cells a tap or one again; each move draws
// the picture again from `startState`, the random state the held render
// began with; Enter keeps the view (settings, saved
// picture, random state) and goes on holding it, Esc puts back everything
// as it was before the flight and goes on holding the picture of then.
// Each frame's eye goes into `remake`.
void holdPicture(Scene& scene, std::uint32_t startState, RemakeRecord& remake);
