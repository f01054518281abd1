// scene_run.h -- a scene made as the interactive program makes it: start-up
// defaults, the options over them, Create Map, "P" K times, the render.
#pragma once

#include <cstdint>
#include <vector>

#include "render/free_camera.h"
#include "render_request.h"
#include "scene/scene.h"

// The grain a seed given without one takes: the seed as the random state,
// one step, the new state / 2^32 x 3 + 0.5 (0.5 up to 3.5), as the Grain
// row draws it. It depends on the seed alone, so --seed N repeats.
double grainOfSeed(std::uint32_t seed);

// Start-up as the program makes it: buffers, the clock read once, defaults
// (the seed and then the grain drawn from it); then the options over them.
// False when the buffers cannot be had.
bool setUpScene(Scene& scene, const RenderRequest& request);

// Say the seed and grain on standard error, then Create Map and "P" K
// times; the random state is then where a render begins. `generated`, when
// given, receives the map as Create Map leaves it, before "P".
void makeMap(Scene& scene, const RenderRequest& request, std::vector<std::uint8_t>* generated = nullptr);

// The eye as the settings hold it: each to the nearest whole number, as the
// panel takes it.
void placeEye(Scene& scene, const EyePoint& eye);

// The camera of an eye.
Camera cameraOfEye(const EyePoint& eye);

// The whole run for a scene: set up, generate, prepare, draw, then every
// output asked for. Returns the exit status.
int renderScene(Scene& scene, const RenderRequest& request);
