// scene_run.cpp -- quarvel-render's scene: the program's own operations in
// the program's order, so the picture is the one it would save.
#include "scene_run.h"

#include <cstdio>

#include "options.h"
#include "outputs.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/free_camera.h"
#include "replay.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

void placeEye(Scene& scene, const EyePoint& eye)
{
    scene.settings.eyeX = nearestWhole(eye.x);
    scene.settings.eyeY = nearestWhole(eye.y);
    scene.settings.eyeLevel = nearestWhole(eye.level);
}

Camera cameraOfEye(const EyePoint& eye)
{
    return {eye.x, eye.y, eye.level, wrapHeading(eye.heading)};
}

double grainOfSeed(std::uint32_t seed)
{
    // The first real the random source draws with the seed as its state, as
    // the panel's Grain row makes a grain of it.
    return static_cast<double>(seed * RANDOM_MULTIPLIER + 1) / 4294967296.0 * 3.0 + 0.5;
}

bool setUpScene(Scene& scene, const RenderRequest& request)
{
    headlessReset();
    if (!allocateBuffers(scene))
        return false;
    headlessSetClock(localClock());
    setDefaults(scene);

    if (request.seed)
        scene.settings.seed = static_cast<std::int32_t>(*request.seed);  // all 32 bits go to the state
    if (request.grain)
        scene.settings.grain = *request.grain;
    else if (request.seed && !request.interactiveGrain)
        scene.settings.grain = grainOfSeed(*request.seed);
    scene.settings.interactiveGrain = request.interactiveGrain;
    scene.settings.waterLevel = request.waterLevel;
    scene.settings.detailedRender = request.mode != RenderMode::quick;
    scene.settings.fullDetail = request.mode == RenderMode::full;
    if (request.night) {
        // As the Day/Night row sets it.
        scene.settings.nightTime = true;
        scene.settings.lightX = 0;
        scene.settings.lightY = 1;
        scene.settings.lightElevation = 2;
    } else if (request.light) {
        scene.settings.lightX = request.light->x;
        scene.settings.lightY = request.light->y;
        scene.settings.lightElevation = request.light->elevation;
    }
    placeEye(scene, requestEye(scene, request));
    if (request.jitter)
        scene.settings.jitter = *request.jitter;
    return true;
}

void makeMap(Scene& scene, const RenderRequest& request, std::vector<std::uint8_t>* generated)
{
    if (!request.quiet) {
        // The values read, then the same as options to paste into the next run.
        const std::string grainText =
            request.interactiveGrain ? "interactive grain" : "grain " + realText(scene.settings.grain);
        std::fprintf(stderr, "%.*s: seed %u, %s (%s)\n", static_cast<int>(PROGRAM.size()), PROGRAM.data(),
                     static_cast<std::uint32_t>(scene.settings.seed), grainText.c_str(),
                     seedOptions(scene, request).c_str());
    }

    // Generation, preparation and drawing continue one random sequence, as
    // in the program: the render's noise and stars follow the generator's draws.
    createMap(scene);
    if (generated != nullptr)
        for (const auto& row : scene.heightMap)
            generated->insert(generated->end(), row.begin(), row.end());
    for (long k = 0; k < request.prepareCount; ++k) {
        if (!request.waterLevels.empty())
            scene.settings.waterLevel = request.waterLevels[static_cast<std::size_t>(k)];
        prepareData(scene);
    }
    // A render made in the window may begin wherever the panel's draws left
    // the sequence.
    if (request.randomState)
        scene.randomState = *request.randomState;
}

int renderScene(Scene& scene, const RenderRequest& request)
{
    if (!setUpScene(scene, request))
        return failure("not enough memory for the map");
    // The detail carries on the generator's rule, so it starts from the map
    // before "P" and lowers its own heights after.
    std::vector<std::uint8_t> generated;
    makeMap(scene, request, request.heightDetail ? &generated : nullptr);
    // The map does not depend on the render, so a height map alone skips it.
    if (!request.output.empty()) {
        // The free camera: at heading 0 on a map point, the program's own render.
        const Camera camera = cameraOfEye(requestEye(scene, request));
        const bool drawn = request.mode == RenderMode::quick ? drawFreeQuickView(scene, camera)
                                                             : drawFreePerspective(scene, camera);
        if (!drawn)
            return failure("the render stopped before the end");
    }

    return writeSceneOutputs(scene, request, generated);
}
