// metadata.h -- the JSON sidecar that tells an engine or a script what a
// height map file holds and how to make it again.
#pragma once

#include <string>

#include "picture/detail_export.h"
#include "picture/height_export.h"
#include "render_request.h"
#include "scene/scene.h"

// What a map with detail below the grid adds: its level and the detailed
// map's own range.
struct DetailFacts {
    int level;
    double lowest;
    double highest;
};

// The sidecar's text: one JSON object with its keys in a fixed order, nothing
// that changes from run to run, ending in a newline. `range` is the map's
// own lowest and highest height; `detail`, when given, the detailed map's.
std::string metadataText(Scene& scene, const RenderRequest& request, HeightRange range,
                         const DetailFacts* detail = nullptr);
