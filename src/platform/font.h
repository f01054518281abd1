// font.h -- the 8 x 8 glyphs of the text cells.
#pragma once

#include <array>
#include <cstdint>

// One glyph per character code, 8 rows from the top, bit 7 the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// The glyph of a character code; codes without a design of their own show a
// blank cell.
const Glyph& glyphFor(std::uint8_t code);
