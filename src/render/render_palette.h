// render_palette.h -- the 256 colours every landscape picture is drawn in.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "scene/scene.h"

// Named index ranges of the render palette (first, last).
inline constexpr std::uint8_t BLUE_RANGE[2] = {1, 32};
inline constexpr std::uint8_t SHORE_RANGE[2] = {33, 42};
inline constexpr std::uint8_t GREEN_RANGE[2] = {43, 105};
inline constexpr std::uint8_t DARK_GREEN_RANGE[2] = {106, 110};
inline constexpr std::uint8_t GREY_RANGE[2] = {111, 166};
inline constexpr std::uint8_t RED_RANGE[2] = {167, 255};

// How the table is filled; 'G' (either case) is the only kind defined.
inline constexpr char paletteKind = 'G';

// The table for a palette kind: entry 0 black, and for 'G' the six ranges.
std::array<std::uint8_t, PALETTE_BYTES> buildRenderPalette(char kind);

// Build the table of paletteKind and make it the scene's palette.
void loadRenderPalette(Scene& scene);
