// water_level.cpp -- placeholder.
#include "terrain/water_level.h"

void prepareData() {}
