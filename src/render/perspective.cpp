// perspective.cpp -- the polygon and full-detail renderer: the day sky quad
// or the stars, then every terrain quad from the farthest row pair to the
// nearest, through the edge table and the depth buffer.
#include "render/perspective.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "platform/platform.h"
#include "render/detailed_shade.h"
#include "render/divide.h"
#include "render/edge_table.h"
#include "render/edge_walk.h"
#include "render/flat_polygon.h"
#include "render/light_field.h"
#include "render/night_sky.h"
#include "render/render_palette.h"
#include "render/shaded_polygon.h"
#include "scene/key_test.h"
#include "scene/scene.h"

namespace {

// A projected map point on the screen; far off it for most of the map.
struct ScreenPoint {
    std::int32_t x;
    std::int32_t y;
};

// One map row's points seen from the eye at distance d (at least 2), for
// the columns 2..MAP_COLS - 1 that quads take corners from, [column].
using ProjectedRow = std::array<ScreenPoint, MAP_COLS + 1>;

void projectRow(Scene& scene, ProjectedRow& out, std::int32_t row, std::int32_t d)
{
    const std::int32_t eyeX = scene.settings.eyeX;
    const std::int32_t eyeLevel = scene.settings.eyeLevel;
    const auto& heights = scene.heightMap[static_cast<std::size_t>(row - 1)];
    // The numerators stay small for every eye the menu allows; any other
    // eye takes the divide instruction.
    const bool small = std::abs(eyeX) <= 20000 && std::abs(eyeLevel) <= 20000 && d <= LARGEST_DIVISOR;
    static_assert((20000 + MAP_COLS) * 310 < DIVIDE_LIMIT && (20000 + 255) * 80 < DIVIDE_LIMIT);
    const Divisor divisor = divisorOf(d);
    for (std::int32_t column = 2; column <= MAP_COLS - 1; ++column) {
        const std::int32_t h = heights[static_cast<std::size_t>(column - 1)];
        const std::int32_t across = (column - eyeX) * 310;
        const std::int32_t up = (h - eyeLevel) * 80;
        ScreenPoint& p = out[static_cast<std::size_t>(column)];
        if (small) {
            p.x = divide(across, divisor) + 160;
            p.y = 100 - divide(up, divisor);
        } else {
            p.x = across / d + 160;
            p.y = 100 - up / d;
        }
    }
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

void drawDaySky(Scene& scene, EdgeTable& table)
{
    std::int32_t a = SKY_TOP_LEFT[scene.settings.lightX + 2];
    std::int32_t b = SKY_TOP_RIGHT[scene.settings.lightX + 2];
    std::int32_t c = SKY_BRIGHT;
    std::int32_t d = SKY_BRIGHT;
    if (scene.settings.lightY == -1) {  // the pairs trade places: the brightest blue on top
        c = a;
        d = b;
        a = SKY_BRIGHT;
        b = SKY_BRIGHT;
    }
    const std::int32_t horizon = horizonRow(scene);
    drawShadedEdge(table, 0, 0, 319, 0, a, b);
    drawShadedEdge(table, 319, 0, 319, horizon, b, d);
    drawShadedEdge(table, 319, horizon, 0, horizon, d, c);
    drawShadedEdge(table, 0, horizon, 0, 0, c, a);
    fillShadedSpans(scene, table, SKY_DEPTH);
}

// resetEdgeTable for a table that was reset before its last polygon: only
// the rows that polygon reached, topRow..bottomRow, can hold a span.
void resetTouchedRows(EdgeTable& table)
{
    if (table.topRow <= table.bottomRow) {
        std::fill(table.leftX.begin() + table.topRow, table.leftX.begin() + table.bottomRow + 1, EDGE_EMPTY);
        std::fill(table.rightX.begin() + table.topRow, table.rightX.begin() + table.bottomRow + 1, 0);
    }
    table.topRow = 400;
    table.bottomRow = 0;
}

// Full detail shades a point up to four times, each with a draw of its own,
// and polygon mode nearly every point once: the rest of a point's shading is
// worked out once per render, a row at a time, here, [row - 1][column - 1]
// like the HeightMap, into the scene's shadeTable.

// The rows and columns the pass takes corners from: quads are drawn from row
// eyeY + 5 on, their near corners one row nearer, columns 2..511.
void shadeRows(Scene& scene, std::int32_t firstRow, std::int32_t lastRow)
{
    // By night the day levels are not read.
    for (std::int32_t row = firstRow; row <= lastRow; ++row)
        detailedShadeRow(scene, static_cast<std::int16_t>(row),
                         scene.lightField[static_cast<std::size_t>(row - 1)],
                         scene.shadeTable[static_cast<std::size_t>(row - 1)]);
}

void prepareShadeTable(Scene& scene, std::int32_t firstRow, std::int32_t lastRow)
{
    // Row 1's slope reads beyond the map: only the one-point form takes it
    // (an eye before the map's first rows).
    if (firstRow <= 1)
        for (std::int32_t column = 2; column <= MAP_COLS - 1; ++column)
            scene.shadeTable[0][static_cast<std::size_t>(column - 1)] = detailedShadePoint(
                scene, static_cast<std::int16_t>(column), 1, fieldLightLevel(scene, column, 1));
    shadeRows(scene, std::max(firstRow, 2), lastRow);
}

// A corner's shade with its draw.
std::uint8_t cornerShade(Scene& scene, std::int32_t column, std::int32_t row)
{
    return detailedShadeDrawn(
        scene, scene.shadeTable[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]);
}

// Whether every point of the quad's edges is pulled onto column 0, column
// 319 or row 199, which no fill writes: the quad passes the visibility test
// (a Y on the screen) and changes no pixel. Its edges lie between its
// corners, so the corners tell.
bool drawsNothing(const ScreenPoint (&q)[4])
{
    const auto all = [&q](auto test) { return test(q[0]) && test(q[1]) && test(q[2]) && test(q[3]); };
    return all([](const ScreenPoint& p) { return p.x <= 0; }) ||
           all([](const ScreenPoint& p) { return p.x >= 319; }) ||
           all([](const ScreenPoint& p) { return p.y >= 199; });
}

// One quad between map columns col and col + 1, rows row - 1 and row, all
// at depth dist. Its shades are drawn from the random source: farLeft first,
// then in full detail farRight, nearRight, nearLeft.
void drawQuad(Scene& scene, EdgeTable& table, std::int32_t col, std::int32_t row, std::int16_t dist,
              const ScreenPoint (&q)[4])
{
    const ScreenPoint& farLeft = q[0];
    const ScreenPoint& farRight = q[1];
    const ScreenPoint& nearRight = q[2];
    const ScreenPoint& nearLeft = q[3];
    resetTouchedRows(table);
    // The shades are drawn in any case: the random sequence counts them.
    const std::int32_t s0 = cornerShade(scene, col, row);
    const bool hidden = drawsNothing(q);
    const std::int32_t x[4] = {farLeft.x, farRight.x, nearRight.x, nearLeft.x};
    const std::int32_t y[4] = {farLeft.y, farRight.y, nearRight.y, nearLeft.y};
    if (!scene.settings.fullDetail) {
        if (hidden)
            return;
        // A quad of one-step edges is recorded in one go, as its four walks
        // would record it.
        const std::int32_t none[4] = {0, 0, 0, 0};
        if (!walkQuad(table, x, y, none, false)) {
            drawFlatEdge(table, farLeft.x, farLeft.y, farRight.x, farRight.y);
            drawFlatEdge(table, farRight.x, farRight.y, nearRight.x, nearRight.y);
            drawFlatEdge(table, nearRight.x, nearRight.y, nearLeft.x, nearLeft.y);
            drawFlatEdge(table, nearLeft.x, nearLeft.y, farLeft.x, farLeft.y);
        }
        fillFlatSpans(scene, table, static_cast<std::uint8_t>(s0), dist);
        return;
    }
    const std::int32_t s1 = cornerShade(scene, col + 1, row);
    const std::int32_t s2 = cornerShade(scene, col + 1, row - 1);
    const std::int32_t s3 = cornerShade(scene, col, row - 1);
    if (hidden)
        return;
    const std::int32_t shades[4] = {s0, s1, s2, s3};
    if (!walkQuad(table, x, y, shades, true)) {
        drawShadedEdge(table, farLeft.x, farLeft.y, farRight.x, farRight.y, s0, s1);
        drawShadedEdge(table, farRight.x, farRight.y, nearRight.x, nearRight.y, s1, s2);
        drawShadedEdge(table, nearRight.x, nearRight.y, nearLeft.x, nearLeft.y, s2, s3);
        drawShadedEdge(table, nearLeft.x, nearLeft.y, farLeft.x, farLeft.y, s3, s0);
    }
    fillShadedSpans(scene, table, dist);
}

}  // namespace

std::int32_t horizonRow(Scene& scene)
{
    // Height 0 of map row 510; the divisor is 3..505 for eyeY 5..507.
    return 100 - ((0 - scene.settings.eyeLevel) * 80) / (MAP_ROWS - 2 - scene.settings.eyeY);
}

bool drawPerspective(Scene& scene)
{
    // The scene's: no heap use while rendering.
    EdgeTable& table = scene.edgeTable;
    clearDepthBuffer(scene);
    resetEdgeTable(table);
    setGraphicsMode(scene);
    loadRenderPalette(scene);
    if (scene.settings.nightTime)
        drawNightSky(scene);
    else
        drawDaySky(scene, table);
    // Every row a quad can take its corners from, marched by day and shaded
    // but for the noise: quads are drawn from eyeY + 5 on, their near
    // corners one row nearer.
    const std::int32_t firstCornerRow = std::max(scene.settings.eyeY + 4, 1);
    if (!scene.settings.nightTime)
        prepareLightField(scene, firstCornerRow, MAP_ROWS - 2);
    prepareShadeTable(scene, firstCornerRow, MAP_ROWS - 2);

    // Each map row is projected once: at distance dist as the far row of
    // its pair, it is the near row of the pair before at the same distance.
    // Rows with dist 4 or less draw nothing (nor any nearer row after them),
    // but their columns are still stepped through with the keyboard test.
    ProjectedRow rowA;
    ProjectedRow rowB;
    ProjectedRow* farRow = &rowA;
    ProjectedRow* nearRow = &rowB;
    bool farReady = false;
    for (std::int32_t row = MAP_ROWS - 2; row >= 2; --row) {
        const std::int32_t dist = row - scene.settings.eyeY;
        const bool drawing = dist > 4;
        if (drawing) {
            if (!farReady)
                projectRow(scene, *farRow, row, dist);
            projectRow(scene, *nearRow, row - 1, dist - 1);
        }
        // q: farLeft, farRight, nearRight, nearLeft of the current quad; map
        // column 2 first, so the first quad of the row (columns 2..3) is whole.
        const ProjectedRow& far = *farRow;
        const ProjectedRow& near = *nearRow;
        for (std::int32_t col = 2; col <= MAP_COLS - 2; ++col) {
            if (renderStopped(scene))
                return false;
            if (drawing) {
                const auto c = static_cast<std::size_t>(col);
                const ScreenPoint q[4] = {far[c], far[c + 1], near[c + 1], near[c]};
                if (isVisible(q))
                    drawQuad(scene, table, col, row, static_cast<std::int16_t>(dist), q);
            }
        }
        std::swap(farRow, nearRow);
        farReady = drawing;
    }
    return true;
}
