// flight.cpp -- a flight frame: a render from a fixed random state, whole.
#include "render/flight.h"

#include "render/perspective.h"
#include "render/quick_view.h"
#include "scene/key_test.h"
#include "scene/random_source.h"
#include "scene/settings.h"

void drawFlightFrame(std::uint32_t startState)
{
    randomState = startState;
    drawWhole = true;
    // Not stopped by a key, so the picture is always complete.
    if (SceneSettings.detailedRender)
        drawPerspective();
    else
        drawQuickView();
    drawWhole = false;
}
