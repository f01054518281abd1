// fractal_map.cpp -- the height map grown by recursive midpoint displacement.
//
// The map depends only on the seed, the grain and the interactive method:
// the map is cleared and the random state reloaded before anything is drawn,
// and the squares are visited depth first in a fixed order, so a midpoint
// shared by two squares is always computed by the same one of them. The
// recursion is ten calls deep for a 512 x 512 map and uses no heap.
#include "terrain/fractal_map.h"

#include <algorithm>

#include "platform/platform.h"
#include "shell/settings.h"
#include "terrain/random_source.h"

namespace {

// The screen pixel of the control panel's thumbnail that shows map point
// (x, y): the thumbnail square spans screen columns and rows 10..109.
int thumbnailOffset(int x, int y)
{
    // Coordinates are positive: unsigned division is a shift.
    const auto row = static_cast<unsigned>(y) * 100 / MAP_ROWS;
    const auto column = static_cast<unsigned>(x) * 100 / MAP_COLS;
    return static_cast<int>((10 + row) * SCREEN_WIDTH + 10 + column);
}

// What a generation reads of the settings, taken once: nothing else writes
// them while it runs. The interactive method's grain is kept here and
// stored back into the settings when the generation returns.
struct Generation {
    bool overwrite;
    bool interactive;
    double grain;
};

Generation generation{};

// Map row y (1-based); column x of it is at [x - 1].
inline std::uint8_t* mapRow(int y)
{
    return HeightMap[static_cast<std::size_t>(y - 1)].data();
}

// displaceMidpoint for the midpoint `middle` of an edge `length` cells long
// between the heights hA and hB, with the settings taken once and the
// random state in a variable of the walk's own (the same step as
// randomReal), so that it can stay in a register across the keyboard tests.
// Returns the state after.
template <bool OVERWRITE, bool INTERACTIVE>
inline std::uint32_t displace(std::uint8_t& middle, int hA, int hB, int length, std::uint32_t random)
{
    // A midpoint already set draws no random number.
    if (!OVERWRITE && middle != 0)
        return random;
    if constexpr (INTERACTIVE)
        generation.grain = static_cast<double>((hA + hB) / 50);

    // randomReal: one step, then the new state / 2^32.
    random = random * RANDOM_MULTIPLIER + 1;
    const double r = static_cast<double>(random) / 4294967296.0;
    // In this order, in double precision: the stored heights depend on it.
    double t = (r - 0.5) * length;
    t = t * generation.grain;
    double v = (hA + hB) / 2.0 + t;  // the mean from the integer sum is exact
    // The clamps as selects: whether they apply follows the noise, and a
    // mispredicted branch costs more than both sides.
    v = std::max(v, 1.0);  // v < 1.0 ? 1.0 : v
    // Fold back down from the ceiling: 250 becomes 249, 300 becomes 199.
    const double folded = 249.0 - (v - 250.0);
    v = v >= 250.0 ? folded : v;
    // A raw value beyond 498 folds below 1; it is raised to 1 so that no
    // stored height is 0, which would read as a point not yet set.
    v = std::max(v, 1.0);
    middle = static_cast<std::uint8_t>(static_cast<int>(v));  // truncated toward zero: 1..249
    return random;
}

inline bool splits(int x1, int y1, int x2, int y2)
{
    return x2 - x1 >= 2 || y2 - y1 >= 2;
}

template <bool OVERWRITE, bool INTERACTIVE>
std::uint32_t subdivide(int x1, int y1, int x2, int y2, std::uint32_t random);

// subdivideSquare with the settings taken once and the random state passed
// along; returns the state after. SMALL: the square is at most 2 wide and
// deep, three in four of all squares, so its sub-squares are too small to
// split: their calls would only test the keyboard, and the tests are made
// here in their place. Small squares are split in line by their parents.
template <bool OVERWRITE, bool INTERACTIVE, bool SMALL>
inline std::uint32_t split(int x1, int y1, int x2, int y2, std::uint32_t random)
{
    // The waiting key is left for the menu, which takes it as its next command.
    if (keyPressed())
        return random;
    if (!splits(x1, y1, x2, y2))
        return random;
    // Whole-number halves: a square of odd width splits unevenly.
    const int xm = static_cast<int>(static_cast<unsigned>(x1 + x2) / 2);
    const int ym = static_cast<int>(static_cast<unsigned>(y1 + y2) / 2);
    std::uint8_t* const top = mapRow(y1);
    std::uint8_t* const middle = mapRow(ym);
    std::uint8_t* const bottom = mapRow(y2);
    const int width = x2 - x1;
    const int depth = y2 - y1;
    // Columns as indices into the rows.
    const int left = x1 - 1;
    const int centreColumn = xm - 1;
    const int right = x2 - 1;

    // The edges along row y1, column x2, row y2 and column x1, in this order.
    random = displace<OVERWRITE, INTERACTIVE>(top[centreColumn], top[left], top[right], width, random);
    random = displace<OVERWRITE, INTERACTIVE>(middle[right], top[right], bottom[right], depth, random);
    random =
        displace<OVERWRITE, INTERACTIVE>(bottom[centreColumn], bottom[left], bottom[right], width, random);
    random = displace<OVERWRITE, INTERACTIVE>(middle[left], top[left], bottom[left], depth, random);

    // A centre that an earlier square set as its edge midpoint keeps it.
    std::uint8_t& centre = middle[centreColumn];
    if (centre == 0)
        centre =
            static_cast<std::uint8_t>((unsigned{bottom[left]} + bottom[right] + top[right] + top[left]) / 4);

    // The four sub-squares, depth first, in this order.
    if constexpr (SMALL) {
        keyPressed();
        keyPressed();
        keyPressed();
        keyPressed();
    } else if (width <= 4 && depth <= 4) {  // sub-squares at most 2 wide and deep
        random = split<OVERWRITE, INTERACTIVE, true>(x1, y1, xm, ym, random);
        random = split<OVERWRITE, INTERACTIVE, true>(xm, ym, x2, y2, random);
        random = split<OVERWRITE, INTERACTIVE, true>(x1, ym, xm, y2, random);
        random = split<OVERWRITE, INTERACTIVE, true>(xm, y1, x2, ym, random);
    } else {
        random = subdivide<OVERWRITE, INTERACTIVE>(x1, y1, xm, ym, random);
        random = subdivide<OVERWRITE, INTERACTIVE>(xm, ym, x2, y2, random);
        random = subdivide<OVERWRITE, INTERACTIVE>(x1, ym, xm, y2, random);
        random = subdivide<OVERWRITE, INTERACTIVE>(xm, y1, x2, ym, random);
    }

    // Painted on the way out, so the smallest squares show first; a stopped
    // generation still paints the squares that were under way.
    screenMemory[static_cast<std::size_t>(thumbnailOffset(xm, ym))] = middle[centreColumn];
    return random;
}

// A square of any size, by its own call.
template <bool OVERWRITE, bool INTERACTIVE>
std::uint32_t subdivide(int x1, int y1, int x2, int y2, std::uint32_t random)
{
    if (x2 - x1 <= 2 && y2 - y1 <= 2)
        return split<OVERWRITE, INTERACTIVE, true>(x1, y1, x2, y2, random);
    return split<OVERWRITE, INTERACTIVE, false>(x1, y1, x2, y2, random);
}

// The walk from square (x1, y1)-(x2, y2) with the settings as they stand;
// the random state and, with the interactive method, the grain are left in
// the settings as the plain walk leaves them.
void generate(int x1, int y1, int x2, int y2)
{
    generation.overwrite = SceneSettings.overwriteHeights;
    generation.interactive = SceneSettings.interactiveGrain;
    generation.grain = SceneSettings.grain;
    std::uint32_t random = randomState;
    if (generation.overwrite)
        random = generation.interactive ? subdivide<true, true>(x1, y1, x2, y2, random)
                                        : subdivide<true, false>(x1, y1, x2, y2, random);
    else
        random = generation.interactive ? subdivide<false, true>(x1, y1, x2, y2, random)
                                        : subdivide<false, false>(x1, y1, x2, y2, random);
    randomState = random;
    SceneSettings.grain = generation.grain;
}

}  // namespace

