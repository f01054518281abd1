// flight_crew.h -- a live flight's frames drawn on worker threads, each on
// a copy of the scene, while the caller presents the frame before.
//
// A frame is drawn whole from its camera and the flight's start state, so
// it has the same bytes whichever worker draws it; the caller takes the
// frames in the order it started them. A crew of no workers draws each
// frame in the caller's scene when it is started (where the machine gives
// no threads).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "render/free_camera.h"
#include "scene/scene.h"

struct FlightCrew;
struct EndFlightCrew {
    void operator()(FlightCrew* crew) const;  // stops and joins the workers
};
using FlightCrewPtr = std::unique_ptr<FlightCrew, EndFlightCrew>;

// A crew of up to `workers` threads for frames of `scene`'s map, each with
// a copy of the scene; with none (or none that the system grants) it draws
// the frames in the caller's scene. Ending it drops the frames not taken.
FlightCrewPtr makeFlightCrew(const Scene& scene, int workers);

// What a flight's next frame is: a camera to draw, none yet (asked again a
// moment later), or the end of the frames.
enum class NextFrame { draw, none, end };

// Frames until `next` says end: each camera `next` gives is drawn by the
// crew with `scene`'s settings as they are then, while the frames before
// are shown, in order, by `show` (each in `scene` by then: its screen and
// random state as if drawn there). Frames start a share of a frame's time
// apart, at most 120 a second, so that they come evenly. Returns when every
// frame started is shown.
void flyFrames(FlightCrew& crew, Scene& scene, std::uint32_t startState,
               const std::function<NextFrame(Camera&)>& next, const std::function<void(const Camera&)>& show);
