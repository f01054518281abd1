// control_panel.cpp -- placeholder until the panel lands.
#include "shell/control_panel.h"

const std::array<std::uint8_t, PALETTE_BYTES> previewPalette{};
void drawControlPanel() { setGraphicsMode(); }
void drawMapThumbnail() {}
void drawPanelRow(int) {}
