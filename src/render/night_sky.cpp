// night_sky.cpp -- the stars both renderers draw at night in place of the day
// sky, before any terrain, so the terrain covers the stars behind it.
#include "render/night_sky.h"

#include "platform/platform.h"
#include "scene/random_source.h"
#include "scene/scene.h"

void drawNightSky(Scene& scene)
{
    for (int star = 0; star <= scene.settings.starCount; ++star) {
        // Colour before offset: the order of draws is part of the picture.
        const int colour = randomInt(scene, 56) + 110;      // 110..165
        const int offset = randomInt(scene, 35000) + 3000;  // row 9, column 120 .. row 118, column 239
        scene.screen[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(colour);
    }
}
