// night_sky.h -- the stars drawn in place of the day sky.
#pragma once

#include "scene/scene.h"

// starCount + 1 stars, each a grey randomInt(56) + 110 drawn before its
// offset randomInt(35000) + 3000 in screen memory.
void drawNightSky(Scene& scene);
