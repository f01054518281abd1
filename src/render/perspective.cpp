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
#include "render/free_camera.h"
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

// The sky quad over rows 0..horizon, each row's colour running from the
// left edge's value to the right edge's.
void drawSkyQuad(Scene& scene, EdgeTable& table, std::int32_t a, std::int32_t b, std::int32_t c,
                 std::int32_t d, std::int32_t horizon, std::int16_t depth)
{
    drawShadedEdge(table, 0, 0, 319, 0, a, b);
    drawShadedEdge(table, 319, 0, 319, horizon, b, d);
    drawShadedEdge(table, 319, horizon, 0, horizon, d, c);
    drawShadedEdge(table, 0, horizon, 0, 0, c, a);
    fillShadedSpans(scene, table, depth);
}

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
    drawSkyQuad(scene, table, a, b, c, d, horizonRow(scene), SKY_DEPTH);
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
void shadeRows(Scene& scene, std::int32_t firstRow, std::int32_t lastRow, const EyeSpot& eye)
{
    // By night the day levels are not read.
    for (std::int32_t row = firstRow; row <= lastRow; ++row)
        detailedShadeRow(scene, static_cast<std::int16_t>(row),
                         scene.lightField[static_cast<std::size_t>(row - 1)],
                         scene.shadeTable[static_cast<std::size_t>(row - 1)], eye);
}

