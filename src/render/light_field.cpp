// light_field.cpp -- every point's shadow march at once, cut short exactly.
//
// A march from point P probes P - k * (lightX, lightY) against the ray
// h(P) + k * lightElevation. Beside the heights we keep, per map point Q,
// the highest ground still ahead of a ray that passes Q, measured from Q:
// Ahead(Q) = max over j >= 0 of h(Q - j * light) - j * lightElevation,
// taken over the map points on that line. Once the ray at Q is at least
// Ahead(Q), no probe from there on can find ground above it, so the march
// may stop with the lightLevel it has: the result is the full march's. Most
// points are lit and stop at their first probe; a shadowed one walks only
// as far as its last blocking ground.
//
// Sixteen neighbouring points of a row march side by side: their probes at
// step k lie side by side in memory too. Heights and Ahead are kept with a
// border of zeros around the map, where there is no ground, so the last
// probe of a march (which may land up to two cells off the map) and the
// lanes of a block that have already stopped read memory that is there.
#include "render/light_field.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include "render/shading.h"

namespace {

// The border (scene/scene.h): a probe lands at most 2 rows off the map, and
// a block of 16 points reads up to 15 columns beyond the probe of its last
// marching lane. A map-shaped grid with its border (BorderedGrid) holds map
// point (column, row) at at(column, row).
constexpr int BORDER_ROWS = LIGHT_BORDER_ROWS;
constexpr int BORDER_COLUMNS = LIGHT_BORDER_COLUMNS;
constexpr int STRIDE = LIGHT_STRIDE;
constexpr int LANES = 16;

constexpr std::size_t at(int column, int row)
{
    return static_cast<std::size_t>((row - 1 + BORDER_ROWS) * STRIDE + column - 1 + BORDER_COLUMNS);
}

// The scene keeps, as lightGround, the heights as the render found them and,
// as lightAhead, Ahead(Q) for every map point, 0..255; both 0 on the border.

// q - by, or 0 below that: the ground ahead lowered by the ray's climb.
// Nothing is lost at 0, since every ray is at least 1 high.
inline std::uint8_t lowered(std::uint8_t q, int by)
{
    return static_cast<std::uint8_t>(q > by ? q - by : 0);
}

// Ahead when the light has a row component: each point takes the ground of
// its neighbour one step nearer the light, in the row before it in this
// order, lowered by one climb; off the map that neighbour is the border's 0.
// The rows run from the map's edge on the light's side to `towards`.
void prepareAheadAcrossRows(Scene& scene, int towards, int lightX, int lightY, int lightElevation)
{
    const int step = lightY > 0 ? 1 : -1;
    const int from = lightY > 0 ? 1 : MAP_ROWS;
    const std::ptrdiff_t back = -std::ptrdiff_t{lightY} * STRIDE - lightX;
    for (int row = from; row != towards + step; row += step) {
        const std::uint8_t* ground = &scene.lightGround[at(1, row)];
        std::uint8_t* ahead = &scene.lightAhead[at(1, row)];
        const std::uint8_t* nearer = ahead + back;
        for (int i = 0; i < MAP_COLS; ++i)
            ahead[i] = std::max(ground[i], lowered(nearer[i], lightElevation));
    }
}

// Ahead along each row when the light lies in the row's direction. The
// recurrence would run point after point; instead each pass doubles the
// stretch taken in, from 1 point to every point within reach of a ray that
// climbs no higher than 255.
void prepareAheadAlongRows(Scene& scene, int firstRow, int lastRow, int lightX, int lightElevation)
{
    std::array<std::uint8_t, MAP_COLS> before{};
    for (int row = firstRow; row <= lastRow; ++row) {
        std::uint8_t* ahead = &scene.lightAhead[at(1, row)];
        std::memcpy(ahead, &scene.lightGround[at(1, row)], MAP_COLS);
        // ahead takes in the points j < span steps towards the light; a
        // point whose step of `shift` leaves the map keeps what it has.
        for (int span = 1; span * lightElevation <= 255 && span < int{MAP_COLS}; span *= 2) {
            const int shift = span * lightX;
            const int drop = span * lightElevation;
            std::memcpy(before.data(), ahead, MAP_COLS);
            const int first = std::max(0, shift);
            const int last = std::min<int>(MAP_COLS, MAP_COLS + shift);
            for (int i = first; i < last; ++i)
                ahead[i] = std::max(before[static_cast<std::size_t>(i)],
                                    lowered(before[static_cast<std::size_t>(i - shift)], drop));
        }
    }
}

// Sixteen marches side by side, of map points (first + j, row), j = 0..15.
// Each lane carries its ray, its blocked probes and whether it still
// marches; it stops at its last step (the one that leaves the margin, its
// probe still counted), when the ray clears all that lies ahead, or at its
// fourteenth blocked probe. A ray above 255 is held there: no ground is
// higher, and Ahead is at most 255, so such a lane stops.
void marchBlock(Scene& scene, int first, int row, std::uint8_t leaveRow,
                const std::array<std::uint8_t, MAP_COLS + 1>& leaveColumn, int lightX, int lightY,
                int lightElevation)
{
    constexpr std::uint8_t MOST_BLOCKED = 14;  // lightLevel 16 falls to 2 and no further
    std::uint8_t blocked[LANES];
    std::uint8_t lastStep[LANES];
    const std::uint8_t* ground = &scene.lightGround[at(first, row)];
    const std::uint8_t* ahead = &scene.lightAhead[at(first, row)];
    // The scene's bytes copied in whole: the lanes then start as one, whatever
    // the compiler knows of where the scene's grids lie.
    std::uint8_t leave[LANES];
    std::memcpy(leave, &leaveColumn[static_cast<std::size_t>(first)], LANES);
    for (int j = 0; j < LANES; ++j)
        lastStep[j] = std::min(leave[j], leaveRow);
    const std::ptrdiff_t stride = -std::ptrdiff_t{lightY} * STRIDE - lightX;
    const auto climb = static_cast<std::uint8_t>(lightElevation);
#ifdef __wasm_simd128__
    // The same lanes as one WebAssembly vector, which clang does not make of
    // the loop below by itself. Flags are 0 or 0xFF: a hit subtracts -1.
    v128_t ray = wasm_v128_load(ground);
    v128_t blocks = wasm_i8x16_splat(0);
    v128_t marching = wasm_i8x16_splat(-1);
    const v128_t lastSteps = wasm_v128_load(lastStep);
    const v128_t climbs = wasm_u8x16_splat(climb);
    const v128_t mostBlocked = wasm_u8x16_splat(MOST_BLOCKED);
    for (int k = 1; k <= 255; ++k) {
        ground += stride;
        ahead += stride;
        ray = wasm_u8x16_add_sat(ray, climbs);  // held at 255
        const v128_t hit = wasm_u8x16_gt(wasm_v128_load(ground), ray);
        blocks = wasm_i8x16_sub(blocks, wasm_v128_and(hit, marching));
        const v128_t atLastStep = wasm_i8x16_eq(wasm_u8x16_splat(static_cast<std::uint8_t>(k)), lastSteps);
        const v128_t clear = wasm_u8x16_le(wasm_v128_load(ahead), ray);
        const v128_t stops =
            wasm_v128_or(wasm_v128_or(atLastStep, clear), wasm_u8x16_ge(blocks, mostBlocked));
        marching = wasm_v128_andnot(marching, stops);
        if (!wasm_v128_any_true(marching))
            break;
    }
    wasm_v128_store(blocked, blocks);
#else
    std::uint8_t ray[LANES];
    std::uint8_t marching[LANES];
    std::memcpy(ray, ground, LANES);
    for (int j = 0; j < LANES; ++j) {
        blocked[j] = 0;
        marching[j] = 1;
    }
    for (int k = 1; k <= 255; ++k) {
        ground += stride;
        ahead += stride;
        const auto step = static_cast<std::uint8_t>(k);
        // Lane by lane without branches, so that the sixteen go as one.
        for (int j = 0; j < LANES; ++j) {
            const auto r =
                static_cast<std::uint8_t>(std::min(unsigned{ray[j]} + climb, 255u));  // held at 255
            ray[j] = r;
            const auto hit = static_cast<std::uint8_t>(ground[j] > r);
            blocked[j] = static_cast<std::uint8_t>(blocked[j] + (hit & marching[j]));
            const auto stops = static_cast<std::uint8_t>((step == lastStep[j]) | (ahead[j] <= r) |
                                                         (blocked[j] >= MOST_BLOCKED));
            marching[j] = static_cast<std::uint8_t>(marching[j] & (stops ^ 1));
        }
        std::uint64_t half[2];
        std::memcpy(half, marching, sizeof half);
        if ((half[0] | half[1]) == 0)
            break;
    }
#endif
    auto& levels = scene.lightField[static_cast<std::size_t>(row - 1)];
    for (int j = 0; j < LANES; ++j)
        levels[static_cast<std::size_t>(first + j - 1)] =
            static_cast<std::uint8_t>(16 - std::min(blocked[j], MOST_BLOCKED));
}

// The light of the marches readied by prepareLightMarches (the scene's
// lightMarches) keeps the step that leaves the margin per column; no march
// goes past 255 steps, the ray being above all ground by then.

std::uint8_t lastStep(int steps)
{
    return static_cast<std::uint8_t>(std::min(steps, 255));
}

}  // namespace

