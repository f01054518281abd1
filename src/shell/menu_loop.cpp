// menu_loop.cpp -- placeholder until the menu lands: returns at once.
#include "shell/menu_loop.h"

void menuLoop() {}
