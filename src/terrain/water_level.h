// water_level.h -- lowering the map by the water level.
#pragma once

#include "scene/scene.h"

// Lower every height by waterLevel; whatever ends below 1 becomes water
// (WATER_HEIGHT). Runs to the end without testing the keyboard.
void prepareData(Scene& scene);
