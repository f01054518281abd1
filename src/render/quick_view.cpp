// quick_view.cpp -- the fast perspective view: every visited map point is one
// solid rectangle, drawn from the farthest row to the nearest so that nearer
// rectangles paint over farther ones, then the screen is saved.
#include "render/quick_view.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "render/divide.h"
#include "render/free_camera.h"
#include "render/light_field.h"
#include "render/night_sky.h"
#include "render/render_palette.h"
#include "render/row_distance.h"
#include "render/shading.h"
#include "scene/key_test.h"
#include "scene/random_source.h"
#include "scene/scene.h"

namespace {

// The day sky: 18 bands of 10 rows, from colour 6 at rows 10..19 to colour
// 23 at rows 180..189; rows 0..9 and 190..199 stay colour 0.
void drawSkyBands(Scene& scene)
{
    constexpr int BAND_BYTES = 3200;
    for (int band = 1; band <= 18; ++band) {
        const auto first = scene.screen.begin() + band * BAND_BYTES;
        std::fill(first, first + BAND_BYTES, static_cast<std::uint8_t>(band + 5));
    }
}

// What both quick views begin with: the graphics mode, the render palette,
// the cursor home and the sky (the stars by night, the bands by day).
void startQuickView(Scene& scene)
{
    setGraphicsMode(scene);
    loadRenderPalette(scene);
    gotoCell(scene, 1, 1);
    if (scene.settings.nightTime)
        drawNightSky(scene);
    else
        drawSkyBands(scene);
}

// The night's divisions by an eye distance (100 and more; below 1024 for
// every eye on the map), by table.
constexpr int DISTANCE_DIVISORS = 1024;
constexpr auto DISTANCE_DIVISOR = [] {
    std::array<Divisor, DISTANCE_DIVISORS> table{};
    for (int d = 1; d < DISTANCE_DIVISORS; ++d)
        table[static_cast<std::size_t>(d)] = divisorOf(d);
    return table;
}();

// n div distance for 0 <= n <= 25,500 (a value of 0..255 times 100).
inline std::int32_t divideByDistance(std::int32_t n, std::int32_t distance)
{
    return distance < DISTANCE_DIVISORS ? divide(n, DISTANCE_DIVISOR[static_cast<std::size_t>(distance)])
                                        : n / distance;
}

// The colour of a point whose lightLevel (by day its march's, by night 16)
// and by night eyeDistance are known. Land draws one randomInt(jitter),
// water none.
std::uint8_t shadeLit(Scene& scene, int column, int row, int lightLevel, std::int32_t distance)
{
    const bool water = isWater(scene, column, row);
    const bool night = scene.settings.nightTime;
    if (water) {
        // Water draws no random number.
        const int v = night ? divideByDistance(lightLevel * 100, distance) : lightLevel;
        return static_cast<std::uint8_t>(v < 4 ? 4 : (2 * v) / 3 + 4);  // 4..14
    }
    const int lightStep = (lightLevel / 5) * 5;  // 0, 5, 10 or 15
    // One draw per land point, after the march, also when jitter is 0.
    int landValue = mapHeight(scene, column, row) + lightStep + randomInt(scene, scene.settings.jitter);
    // The value is 8-bit: a sum above 255 stays at the top of the range.
    if (landValue > 255)
        landValue = 255;
    if (night)
        landValue = divideByDistance(landValue * 100, distance);
    return static_cast<std::uint8_t>(landValue / 4 + 46);  // 46..109
}

// Fill count (1..320) bytes of a screen row with one colour. Most of the
// view's rectangles are a few pixels wide, where a call to memset (a
// function of its own in WebAssembly) costs more than the fill: up to 16
// bytes are two stores that may overlap.
inline void fillSpan(std::uint8_t* line, std::int32_t count, std::uint8_t colour)
{
    const auto store = [line, count, colour]<typename Word>(Word) {
        Word pattern;
        std::memset(&pattern, colour, sizeof pattern);
        std::memcpy(line, &pattern, sizeof pattern);
        std::memcpy(line + count - sizeof pattern, &pattern, sizeof pattern);
    };
    if (count > 16)
        std::memset(line, colour, static_cast<std::size_t>(count));
    else if (count >= 8)
        store(std::uint64_t{});
    else if (count >= 4)
        store(std::uint32_t{});
    else if (count >= 2)
        store(std::uint16_t{});
    else
        line[0] = colour;
}

// The on-screen part of the rectangle xL..xR, yT..yB, in one colour, so the
// order of its pixels does not show.
inline void fillRectangle(Scene& scene, std::int32_t xL, std::int32_t xR, std::int32_t yT, std::int32_t yB,
                          std::uint8_t colour)
{
    const std::int32_t x0 = std::max<std::int32_t>(xL, 0);
    const std::int32_t x1 = std::min<std::int32_t>(xR, SCREEN_WIDTH - 1);
    const std::int32_t y0 = std::max<std::int32_t>(yT, 0);
    const std::int32_t y1 = std::min<std::int32_t>(yB, SCREEN_HEIGHT - 1);
    if (x0 > x1)
        return;
    for (std::int32_t y = y0; y <= y1; ++y)
        fillSpan(&scene.screen[static_cast<std::size_t>(y * SCREEN_WIDTH + x0)], x1 - x0 + 1, colour);
}

}  // namespace

