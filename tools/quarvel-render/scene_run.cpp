// scene_run.cpp -- quarvel-render's scene: the program's own operations in
// the program's order, so the picture is the one it would save.
#include "scene_run.h"

#include <cstdio>

#include "options.h"
#include "outputs.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/perspective.h"
#include "render/quick_view.h"
#include "replay.h"
#include "scene/random_source.h"
#include "scene/settings.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

double grainOfSeed(std::uint32_t seed)
{
    // The first real the random source draws with the seed as its state, as
    // the panel's Grain row makes a grain of it.
    return static_cast<double>(seed * RANDOM_MULTIPLIER + 1) / 4294967296.0 * 3.0 + 0.5;
}

bool setUpScene(const RenderRequest& request)
{
    headlessReset();
    if (!allocateBuffers())
        return false;
    headlessSetClock(localClock());
    setDefaults();

    if (request.seed)
        SceneSettings.seed = static_cast<std::int32_t>(*request.seed);  // all 32 bits go to the state
    if (request.grain)
        SceneSettings.grain = *request.grain;
    else if (request.seed && !request.interactiveGrain)
        SceneSettings.grain = grainOfSeed(*request.seed);
    SceneSettings.interactiveGrain = request.interactiveGrain;
    SceneSettings.waterLevel = request.waterLevel;
    SceneSettings.detailedRender = request.mode != RenderMode::quick;
    SceneSettings.fullDetail = request.mode == RenderMode::full;
    if (request.night) {
        // As the Day/Night row sets it.
        SceneSettings.nightTime = true;
        SceneSettings.lightX = 0;
        SceneSettings.lightY = 1;
        SceneSettings.lightElevation = 2;
    } else if (request.light) {
        SceneSettings.lightX = request.light->x;
        SceneSettings.lightY = request.light->y;
        SceneSettings.lightElevation = request.light->elevation;
    }
    if (request.eyeX)
        SceneSettings.eyeX = *request.eyeX;
    if (request.eyeY)
        SceneSettings.eyeY = *request.eyeY;
    if (request.eyeLevel)
        SceneSettings.eyeLevel = *request.eyeLevel;
    if (request.jitter)
        SceneSettings.jitter = *request.jitter;
    return true;
}

void makeMap(const RenderRequest& request)
{
    if (!request.quiet) {
        // The values read, then the same as options to paste into the next run.
        const std::string grainText =
            request.interactiveGrain ? "interactive grain" : "grain " + realText(SceneSettings.grain);
        std::fprintf(stderr, "%.*s: seed %u, %s (%s)\n", static_cast<int>(PROGRAM.size()), PROGRAM.data(),
                     static_cast<std::uint32_t>(SceneSettings.seed), grainText.c_str(),
                     seedOptions(request).c_str());
    }

    // Generation, preparation and drawing continue one random sequence, as
    // in the program: the render's noise and stars follow the generator's draws.
    createMap();
    for (long k = 0; k < request.prepareCount; ++k) {
        if (!request.waterLevels.empty())
            SceneSettings.waterLevel = request.waterLevels[static_cast<std::size_t>(k)];
        prepareData();
    }
    // A render made in the window may begin wherever the panel's draws left
    // the sequence.
    if (request.randomState)
        randomState = *request.randomState;
}

int renderScene(const RenderRequest& request)
{
    if (!setUpScene(request))
        return failure("not enough memory for the map");
    makeMap(request);
    // The map does not depend on the render, so a height map alone skips it.
    if (!request.output.empty()) {
        const bool drawn = request.mode == RenderMode::quick ? drawQuickView() : drawPerspective();
        if (!drawn)
            return failure("the render stopped before the end");
    }

    return writeSceneOutputs(request);
}