void createMap()
{
    for (auto& row : HeightMap)
        row.fill(0);
    // All 32 bits of the seed become the state.
    randomState = static_cast<std::uint32_t>(SceneSettings.seed);
    // The corners are drawn in this order; the draw order is part of the map.
    mapHeight(1, 1) = static_cast<std::uint8_t>(randomInt(230) + 1);
    mapHeight(1, MAP_ROWS) = static_cast<std::uint8_t>(randomInt(230) + 1);
    mapHeight(MAP_COLS, MAP_ROWS) = static_cast<std::uint8_t>(randomInt(230) + 1);
    mapHeight(MAP_COLS, 1) = static_cast<std::uint8_t>(randomInt(230) + 1);
    generate(1, 1, MAP_COLS, MAP_ROWS);
}

void subdivideSquare(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2)
{
    generate(x1, y1, x2, y2);
}

void displaceMidpoint(std::uint16_t xa, std::uint16_t ya, std::uint16_t xm, std::uint16_t ym,
                      std::uint16_t xb, std::uint16_t yb)
{
    generation.grain = SceneSettings.grain;
    // The edge's length in cells; one of the two terms is always 0.
    const int length = (ya > yb ? ya - yb : yb - ya) + (xa > xb ? xa - xb : xb - xa);
    std::uint8_t& middle = mapHeight(xm, ym);
    const int hA = mapHeight(xa, ya);
    const int hB = mapHeight(xb, yb);
    const bool overwrite = SceneSettings.overwriteHeights;
    if (SceneSettings.interactiveGrain)
        randomState = overwrite ? displace<true, true>(middle, hA, hB, length, randomState)
                                : displace<false, true>(middle, hA, hB, length, randomState);
    else
        randomState = overwrite ? displace<true, false>(middle, hA, hB, length, randomState)
                                : displace<false, false>(middle, hA, hB, length, randomState);
    SceneSettings.grain = generation.grain;
}
