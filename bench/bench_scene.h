// bench_scene.h -- the scene the render benchmarks draw: the defaults with a
// map made from a fixed seed and lowered by the water level, as "Create Map"
// and "P" leave it.
#pragma once

#include "platform/headless/headless.h"
#include "scene/settings.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

inline void prepareBenchScene(bool detailed, bool fullDetail)
{
    headlessReset();
    allocateBuffers();
    setDefaults();
    SceneSettings.seed = 1234;
    SceneSettings.grain = 2.0;
    createMap();
    prepareData();
    SceneSettings.detailedRender = detailed;
    SceneSettings.fullDetail = fullDetail;
}
