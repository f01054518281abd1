// perspective.cpp -- the polygon and full-detail renderer: the day sky quad
// or the stars, then every terrain quad from the farthest row pair to the
// nearest, through the edge table and the depth buffer.
#include "render/perspective.h"

#include <array>

#include "picture/picture_file.h"
#include "platform/platform.h"
#include "render/detailed_shade.h"
#include "render/edge_table.h"
#include "render/flat_polygon.h"
#include "render/night_sky.h"
#include "render/render_palette.h"
#include "render/shaded_polygon.h"
#include "render/shading.h"
#include "shell/settings.h"

namespace {

// A projected map point on the screen; far off it for most of the map.
struct ScreenPoint {
    std::int32_t x;
    std::int32_t y;
};

// Map point (column, row) seen from the eye at distance d (at least 2).
// Division truncates toward zero on both sides of the centre.
ScreenPoint project(std::int32_t column, std::int32_t row, std::int32_t d)
{
    const std::int32_t h = mapHeight(column, row);
    return {((column - SceneSettings.eyeX) * 310) / d + 160, 100 - ((h - SceneSettings.eyeLevel) * 80) / d};
}

// Any corner strictly inside the screen's width, or any strictly inside its
// height.
bool isVisible(const ScreenPoint (&corners)[4])
{
    for (const ScreenPoint& p : corners)
        if ((p.x > 0 && p.x < 320) || (p.y > 0 && p.y < 200))
            return true;
    return false;
}

// The top colours of the day sky by lightX, -2..2: brighter towards the light.
constexpr std::int32_t SKY_TOP_LEFT[5] = {5, 10, 15, 20, 20};
constexpr std::int32_t SKY_TOP_RIGHT[5] = {20, 20, 15, 10, 5};

// Brightest blue, where the sky meets the land (or the top, lightY -1).
constexpr std::int32_t SKY_BRIGHT = 32;

void drawDaySky(EdgeTable& table)
{
    std::int32_t a = SKY_TOP_LEFT[SceneSettings.lightX + 2];
    std::int32_t b = SKY_TOP_RIGHT[SceneSettings.lightX + 2];
    std::int32_t c = SKY_BRIGHT;
    std::int32_t d = SKY_BRIGHT;
    if (SceneSettings.lightY == -1) {  // the pairs trade places: the brightest blue on top
        c = a;
        d = b;
        a = SKY_BRIGHT;
        b = SKY_BRIGHT;
    }
    const std::int32_t horizon = horizonRow();
    drawShadedEdge(table, 0, 0, 319, 0, a, b);
    drawShadedEdge(table, 319, 0, 319, horizon, b, d);
    drawShadedEdge(table, 319, horizon, 0, horizon, d, c);
    drawShadedEdge(table, 0, horizon, 0, 0, c, a);
    fillShadedSpans(table, SKY_DEPTH);
}

// Day light levels (shadowMarch) of the row pair's far and near map rows by
// column, 0 where the point is not marched yet: in full detail a point is
// shaded by up to four quads, and its march always gives the same level.
struct LightRows {
    std::array<std::uint8_t, MAP_COLS + 1> farRow;
    std::array<std::uint8_t, MAP_COLS + 1> nearRow;
};

std::uint8_t shadeCorner(std::array<std::uint8_t, MAP_COLS + 1>& levels, std::int32_t col, std::int32_t row)
{
    const auto c = static_cast<std::int16_t>(col);
    const auto r = static_cast<std::int16_t>(row);
    if (SceneSettings.nightTime)
        return detailedShadeLit(c, r, 15);
    std::uint8_t& level = levels[col];
    if (level == 0)
        level = shadowMarch(col, row);
    return detailedShadeLit(c, r, level);
}

// One quad between map columns col and col + 1, rows row - 1 and row, all
// at depth dist. Its shades are drawn from the random source: farLeft first,
// then in full detail farRight, nearRight, nearLeft.
void drawQuad(EdgeTable& table, LightRows& light, std::int32_t col, std::int32_t row, std::int16_t dist,
              const ScreenPoint (&q)[4])
{
    const ScreenPoint& farLeft = q[0];
    const ScreenPoint& farRight = q[1];
    const ScreenPoint& nearRight = q[2];
    const ScreenPoint& nearLeft = q[3];
    resetEdgeTable(table);
    const std::int32_t s0 = shadeCorner(light.farRow, col, row);
    if (!SceneSettings.fullDetail) {
        drawFlatEdge(table, farLeft.x, farLeft.y, farRight.x, farRight.y);
        drawFlatEdge(table, farRight.x, farRight.y, nearRight.x, nearRight.y);
        drawFlatEdge(table, nearRight.x, nearRight.y, nearLeft.x, nearLeft.y);
        drawFlatEdge(table, nearLeft.x, nearLeft.y, farLeft.x, farLeft.y);
        fillFlatSpans(table, static_cast<std::uint8_t>(s0), dist);
        return;
    }
    const std::int32_t s1 = shadeCorner(light.farRow, col + 1, row);
    const std::int32_t s2 = shadeCorner(light.nearRow, col + 1, row - 1);
    const std::int32_t s3 = shadeCorner(light.nearRow, col, row - 1);
    drawShadedEdge(table, farLeft.x, farLeft.y, farRight.x, farRight.y, s0, s1);
    drawShadedEdge(table, farRight.x, farRight.y, nearRight.x, nearRight.y, s1, s2);
    drawShadedEdge(table, nearRight.x, nearRight.y, nearLeft.x, nearLeft.y, s2, s3);
    drawShadedEdge(table, nearLeft.x, nearLeft.y, farLeft.x, farLeft.y, s3, s0);
    fillShadedSpans(table, dist);
}

}  // namespace

std::int32_t horizonRow()
{
    // Height 0 of map row 510; the divisor is 3..505 for eyeY 5..507.
    return 100 - ((0 - SceneSettings.eyeLevel) * 80) / (MAP_ROWS - 2 - SceneSettings.eyeY);
}

bool drawPerspective()
{
    // Lives with the call: no heap use while rendering.
    EdgeTable table;
    clearDepthBuffer();
    resetEdgeTable(table);
    setGraphicsMode();
    loadRenderPalette();
    if (SceneSettings.nightTime)
        drawNightSky();
    else
        drawDaySky(table);

    // q: farLeft, farRight, nearRight, nearLeft of the current quad.
    ScreenPoint q[4] = {};
    LightRows light{};
    for (std::int32_t row = MAP_ROWS - 2; row >= 2; --row) {
        // This pair's far row was the last pair's near row.
        light.farRow = light.nearRow;
        light.nearRow.fill(0);
        const std::int32_t dist = row - SceneSettings.eyeY;
        if (dist > 2) {
            // Map column 2, so the first quad of the row (columns 2..3) is whole.
            q[1] = project(2, row, dist);
            q[2] = project(2, row - 1, dist - 1);
        }
        for (std::int32_t col = 2; col <= MAP_COLS - 2; ++col) {
            if (keyPressed())
                return false;
            q[0] = q[1];
            if (dist > 4) {
                q[1] = project(col + 1, row, dist);
                q[3] = q[2];
                q[2] = project(col + 1, row - 1, dist - 1);
                if (isVisible(q))
                    drawQuad(table, light, col, row, static_cast<std::int16_t>(dist), q);
            }
        }
    }
    return true;
}

bool renderPerspective()
{
    if (!drawPerspective())
        return false;
    return savePicture();
}
