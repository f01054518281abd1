// key_test.cpp -- the flag that lets a flight frame be drawn whole.
#include "scene/key_test.h"

bool drawWhole = false;
