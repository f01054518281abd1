// fractal_map.cpp -- the height map grown by recursive midpoint displacement.
//
// The map depends only on the seed, the grain and the interactive method:
// the map is cleared and the random state reloaded before anything is drawn,
// and the squares are visited depth first in a fixed order, so a midpoint
// shared by two squares is always computed by the same one of them.
//
// That order, and which points are still unset when a square is reached,
// never depend on the seed either: the map starts cleared and every height
// written is 1..249. So a full generation's walk takes down its course, a
// flat list of the midpoints it draws and the centres it averages, and
// later generations that no key stops follow it, without the recursion and
// its tests of set points. The walk remains for a generation that a key
// stops, where it must stop exactly before the next square, for the first
// maps of a run and for overwriting heights.
#include "terrain/fractal_map.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/platform.h"
#include "scene/random_source.h"
#include "scene/settings.h"

namespace {

constexpr std::size_t MAP_POINTS = std::size_t{MAP_ROWS} * MAP_COLS;

// The control panel's thumbnail: map point (x, y) shows at thumbnail row
// y * 100 div 512 and column x * 100 div 512, both 0..100, from screen
// column and row 10.
constexpr int THUMBNAIL_SIDE = 101;
inline int thumbnailCell(int coordinate, int size)
{
    // Coordinates are positive: unsigned division is a shift.
    return static_cast<int>(static_cast<unsigned>(coordinate) * 100 / static_cast<unsigned>(size));
}
inline std::size_t thumbnailPixel(int row, int column)
{
    return static_cast<std::size_t>((10 + row) * SCREEN_WIDTH + 10 + column);
}

// The map as one run of bytes, row after row.
inline std::uint8_t* heights()
{
    return reinterpret_cast<std::uint8_t*>(HeightMap.data());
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

// The grain over 2^32, the scale of a random state; exact, being a power of two.
inline double stateGrain(double grain)
{
    return grain / 4294967296.0;
}

// (hA + hB) / 2 for every sum of two heights, looked up rather than converted.
constexpr auto MEANS = [] {
    std::array<double, 511> means{};
    for (std::size_t sum = 0; sum < means.size(); ++sum)
        means[sum] = static_cast<double>(sum) / 2.0;
    return means;
}();

// The height of the midpoint of an edge `length` cells long between the
// heights hA and hB, for the random state `random` just drawn. Written out,
// the rule is: r := random / 2^32; t := (r - 0.5) * length; t := t *
// grain; v := (hA + hB) / 2 + t; v < 1 becomes 1, v >= 250 folds down to
// 249 - (v - 250) and is then raised to 1 if below; stored truncated.
// Here in fewer steps to the same bits:
// - (r - 0.5) * length is exact, (random - 2^31) * length / 2^32 with at
//   most 41 bits, so t * grain is that whole number times grain / 2^32,
//   rounded once as before;
// - the fold 249 - (v - 250) is exactly 499 - v, and the clamps and the
//   fold come to the least of trunc(v) and trunc(499 - v), raised to 1,
//   selected without a branch on the noise. Truncation never reverses an
//   order, so that is the least of v and 499 - v, raised to 1, truncated:
//   one conversion (which WebAssembly makes at a cost) in place of two.
// The rounding order is the map: the product t, rounded, then the sum v,
// rounded. A fused multiply-add would round once and now and then change a
// height, so the build forbids contraction (-ffp-contract=off, CMakeLists.txt).
inline std::uint8_t displacedHeight(int hA, int hB, int length, std::uint32_t random, double grainPerState)
{
    const auto centred = static_cast<std::int64_t>(static_cast<std::int32_t>(random ^ 0x80000000u));
    const double t = static_cast<double>(centred * length) * grainPerState;
    const double v = MEANS[static_cast<std::size_t>(hA + hB)] + t;
    // A raw value beyond 498 folds below 1; it is raised to 1 so that no
    // stored height is 0, which would read as a point not yet set.
    return static_cast<std::uint8_t>(std::max(std::min(v, 499.0 - v), 1.0));
}

// A full generation's course: the squares, their order and which of their
// points are still unset when a square is reached are the same for every
// seed, so a generation's walk can take down, as it goes, the midpoints it
// draws and the centres it averages, in order, for later ones to follow.
// Taking it down costs more than a walk, so it is done on the second
// generation of a run: a run that makes one map (quarvel-render) never pays.

// One step of the course: the midpoint of the edge from `first` to `last`,
// `span` cells long, or the centre of the square with the top left corner
// `first`, the bottom right corner `last` and the width span & ~CENTRE.
// Points are map offsets.
struct CourseStep {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t target;
    std::uint32_t span;
};
constexpr std::uint32_t CENTRE = 0x80000000;

struct Course {
    bool walked;             // a generation has walked the squares before
    bool charted;            // the steps below are a whole map's course
    bool charting;           // the walk under way takes the course down
    std::uint32_t squares;   // the squares split, each painting once
    std::uint32_t keyTests;  // the walk's tests of the keyboard: one per square entered
    std::uint32_t stepCount;
    std::array<CourseStep, MAP_POINTS> steps;  // each point but the corners is set once at most
    // Per thumbnail pixel, the offset of the map point painted there last; -1: none.
    std::array<std::int32_t, THUMBNAIL_SIDE * THUMBNAIL_SIDE> painted;
};

Course course;

inline std::uint32_t offsetOf(const std::uint8_t& point)
{
    return static_cast<std::uint32_t>(&point - heights());
}

inline void chartStep(const std::uint8_t& first, const std::uint8_t& last, const std::uint8_t& target,
                      std::uint32_t span)
{
    course.steps[course.stepCount++] = {offsetOf(first), offsetOf(last), offsetOf(target), span};
}

// displaceMidpoint for the midpoint `middle` of an edge `length` cells long
// between the points a and b, with the settings taken once and the random
// state in a variable of the walk's own, so that it can stay in a register
// across the keyboard tests. Returns the state after.
template <bool OVERWRITE, bool INTERACTIVE>
inline std::uint32_t displace(std::uint8_t& middle, const std::uint8_t& a, const std::uint8_t& b, int length,
                              std::uint32_t random)
{
    // A midpoint already set draws no random number.
    if (!OVERWRITE && middle != 0)
        return random;
    const int hA = a;
    const int hB = b;
    if constexpr (INTERACTIVE)
        generation.grain = static_cast<double>((hA + hB) / 50);
    random = random * RANDOM_MULTIPLIER + 1;
    middle = displacedHeight(hA, hB, length, random, stateGrain(generation.grain));
    if (course.charting)
        chartStep(a, b, middle, static_cast<std::uint32_t>(length));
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
    if (keyPressed()) {
        course.charting = false;  // a walk that a key stops is no course
        return random;
    }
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
    if (centre == 0) {
        centre =
            static_cast<std::uint8_t>((unsigned{bottom[left]} + bottom[right] + top[right] + top[left]) / 4);
        if (course.charting)
            chartStep(top[left], bottom[right], centre, static_cast<std::uint32_t>(width) | CENTRE);
    }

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
    const int row = thumbnailCell(ym, MAP_ROWS);
    const int column = thumbnailCell(xm, MAP_COLS);
    screenMemory[thumbnailPixel(row, column)] = centre;
    if (course.charting) {
        course.painted[static_cast<std::size_t>(row * THUMBNAIL_SIDE + column)] =
            static_cast<std::int32_t>(offsetOf(centre));
        ++course.squares;
    }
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

// The whole generation from the corners on, no key stopping it; returns the
// random state after. The grain, with the interactive method, is kept in
// `grain` and left there as the last midpoint drawn set it.
template <bool INTERACTIVE>
std::uint32_t followCourse(std::uint32_t random, double& grain)
{
    std::uint8_t* const map = heights();
    double g = grain;
    double perState = stateGrain(g);
    for (std::uint32_t i = 0; i < course.stepCount; ++i) {
        const CourseStep& step = course.steps[i];
        const unsigned hA = map[step.first];
        const unsigned hB = map[step.last];
        if ((step.span & CENTRE) != 0) {
            const std::uint32_t width = step.span & ~CENTRE;
            const unsigned sum = hA + hB + map[step.first + width] + map[step.last - width];
            map[step.target] = static_cast<std::uint8_t>(sum / 4);
            continue;
        }
        if constexpr (INTERACTIVE) {
            g = static_cast<double>((hA + hB) / 50);
            perState = stateGrain(g);
        }
        random = random * RANDOM_MULTIPLIER + 1;
        map[step.target] = displacedHeight(static_cast<int>(hA), static_cast<int>(hB),
                                           static_cast<int>(step.span), random, perState);
    }
    grain = g;
    return random;
}

// The thumbnail as the walk leaves it: each pixel shows the centre of the
// last square painted there, and no centre changes once set.
void paintThumbnail()
{
    const std::uint8_t* const map = heights();
    for (int row = 0; row < THUMBNAIL_SIDE; ++row)
        for (int column = 0; column < THUMBNAIL_SIDE; ++column) {
            const std::int32_t point =
                course.painted[static_cast<std::size_t>(row * THUMBNAIL_SIDE + column)];
            if (point >= 0)
                screenMemory[thumbnailPixel(row, column)] = map[static_cast<std::size_t>(point)];
        }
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

    const bool overwrite = SceneSettings.overwriteHeights;
    if (course.charted && !overwrite && keyFreeFor(course.keyTests)) {
        randomState = SceneSettings.interactiveGrain ? followCourse<true>(randomState, SceneSettings.grain)
                                                     : followCourse<false>(randomState, SceneSettings.grain);
        paintThumbnail();
        return;
    }
    // A key comes within the generation, or there is no course yet, or the
    // heights are overwritten: walk, testing the keyboard square by square.
    // From the second walk on, take the course down unless a key stops it.
    const bool chart = !course.charted && course.walked && !overwrite;
    if (chart) {
        course.squares = 0;
        course.stepCount = 0;
        course.painted.fill(-1);
    }
    course.charting = chart;
    generate(1, 1, MAP_COLS, MAP_ROWS);
    if (chart) {
        course.charted = course.charting;
        course.keyTests = 1 + 4 * course.squares;  // the whole map, and four sub-squares per square split
    }
    course.charting = false;
    course.walked = true;
}

void forgetGeneratorCourse()
{
    course.charted = false;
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
    const std::uint8_t& a = mapHeight(xa, ya);
    const std::uint8_t& b = mapHeight(xb, yb);
    const bool overwrite = SceneSettings.overwriteHeights;
    if (SceneSettings.interactiveGrain)
        randomState = overwrite ? displace<true, true>(middle, a, b, length, randomState)
                                : displace<false, true>(middle, a, b, length, randomState);
    else
        randomState = overwrite ? displace<true, false>(middle, a, b, length, randomState)
                                : displace<false, false>(middle, a, b, length, randomState);
    SceneSettings.grain = generation.grain;
}
