// metadata.h -- the JSON sidecar that tells an engine or a script what a
// height map file holds and how to make it again.
#pragma once

#include <string>

#include "picture/height_export.h"
#include "render_request.h"
#include "scene/scene.h"

// The sidecar's text: one JSON object with its keys in a fixed order, nothing
// that changes from run to run, ending in a newline. `range` is the map's
// own lowest and highest height.
std::string metadataText(Scene& scene, const RenderRequest& request, HeightRange range);