void prepareLightMarches(Scene& scene, int firstRow, int lastRow)
{
    LightMarches& marches = scene.lightMarches;
    firstRow = std::max(firstRow, 1);
    lastRow = std::min<int>(lastRow, MAP_ROWS);
    const int lightX = scene.settings.lightX;
    const int lightY = scene.settings.lightY;
    const int lightElevation = scene.settings.lightElevation;
    marches.lightX = lightX;
    marches.lightY = lightY;
    marches.lightElevation = lightElevation;
    if (lightX == 0 && lightY == 0) {
        // A vertical light's ray starts at the point's own height and only
        // rises: nothing is ever in the way.
        marches.kind = LightMarches::Kind::vertical;
        return;
    }
    if (lightElevation < 1 || std::abs(lightX) > 2 || std::abs(lightY) > BORDER_ROWS) {
        // Not a light the editor gives; the plain march handles it.
        marches.kind = LightMarches::Kind::plain;
        return;
    }
    marches.kind = LightMarches::Kind::blocks;
    for (int column = 1; column <= MAP_COLS; ++column)
        marches.leaveColumn[static_cast<std::size_t>(column)] =
            lastStep(stepsToLeave(column, lightX, MAP_COLS - 2));
    if (firstRow > lastRow)
        return;
    for (int row = 1; row <= MAP_ROWS; ++row)
        std::memcpy(&scene.lightGround[at(1, row)], scene.heightMap[static_cast<std::size_t>(row - 1)].data(),
                    MAP_COLS);
    // Marches from these rows travel towards the light, down to row 1 or
    // up to the last row, or along their own rows.
    if (lightY > 0)
        prepareAheadAcrossRows(scene, lastRow, lightX, lightY, lightElevation);
    else if (lightY < 0)
        prepareAheadAcrossRows(scene, firstRow, lightX, lightY, lightElevation);
    else
        prepareAheadAlongRows(scene, firstRow, lastRow, lightX, lightElevation);
}

