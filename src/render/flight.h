// flight.h -- one frame of a flight over the landscape: the picture of the
// current settings, drawn whole from a given random state. The live flight
// of the menu and quarvel-render's flythrough films both draw their frames
// here, so a film frame is exactly the picture of a render at that eye.
#pragma once

#include <cstdint>

#include "scene/scene.h"

// The panel's bounds of the eye; a flight keeps it inside them.
inline constexpr std::int16_t FLIGHT_EYE_MIN = 5;      // eyeX, eyeY
inline constexpr std::int16_t FLIGHT_EYE_MAX = 507;    // eyeX, eyeY
inline constexpr std::int16_t FLIGHT_LEVEL_MIN = 5;    // eyeLevel
inline constexpr std::int16_t FLIGHT_LEVEL_MAX = 300;  // eyeLevel

// Set randomState to `startState`, then draw the picture of SceneSettings
// in its render mode (quick view, or the perspective renderer for polygon
// and full detail) into screen memory, not stopped by a waiting key. Nothing
// is saved; randomState is left as that render leaves it.
void drawFlightFrame(Scene& scene, std::uint32_t startState);

// The same from a free camera (render/free_camera.h): at heading 0 on a map
// point, the picture drawFlightFrame draws from that eye.
struct Camera;
void drawFlightFrame(Scene& scene, const Camera& camera, std::uint32_t startState);
