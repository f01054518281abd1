// night_sky.cpp -- placeholder.
#include "render/night_sky.h"

void drawNightSky() {}