void marchLightRow(Scene& scene, int row, int firstColumn, int lastColumn)
{
    const LightMarches& marches = scene.lightMarches;
    firstColumn = std::max(firstColumn, 1);
    lastColumn = std::min<int>(lastColumn, MAP_COLS);
    auto& levels = scene.lightField[static_cast<std::size_t>(row - 1)];
    switch (marches.kind) {
        case LightMarches::Kind::vertical:
            std::fill(levels.begin() + firstColumn - 1, levels.begin() + lastColumn, std::uint8_t{16});
            return;
        case LightMarches::Kind::plain:
            for (int column = firstColumn; column <= lastColumn; ++column)
                levels[static_cast<std::size_t>(column - 1)] = shadowMarch(scene, column, row);
            return;
        case LightMarches::Kind::blocks:
            break;
    }
    const std::uint8_t leaveRow = lastStep(stepsToLeave(row, marches.lightY, MAP_ROWS - 2));
    // Whole blocks of sixteen from column 1: the blocks never reach past
    // the map's last column.
    for (int first = firstColumn - (firstColumn - 1) % LANES; first <= lastColumn; first += LANES)
        marchBlock(scene, first, row, leaveRow, marches.leaveColumn, marches.lightX, marches.lightY,
                   marches.lightElevation);
}

void prepareLightField(Scene& scene, int firstRow, int lastRow)
{
    prepareLightMarches(scene, firstRow, lastRow);
    for (int row = std::max(firstRow, 1); row <= std::min<int>(lastRow, MAP_ROWS); ++row)
        marchLightRow(scene, row, 1, MAP_COLS);
}
