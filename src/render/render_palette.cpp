// render_palette.cpp -- the render palette: sky and water blues, the shore,
// the land greens, the star greys and an unused red, 6-bit components.
#include "render/render_palette.h"

namespace {

// Entry i of a table of (red, green, blue) components.
void setEntry(std::array<std::uint8_t, PALETTE_BYTES>& table, int i, int red, int green, int blue)
{
    table[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(red);
    table[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(green);
    table[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(blue);
}

}  // namespace

std::array<std::uint8_t, PALETTE_BYTES> buildRenderPalette(char kind)
{
    std::array<std::uint8_t, PALETTE_BYTES> table{};
    setEntry(table, 0, 0, 0, 0);
    if (kind != 'G' && kind != 'g')
        return table;
    for (int i = BLUE_RANGE[0]; i <= BLUE_RANGE[1]; ++i)
        setEntry(table, i, 0, i / 2, i + 8);
    for (int i = SHORE_RANGE[0]; i <= SHORE_RANGE[1]; ++i)
        setEntry(table, i, (i - 33) / 2, (42 - i) / 2 + 10, 4 * (42 - i));
    for (int i = GREEN_RANGE[0]; i <= GREEN_RANGE[1]; ++i)
        setEntry(table, i, 5, (i - 20) / 2, 0);
    for (int i = DARK_GREEN_RANGE[0]; i <= DARK_GREEN_RANGE[1]; ++i)
        setEntry(table, i, 111 - i, 39 - 8 * (i - 106), 0);
    // The grey formula passes the 6-bit limit after entry 163 (white); the
    // brightest stars, up to 165, stay white.
    for (int i = GREY_RANGE[0]; i <= GREY_RANGE[1]; ++i) {
        const int grey = i <= 163 ? i - 100 : 63;
        setEntry(table, i, grey, grey, grey);
    }
    for (int i = RED_RANGE[0]; i <= RED_RANGE[1]; ++i)
        setEntry(table, i, 60, 0, 0);
    return table;
}

void loadRenderPalette(Scene& scene)
{
    const std::array<std::uint8_t, PALETTE_BYTES> table = buildRenderPalette(paletteKind);
    loadPalette(scene, table);
}
