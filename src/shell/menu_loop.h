// menu_loop.h -- the menu loop and the light-vector editor.
#pragma once

#include "scene/scene.h"

// Poll the keyboard, move the cursor, edit settings in place and run the
// commands until Quit is selected (or the user asks to quit).
void menuLoop(Scene& scene);