void prepareShadeTable(Scene& scene, std::int32_t firstRow, std::int32_t lastRow, const EyeSpot& eye)
{
    // Row 1's slope reads beyond the map: only the one-point form takes it
    // (an eye before the map's first rows).
    if (firstRow <= 1)
        for (std::int32_t column = 2; column <= MAP_COLS - 1; ++column)
            scene.shadeTable[0][static_cast<std::size_t>(column - 1)] = detailedShadePoint(
                scene, static_cast<std::int16_t>(column), 1, fieldLightLevel(scene, column, 1), eye);
    shadeRows(scene, std::max(firstRow, 2), lastRow, eye);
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
    prepareShadeTable(scene, firstCornerRow, MAP_ROWS - 2, settingsEye(scene));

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

namespace {

// The free camera's depths: a quad's farthest corner in 32nds of a cell,
// so that at heading 0 they are 32 times the row distances and compare as
// those do. The sky lies behind every terrain depth (the map's diagonal is
// under 730 cells).
constexpr int FREE_DEPTH_SHIFT = 23;  // VIEW_CELL / 32 = 2^23
static_assert(VIEW_CELL >> FREE_DEPTH_SHIFT == 32);
constexpr std::int16_t FREE_SKY_DEPTH = 32000;

// Quads are drawn when all four corners lie more than 3 cells ahead: at
// heading 0 from a map point, the row pairs with dist > 4.
constexpr std::int64_t NEAREST_CORNER = 3 * VIEW_CELL;

// One line of corners (a map row, or a map column), [its other coordinate].
struct LinePoint {
    ScreenPoint screen;
    std::int64_t forward;
};
using ProjectedLine = std::array<LinePoint, MAP_ROWS + 1>;
static_assert(MAP_ROWS == MAP_COLS);

// The corners of line `line` (a row when rows, else a column), from
// `first` to `last` of the other coordinate.
void projectLine(Scene& scene, const Camera& camera, const ViewTurn& turn, ProjectedLine& out, bool rows,
                 std::int32_t line, std::int32_t first, std::int32_t last)
{
    ViewPoint v = rows ? viewOf(camera, turn, first, line) : viewOf(camera, turn, line, first);
    // One step along the line: a column (rows) or a row.
    const ViewPoint step = rows ? ViewPoint{turn.cos * CAMERA_CELL, turn.sin * CAMERA_CELL}
                                : ViewPoint{-turn.sin * CAMERA_CELL, turn.cos * CAMERA_CELL};
    for (std::int32_t at = first; at <= last; ++at, v.across += step.across, v.forward += step.forward) {
        LinePoint& p = out[static_cast<std::size_t>(at)];
        p.forward = v.forward;
        if (v.forward <= NEAREST_CORNER)
            continue;
        const std::int32_t h = rows ? mapHeight(scene, at, line) : mapHeight(scene, line, at);
        const ViewScreenPoint screen = projectView(camera, v, h);
        p.screen = {screen.x, screen.y};
    }
}

// The rows whose corners can serve a drawn quad: those with some corner
// more than 3 cells ahead. Along a row the forward distance is linear in the
// column, the same slope for every row, so its largest value is at column 2
// or MAP_COLS - 1 and grows linearly with the row: the rows form one stretch.
void cornerRows(const Camera& camera, const ViewTurn& turn, std::int32_t& first, std::int32_t& last)
{
    const auto ahead = [&](std::int32_t row) {
        return std::max(viewOf(camera, turn, 2, row).forward,
                        viewOf(camera, turn, MAP_COLS - 1, row).forward) > NEAREST_CORNER;
    };
    first = 1;
    last = MAP_ROWS - 2;
    while (first <= last && !ahead(first))
        ++first;
    while (last >= first && !ahead(last))
        --last;
}

}  // namespace

bool drawFreePerspective(Scene& scene, const Camera& camera)
{
    EdgeTable& table = scene.edgeTable;
    const ViewTurn turn = viewTurn(camera.heading);
    clearDepthBuffer(scene);
    resetEdgeTable(table);
    setGraphicsMode(scene);
    loadRenderPalette(scene);
    if (scene.settings.nightTime) {
        drawNightSky(scene);
    } else {
        const SkyCorners sky = freeSkyCorners(scene.settings, turn);
        drawSkyQuad(scene, table, sky.topLeft, sky.topRight, sky.bottomLeft, sky.bottomRight,
                    freeHorizonRow(camera, turn), FREE_SKY_DEPTH);
    }
    std::int32_t firstCornerRow = 0;
    std::int32_t lastCornerRow = 0;
    cornerRows(camera, turn, firstCornerRow, lastCornerRow);
    if (firstCornerRow <= lastCornerRow) {
        if (!scene.settings.nightTime)
            prepareLightField(scene, firstCornerRow, lastCornerRow);
        prepareShadeTable(scene, firstCornerRow, lastCornerRow, EyeSpot{camera.x, camera.y});
    }

    // Quads: map cells between columns col and col + 1 and rows row - 1 and
    // row, col and row 2..MAP_COLS - 2, with the same corner roles at every
    // heading. Lines of cells are walked from the farthest to the nearest,
    // and each line left to right on the screen; a line of corners is
    // projected once, as the far side of one line of cells and the near side
    // of the next.
    const MapWalk walk = mapWalkOf(camera.heading);
    const bool rows = walk.outerRows;
    // Corner lines run 1..MAP_ROWS - 2 (rows) or 2..MAP_COLS - 1 (columns),
    // across the other coordinate's corner range.
    const std::int32_t acrossFirst = rows ? 2 : 1;
    const std::int32_t acrossLast = rows ? MAP_COLS - 1 : MAP_ROWS - 2;
    // A cell line k takes corner lines lo and lo + 1: row - 1 and row for a
    // row of cells, col and col + 1 for a column.
    const auto lowLine = [rows](std::int32_t k) { return rows ? k - 1 : k; };
    ProjectedLine lineA;
    ProjectedLine lineB;
    ProjectedLine* low = &lineA;   // corner line lowLine(k)
    ProjectedLine* high = &lineB;  // corner line lowLine(k) + 1
    const std::int32_t cellFirst = 2;
    const std::int32_t cellLast = MAP_COLS - 2;
    const std::int32_t outerStep = walk.outerDescending ? -1 : 1;
    const std::int32_t innerStep = walk.innerDescending ? -1 : 1;
    const std::int32_t outerStart = walk.outerDescending ? cellLast : cellFirst;
    const std::int32_t innerStart = walk.innerDescending ? cellLast : cellFirst;
    for (std::int32_t n = 0, k = outerStart; n <= cellLast - cellFirst; ++n, k += outerStep) {
        const std::int32_t lo = lowLine(k);
        if (n == 0) {
            projectLine(scene, camera, turn, *low, rows, lo, acrossFirst, acrossLast);
            projectLine(scene, camera, turn, *high, rows, lo + 1, acrossFirst, acrossLast);
        } else if (walk.outerDescending) {  // the old low line is the new high one
            std::swap(low, high);
            projectLine(scene, camera, turn, *low, rows, lo, acrossFirst, acrossLast);
        } else {
            std::swap(low, high);
            projectLine(scene, camera, turn, *high, rows, lo + 1, acrossFirst, acrossLast);
        }
        const ProjectedLine& lowPoints = *low;
        const ProjectedLine& highPoints = *high;
        for (std::int32_t m = 0, i = innerStart; m <= cellLast - cellFirst; ++m, i += innerStep) {
            if (renderStopped(scene))
                return false;
            const std::int32_t col = rows ? i : k;
            const std::int32_t row = rows ? k : i;
            // farLeft (col, row), farRight (col + 1, row), nearRight
            // (col + 1, row - 1), nearLeft (col, row - 1).
            const auto u = static_cast<std::size_t>(i);
            const LinePoint* corner[4];
            if (rows) {
                corner[0] = &highPoints[u];
                corner[1] = &highPoints[u + 1];
                corner[2] = &lowPoints[u + 1];
                corner[3] = &lowPoints[u];
            } else {
                corner[0] = &lowPoints[u];
                corner[1] = &highPoints[u];
                corner[2] = &highPoints[u - 1];
                corner[3] = &lowPoints[u - 1];
            }
            const std::int64_t nearest =
                std::min({corner[0]->forward, corner[1]->forward, corner[2]->forward, corner[3]->forward});
            if (nearest <= NEAREST_CORNER)
                continue;
            const ScreenPoint q[4] = {corner[0]->screen, corner[1]->screen, corner[2]->screen,
                                      corner[3]->screen};
            if (!isVisible(q))
                continue;
            const std::int64_t farthest =
                std::max({corner[0]->forward, corner[1]->forward, corner[2]->forward, corner[3]->forward});
            drawQuad(scene, table, col, row, static_cast<std::int16_t>(farthest >> FREE_DEPTH_SHIFT), q);
        }
    }
    return true;
}
