// replay.h -- the options that make quarvel-render's files again, as the PNG
// text chunks, the sidecar and the seed line on standard error give them.
#pragma once

#include <string>
#include <string_view>

#include "render_request.h"
#include "scene/scene.h"
#include "shell/remake.h"  // shellWord

// The seed and grain used: "--seed N --grain X" or "--seed N --interactive-grain".
std::string seedOptions(Scene& scene, const RenderRequest& request);

// The water level, or the levels of the presses in turn: "90" or "90,100".
std::string waterText(const Scene& scene, const RenderRequest& request);

// Everything that makes the picture: the map's options, the render's and --aspect.
std::string pictureOptions(Scene& scene, const RenderRequest& request);

// Everything that makes the height map file: the map's options, its size,
// format, flip and normalization; no render-only option.
std::string heightMapOptions(Scene& scene, const RenderRequest& request);

// The whole command that writes the same files again, names included.
std::string commandLine(Scene& scene, const RenderRequest& request);
