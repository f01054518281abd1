// flight.cpp -- a flight frame: a render from a fixed random state, whole.
#include "render/flight.h"

#include "render/free_camera.h"
#include "render/perspective.h"
#include "render/quick_view.h"
#include "scene/key_test.h"
#include "scene/random_source.h"
#include "scene/scene.h"

void drawFlightFrame(Scene& scene, std::uint32_t startState)
{
    scene.randomState = startState;
    scene.drawWhole = true;
    // Not stopped by a key, so the picture is always complete.
    if (scene.settings.detailedRender)
        drawPerspective(scene);
    else
        drawQuickView(scene);
    scene.drawWhole = false;
}

void drawFlightFrame(Scene& scene, const Camera& camera, std::uint32_t startState)
{
    scene.randomState = startState;
    scene.drawWhole = true;
    if (scene.settings.detailedRender)
        drawFreePerspective(scene, camera);
    else
        drawFreeQuickView(scene, camera);
    scene.drawWhole = false;
}
