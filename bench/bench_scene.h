// bench_scene.h -- the scene the render benchmarks draw: the defaults with a
// map made from a fixed seed and lowered by the water level, as "Create Map"
// and "P" leave it.
#pragma once

#include "../tests/test_scene.h"
#include "platform/headless/headless.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

inline void prepareBenchScene(bool detailed, bool fullDetail)
{
    headlessReset();
    allocateBuffers(scene);
    setDefaults(scene);
    scene.settings.seed = 1234;
    scene.settings.grain = 2.0;
    createMap(scene);
    prepareData(scene);
    scene.settings.detailedRender = detailed;
    scene.settings.fullDetail = fullDetail;
}
