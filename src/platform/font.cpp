// font.cpp -- the 8 x 8 glyphs of the text cells.
#include "platform/font.h"

namespace {

// Placeholder until the real glyph table lands: a hollow box for every
// printable code, blank for the rest.
constexpr Glyph BOX = {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
constexpr Glyph BLANK = {};

}  // namespace

const Glyph& glyphFor(std::uint8_t code)
{
    return (code > 32 && code < 127) || code == 175 ? BOX : BLANK;
}