std::uint8_t quickViewShade(Scene& scene, std::int16_t column, std::int16_t row)
{
    if (scene.settings.nightTime)
        return shadeLit(scene, column, row, 16, eyeDistance(scene, column, row));
    return shadeLit(scene, column, row, shadowMarch(scene, column, row), 100);
}

std::int32_t quickViewScale(std::int16_t eyeY)
{
    // 320 * (MAP_ROWS + eyeY) / MAP_COLS to the nearest, a half going up, in
    // whole numbers: a nested quotient in floating point rounds 477.5 down.
    return (640 * (MAP_ROWS + eyeY) + MAP_COLS) / (2 * MAP_COLS);
}

bool drawQuickView(Scene& scene)
{
    startQuickView(scene);

    const std::int32_t scale = quickViewScale(scene.settings.eyeY);
    const std::int32_t eyeX = scene.settings.eyeX;
    const std::int32_t eyeY = scene.settings.eyeY;
    const std::int32_t eyeLevel = scene.settings.eyeLevel;
    std::int16_t leftColumn = 2;
    std::int16_t rightColumn = MAP_COLS - 2;
    // By day every row the view can visit has its marches made ready before
    // the first draw; each row marches the columns it visits.
    const bool night = scene.settings.nightTime;
    if (!night)
        prepareLightMarches(scene, eyeY + 2, MAP_ROWS);
    // h div heightDivisor for every height.
    std::array<std::int32_t, 256> lowered{};
    for (int h = 0; h < 256; ++h)
        lowered[static_cast<std::size_t>(h)] = h / scene.settings.heightDivisor;
    // Divisions by the row's distance by multiply, when the numerators are
    // small enough, as they are for every eye the menu allows.
    const std::int64_t widest =
        (std::max(std::abs(2 - eyeX), std::abs(MAP_COLS - 2 - eyeX)) + 1) * std::int64_t{scale};
    const bool small = widest < DIVIDE_LIMIT && (std::abs(eyeLevel) + 255) * 80 < DIVIDE_LIMIT &&
                       MAP_ROWS - eyeY <= LARGEST_DIVISOR;

    for (std::int32_t row = MAP_ROWS; row >= eyeY + 2; --row) {
        const std::int32_t d = row - eyeY;  // at least 2
        if (leftColumn > rightColumn)
            continue;
        // Narrowing during this row applies from the next row on.
        const std::int32_t first = leftColumn;
        const std::int32_t last = rightColumn;
        if (!night)
            marchLightRow(scene, row, first, last);
        const Divisor divisor = divisorOf(small ? d : 1);
        // C++ division truncates toward zero, as the projection wants.
        const auto byDistance = [small, d, &divisor](std::int32_t n) {
            return small ? divide(n, divisor) : n / d;
        };
        const auto& heights = scene.heightMap[static_cast<std::size_t>(row - 1)];
        // A column's left edge is the previous column's right edge.
        std::int32_t xR = byDistance((first - eyeX - 1) * scale) + 160;
        RowDistance distance = startRowDistance(scene, first, row);
        for (std::int32_t column = first; column <= last; ++column) {
            // A waiting key ends the render unsaved and stays waiting.
            if (renderStopped(scene))
                return false;
            const std::int32_t h = heights[static_cast<std::size_t>(column - 1)];
            const std::int32_t xL = xR;
            xR = byDistance((column - eyeX) * scale) + 160;
            const std::int32_t yB = 100 - byDistance((lowered[static_cast<std::size_t>(h)] - eyeLevel) * 80);
            const std::int32_t yT = 100 - byDistance((h - eyeLevel) * 80);
            const std::uint8_t colour =
                night ? shadeLit(scene, column, row, 16, rowEyeDistance(distance))
                      : shadeLit(scene, column, row, fieldLightLevel(scene, column, row), 100);
            nextColumn(distance);

            // Every rectangle has at least one row, so a pixel left (right)
            // of the screen exists exactly when xL < 0 (xR > 319): testing
            // the ends narrows the columns as testing each pixel would.
            if (xL < 0 && leftColumn < column)
                leftColumn = static_cast<std::int16_t>(column);
            if (xR > SCREEN_WIDTH - 1 && rightColumn > column)
                rightColumn = static_cast<std::int16_t>(column);

            fillRectangle(scene, xL, xR, yT, yB, colour);
        }
    }
    return true;
}

