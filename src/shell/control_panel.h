// control_panel.h -- the program's one interactive screen.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "scene/scene.h"

// The palette of the panel: 0 black, 1 dark blue, then four greens.
extern const std::array<std::uint8_t, PALETTE_BYTES> previewPalette;

// Set the graphics mode and draw the whole panel from the settings: frame,
// swatches, legend, text rows 2..20 and the key hints. No thumbnail, no mark.
void drawControlPanel(Scene& scene);

// The thumbnail of every fifth map row and column, then the eye marker.
void drawMapThumbnail(Scene& scene);

// Rewrite one text row (2..20) of the panel in its cell and format.
void drawPanelRow(Scene& scene, int row);
