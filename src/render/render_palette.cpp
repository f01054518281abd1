// render_palette.cpp -- placeholder.
#include "render/render_palette.h"

std::array<std::uint8_t, PALETTE_BYTES> buildRenderPalette(char) { return {}; }
void loadRenderPalette() {}