namespace {

// The quick view visits the columns 2..MAP_COLS - 2 of rows 2..MAP_ROWS;
// points less than 2 cells ahead are left out (at heading 0 from a map
// point, the rows before eyeY + 2).
constexpr std::int32_t QUICK_FIRST_COLUMN = 2;
constexpr std::int32_t QUICK_LAST_COLUMN = MAP_COLS - 2;
constexpr std::int32_t QUICK_FIRST_ROW = 2;
constexpr std::int32_t QUICK_LAST_ROW = MAP_ROWS;
constexpr std::int64_t QUICK_NEAREST = 2 * VIEW_CELL;

}  // namespace

bool drawFreeQuickView(Scene& scene, const Camera& camera)
{
    startQuickView(scene);
    const bool night = scene.settings.nightTime;

    const ViewTurn turn = viewTurn(camera.heading);
    const MapWalk walk = mapWalkOf(camera.heading);
    const bool rows = walk.outerRows;
    const std::int64_t scale = freeQuickViewScale(camera);
    const std::int64_t level = camera.level;
    const EyeSpot eye{camera.x, camera.y};
    // A point's rectangle is as wide as the step from one point of a line to
    // the next across the screen: the larger of |cos| and |sin|, one column
    // at heading 0.
    const std::int64_t width = std::max(std::abs(turn.cos), std::abs(turn.sin)) * CAMERA_CELL;
    std::array<std::int64_t, 256> lowered{};
    for (int h = 0; h < 256; ++h)
        lowered[static_cast<std::size_t>(h)] = h / scene.settings.heightDivisor;

    const std::int32_t outerFirst = rows ? QUICK_FIRST_ROW : QUICK_FIRST_COLUMN;
    const std::int32_t outerLast = rows ? QUICK_LAST_ROW : QUICK_LAST_COLUMN;
    const std::int32_t innerFirst = rows ? QUICK_FIRST_COLUMN : QUICK_FIRST_ROW;
    const std::int32_t innerLast = rows ? QUICK_LAST_COLUMN : QUICK_LAST_ROW;
    const std::int32_t innerCount = innerLast - innerFirst + 1;
    const std::int32_t outerStep = walk.outerDescending ? -1 : 1;
    const std::int32_t innerStep = walk.innerDescending ? -1 : 1;
    const std::int32_t outerStart = walk.outerDescending ? outerLast : outerFirst;
    const std::int32_t innerStart = walk.innerDescending ? innerLast : innerFirst;

    // The narrowing: a line of the inner index runs along the outer axis,
    // and its points move away from its vanishing point on the screen as
    // they come nearer; a point past an edge on the far side of that point
    // stays past it. At heading 0 the vanishing point is the centre, 160.
    const ViewPoint farther = rows ? ViewPoint{-turn.sin * -outerStep, turn.cos * -outerStep}
                                   : ViewPoint{turn.cos * -outerStep, turn.sin * -outerStep};
    // Screen x of the vanishing point, as a fraction: vanishing / farther.forward
    // (the lines run along the axis nearest the view, so that is positive).
    const double vanishing = 160.0 + static_cast<double>(farther.across) * static_cast<double>(scale) /
                                         static_cast<double>(farther.forward);
    std::int32_t leftIndex = 0;
    std::int32_t rightIndex = innerCount - 1;

    if (!night) {
        if (rows)
            prepareLightMarches(scene, QUICK_FIRST_ROW, QUICK_LAST_ROW);
        else
            prepareLightField(scene, QUICK_FIRST_ROW, QUICK_LAST_ROW);
    }
    // One step along the inner index.
    const ViewPoint step =
        rows ? ViewPoint{turn.cos * CAMERA_CELL * innerStep, turn.sin * CAMERA_CELL * innerStep}
             : ViewPoint{-turn.sin * CAMERA_CELL * innerStep, turn.cos * CAMERA_CELL * innerStep};
    for (std::int32_t n = outerFirst, k = outerStart; n <= outerLast; ++n, k += outerStep) {
        if (leftIndex > rightIndex)
            continue;
        // Narrowing during this line applies from the next line on.
        const std::int32_t first = leftIndex;
        const std::int32_t last = rightIndex;
        const std::int32_t firstAt = innerStart + first * innerStep;
        if (!night && rows) {
            const std::int32_t lastAt = innerStart + last * innerStep;
            marchLightRow(scene, k, std::min(firstAt, lastAt), std::max(firstAt, lastAt));
        }
        ViewPoint v = rows ? viewOf(camera, turn, firstAt, k) : viewOf(camera, turn, k, firstAt);
        for (std::int32_t m = first; m <= last; ++m, v.across += step.across, v.forward += step.forward) {
            if (v.forward < QUICK_NEAREST)
                continue;
            if (renderStopped(scene))
                return false;
            const std::int32_t at = innerStart + m * innerStep;
            const std::int32_t column = rows ? at : k;
            const std::int32_t row = rows ? k : at;
            const std::int32_t h = mapHeight(scene, column, row);
            const std::int32_t xR = viewDivide(v.across * scale, v.forward) + 160;
            const std::int32_t xL = viewDivide((v.across - width) * scale, v.forward) + 160;
            const std::int32_t yB =
                100 -
                viewDivide((lowered[static_cast<std::size_t>(h)] * CAMERA_CELL - level) * TURN_UNIT * 80,
                           v.forward);
            const std::int32_t yT =
                100 - viewDivide((h * std::int64_t{CAMERA_CELL} - level) * TURN_UNIT * 80, v.forward);
            const std::uint8_t colour =
                night ? shadeLit(scene, column, row, 16, eyeDistanceFrom(eye, column, row))
                      : shadeLit(scene, column, row, fieldLightLevel(scene, column, row), 100);
            // xL and xR lie on the screen side of their exact values, so
            // one past the edge beyond the vanishing point is past it for good.
            if (xL < 0 && leftIndex < m && xL < vanishing)
                leftIndex = m;
            if (xR > SCREEN_WIDTH - 1 && rightIndex > m && xR > vanishing)
                rightIndex = m;
            fillRectangle(scene, xL, xR, yT, yB, colour);
        }
    }
    return true;
}
