// The program's optimised generator, shadings, edge walks, fills and
// renderers against the straightforward reference path, on tables of random
// scenes: the map, the screen bytes, the random state, the keyPressed calls
// and the saved picture must agree byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_run.h"
#include "picture/picture_file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/edge_table.h"
#include "render/edge_walk.h"
#include "render/flat_polygon.h"
#include "render/light_field.h"
#include "render/reference/perspective_reference.h"
#include "render/reference/quick_view_reference.h"
#include "render/reference/shading_reference.h"
#include "render/shaded_polygon.h"
#include "render/shading.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "shell/render_scene.h"
#include "terrain/fractal_map.h"
#include "terrain/reference/fractal_map_reference.h"
#include "terrain/water_level.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

// The scenes' own dice, apart from the program's random source.
struct Dice {
    // Any seed will do, 0 included. Each draw moves the state on, so an added or removed draw
    // changes every later value from the same dice.
    std::uint64_t state;
    std::uint32_t next()
    {
        // The step is odd, so the counter passes through all 2^64 states before it repeats; the
        // shifts and multiplications below only scramble a copy of it.
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
    }
    // first..last, both included.
    int between(int first, int last)
    {
        // Needs last >= first: with last = first - 1 the divisor would be 0. For between(-3, 3)
        // the remainder is 0..6 and the result -3..3.
        return first + static_cast<int>(next() % static_cast<std::uint32_t>(last - first + 1));
    }
    // Takes one draw whatever the answer; n must be at least 1.
    bool oneIn(int n) { return next() % static_cast<std::uint32_t>(n) == 0; }
};

// Filled into the screen before each run, so that pixels a path leaves alone are equal in both
// outcomes and a pixel written by only one path can show up.
constexpr std::uint8_t SENTINEL = 0xEE;

// A full generation makes 349,521 keyPressed calls; a render's are its
// visited points (quick view) or its 509 x 509 column steps (perspective).
constexpr int GENERATION_CALLS = 349521;
constexpr int PERSPECTIVE_CALLS = 509 * 509;

// ------------------------------------------------------------ generator

struct MapCase {
    std::uint32_t seed;
    double grain;
    bool interactiveGrain;
    std::uint64_t keyAtCall;  // 0: no key
};

// A copy of all that a generation leaves behind. Both paths work on the one scene, and its buffers
// are released before the outcomes are compared.
struct MapOutcome {
    std::vector<std::uint8_t> heights;
    std::vector<std::uint8_t> screen;
    std::uint32_t randomState;
    double grain;
    std::uint64_t keyPressedCalls;
};

// Runs one generation from a fresh start. The two paths differ only in the generator called, so
// any difference in the outcome comes from there.
MapOutcome generate(const MapCase& c, bool fast)
{
    // The key's call number and the number of calls read at the end both depend on the backend's
    // state, so each run must begin with the same one.
    headlessReset();
    allocateBuffers(scene);
    setDefaults(scene);
    scene.settings.seed = static_cast<std::int32_t>(c.seed);
    scene.settings.grain = c.grain;
    scene.settings.interactiveGrain = c.interactiveGrain;
    // Whatever was there before must not show through.
    for (auto& row : scene.heightMap)
        row.fill(77);
    scene.screen.fill(SENTINEL);
    if (c.keyAtCall != 0)
        headlessInjectKey(c.keyAtCall, 'x');
    if (fast)
        createMap(scene);
    else
        createMapReference(scene);
    MapOutcome out;
    // The rows lie back to back, so one range from the first cell covers the whole map. The copy
    // must be made before releaseBuffers.
    out.heights.assign(&scene.heightMap[0][0], &scene.heightMap[0][0] + MAP_ROWS * MAP_COLS);
    out.screen.assign(scene.screen.begin(), scene.screen.end());
    out.randomState = scene.randomState;
    out.grain = scene.settings.grain;
    out.keyPressedCalls = headlessKeyPressedCalls();
    releaseBuffers(scene);
    return out;
}

std::vector<MapCase> mapCases()
{
    // The dice have a fixed seed, so the list is the same in every run and a case number in a
    // failure can be looked up again.
    std::vector<MapCase> cases;
    Dice dice{9};
    // Seed 0 and a few grains, among them grains so large that raw values
    // fold below 1; then random seeds with keys at many call numbers,
    // early (the first squares), in the middle and at the very end.
    for (const double grain : {0.5, 2.0, 3.49, 9.0, 50.0, 100.0})
        cases.push_back({0, grain, false, 0});
    // Call 349,521 is the last of a full generation. A key at 349,522 comes too late to stop it,
    // which both paths must agree on as well.
    for (const std::uint64_t call : {1ull, 2ull, 3ull, 4ull, 5ull, 6ull, 10ull, 11ull, 12ull, 13ull, 100ull,
                                     1000ull, 87381ull, 174762ull, 349520ull, 349521ull, 349522ull})
        cases.push_back({dice.next(), 2.0, false, call});
    for (int i = 0; i < 24; ++i) {
        const bool interactive = dice.oneIn(3);
        // Gives 0.500 to 3.499 in steps of 0.001.
        const double grain = 0.5 + dice.between(0, 2999) / 1000.0;
        const std::uint64_t call =
            dice.oneIn(3) ? 0 : static_cast<std::uint64_t>(dice.between(1, GENERATION_CALLS));
        // The two draws are joined so that seeds use all 32 bits; those with the top bit set
        // become negative in the signed setting.
        cases.push_back({dice.next() << 16 | dice.next(), grain, interactive, call});
    }
    return cases;
}

// googletest finds this by the type of its argument, so it must stay in the namespace of MapCase;
// without it a failure would print the raw bytes of the case.
void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << "seed " << c.seed << " grain " << c.grain << (c.interactiveGrain ? " interactive" : "")
        << " key at call " << c.keyAtCall;
}

class GeneratorAgainstReference : public testing::TestWithParam<MapCase> {};

// These checks don't stop at the first failure, so one run reports everything that differs. The
// vectors are compared inside EXPECT_TRUE to keep their thousands of bytes out of the message.
void expectSameOutcome(const MapOutcome& fast, const MapOutcome& reference, const char* path)
{
    EXPECT_EQ(fast.randomState, reference.randomState) << path;
    EXPECT_EQ(fast.keyPressedCalls, reference.keyPressedCalls) << path;
    EXPECT_EQ(fast.grain, reference.grain) << path;
    EXPECT_TRUE(fast.heights == reference.heights) << path << ": the maps differ";
    EXPECT_TRUE(fast.screen == reference.screen) << path << ": the thumbnails differ";
}

// Both ways of the program's generator: a walk, which may take the course
// down (unless the key stops it), and a generation that follows the course
// of an earlier full map; between them a full map, which follows the course
// the walk left, if any, or takes it down.
TEST_P(GeneratorAgainstReference, SameMapThumbnailStateAndCalls)
{
    // Static, so the full reference map is made once and shared by all the cases instead of being
    // generated again for each.
    static const MapCase full{1, 2.0, false, 0};
    static const MapOutcome fullReference = generate(full, false);
    const MapOutcome reference = generate(GetParam(), false);
    // A course left by an earlier case would be followed here, and the walk would go untested.
    forgetGeneratorCourse(scene);
    expectSameOutcome(generate(GetParam(), true), reference, "walking");
    expectSameOutcome(generate(full, true), fullReference, "a full map after it");
    expectSameOutcome(generate(GetParam(), true), reference, "following the course");
}

INSTANTIATE_TEST_SUITE_P(Maps, GeneratorAgainstReference, testing::ValuesIn(mapCases()));

// ------------------------------------------------------------ shadow march

// Maps the marches must agree on: as generated, lowered twice, cut short by
// a key (zeros everywhere but the first squares), and random bytes 0..255.
enum class MapKind { generated, prepared, stoppedEarly, randomBytes };

// Needs allocated buffers and default settings, which the fixture's SetUp provides. It overwrites
// the seed, the grain and the whole map but leaves the light alone.
void makeMap(MapKind kind, std::uint32_t seed)
{
    scene.settings.seed = static_cast<std::int32_t>(seed);
    scene.settings.grain = 2.5;
    if (kind == MapKind::randomBytes) {
        // These maps have steps between neighbours that no generator would be relied on to give,
        // and both heights at the limits of a byte.
        Dice dice{seed};
        for (auto& row : scene.heightMap)
            for (auto& h : row)
                h = static_cast<std::uint8_t>(dice.next());
        return;
    }
    // A full map takes 349,521 calls, so a key at call 5,000 leaves most of it undone.
    if (kind == MapKind::stoppedEarly)
        headlessInjectKey(5000, 'x');
    createMap(scene);
    // A key still waiting here could stop the next createMap at once.
    discardKeys();
    if (kind == MapKind::prepared) {
        prepareData(scene);
        prepareData(scene);
    }
}

struct LightCase {
    std::int8_t lightX;
    std::int8_t lightY;
    std::int8_t lightElevation;
};

std::vector<LightCase> everyLight()
{
    // Gives 5 x 5 x 3 = 75 lights, the elevation changing fastest: entry 0 is (-2, -2, 1), entry
    // 74 is (2, 2, 3). renderScenes picks entries by the numbers 0 to 74, so a change of the
    // ranges must be carried over there.
    std::vector<LightCase> lights;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int e = 1; e <= 3; ++e)
                lights.push_back(
                    {static_cast<std::int8_t>(x), static_cast<std::int8_t>(y), static_cast<std::int8_t>(e)});
    return lights;
}

class MarchAgainstReference : public testing::TestWithParam<LightCase> {
   protected:
    void SetUp() override
    {
        headlessReset();
        // A fatal failure in SetUp keeps the test body from running, so no march touches buffers
        // that were not allocated.
        ASSERT_TRUE(allocateBuffers(scene));
        setDefaults(scene);
        // The light goes in after setDefaults, which would otherwise overwrite it.
        scene.settings.lightX = GetParam().lightX;
        scene.settings.lightY = GetParam().lightY;
        scene.settings.lightElevation = GetParam().lightElevation;
    }
    void TearDown() override { releaseBuffers(scene); }
};

// The points every shading may be asked for, thinned out in the middle: the
// reference march is slow, and the borders are where the marches differ.
std::vector<std::array<int, 2>> samplePoints(std::uint32_t seed)
{
    // Points are {column, row}, both counted from 1. The four outermost rows and columns on each
    // side are taken whole; the 6,000 random points may repeat each other or fall on the borders
    // too.
    std::vector<std::array<int, 2>> points;
    for (int row = 1; row <= MAP_ROWS; ++row)
        for (int column = 1; column <= MAP_COLS; ++column)
            if (row <= 4 || row >= MAP_ROWS - 3 || column <= 4 || column >= MAP_COLS - 3)
                points.push_back({column, row});
    Dice dice{seed};
    for (int i = 0; i < 6000; ++i)
        points.push_back({dice.between(1, MAP_COLS), dice.between(1, MAP_ROWS)});
    return points;
}

TEST_P(MarchAgainstReference, ShadowMarchOnEveryKindOfMap)
{
    for (const MapKind kind :
         {MapKind::generated, MapKind::prepared, MapKind::stoppedEarly, MapKind::randomBytes}) {
        // The kind is part of the seed, so the generated, the prepared and the stopped map come
        // from the seeds 1000, 1001 and 1002 and are not versions of one terrain.
        makeMap(kind, 1000 + static_cast<std::uint32_t>(kind));
        for (const auto& [column, row] : samplePoints(static_cast<std::uint32_t>(kind))) {
            // Stops at the first point that differs; thousands of further messages would only
            // repeat the same fault in the march.
            ASSERT_EQ(shadowMarch(scene, column, row), shadowMarchReference(scene, column, row))
                << "map kind " << static_cast<int>(kind) << ", column " << column << ", row " << row;
        }
    }
}

TEST_P(MarchAgainstReference, LightFieldOnEveryKindOfMap)
{
    for (const MapKind kind :
         {MapKind::generated, MapKind::prepared, MapKind::stoppedEarly, MapKind::randomBytes}) {
        makeMap(kind, 2000 + static_cast<std::uint32_t>(kind));
        // Rows outside the range asked for keep what they held.
        for (auto& row : scene.lightField)
            row.fill(99);
        // Both ends of the range are included, so rows 1, 2 and MAP_ROWS are the ones that must
        // still hold 99.
        prepareLightField(scene, 3, MAP_ROWS - 1);
        for (const auto& [column, row] : samplePoints(static_cast<std::uint32_t>(kind) + 7)) {
            // samplePoints takes rows 1 to 4 and the last four in full, so both sides of each
            // limit are checked in every column.
            const int expected =
                row >= 3 && row <= MAP_ROWS - 1 ? shadowMarchReference(scene, column, row) : 99;
            ASSERT_EQ(fieldLightLevel(scene, column, row), expected)
                << "map kind " << static_cast<int>(kind) << ", column " << column << ", row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLight, MarchAgainstReference, testing::ValuesIn(everyLight()));

// ------------------------------------------------------------ edge walks and fills

// An edge end: on the screen, near it, or as far off as projected corners
// reach (tens of thousands across, thousands up and down).
std::int32_t edgeCoordinate(Dice& dice, int screenSize)
{
    // Coordinates up to 45,000 away do not fit in 16 bits, so a walk that narrowed them before
    // clamping would be caught. Case 4 is sure to miss the screen, while case 3 hits it only
    // rarely: 320 of its 90,001 values are columns.
    switch (dice.between(0, 5)) {
        case 0:
            return dice.between(0, screenSize - 1);
        case 1:
            return dice.between(-30, screenSize + 30);
        case 2:
            return dice.between(-400, screenSize + 400);
        case 3:
            return dice.between(-45000, 45000);
        case 4:
            return dice.oneIn(2) ? dice.between(-45000, -1) : dice.between(screenSize, screenSize + 45000);
        default:
            return dice.between(-3000, screenSize + 3000);
    }
}

// A table as a render leaves it between quads: reset, with old values.
void scrambledTable(EdgeTable& table, Dice& dice)
{
    // Old values matter because recording does not write every one: a row touched only at column 0
    // keeps its old right value, and both paths must leave the same leftover.
    for (int y = 0; y < 200; ++y) {
        table.leftValue[static_cast<std::size_t>(y)] = static_cast<std::int16_t>(dice.next());
        table.rightValue[static_cast<std::size_t>(y)] = static_cast<std::int16_t>(dice.next());
    }
    resetEdgeTableReference(table);
}

// Whole arrays are compared, with the rows that no edge touched, so a stray write outside the
// shape is found as well.
bool sameTable(const EdgeTable& a, const EdgeTable& b)
{
    return a.topRow == b.topRow && a.bottomRow == b.bottomRow && a.leftX == b.leftX && a.rightX == b.rightX &&
           a.leftValue == b.leftValue && a.rightValue == b.rightValue;
}

TEST(EdgeWalkAgainstReference, QuadsOfRandomEdgesRecordTheSameTable)
{
    Dice dice{21};
    for (int quad = 0; quad < 4000; ++quad) {
        EdgeTable reference;
        scrambledTable(reference, dice);
        // Both tables start with the same leftovers; made separately, they would differ in values
        // no edge writes.
        EdgeTable fast = reference;
        std::int32_t x[4];
        std::int32_t y[4];
        std::int32_t v[4];
        for (int i = 0; i < 4; ++i) {
            x[i] = edgeCoordinate(dice, 320);
            y[i] = edgeCoordinate(dice, 200);
            // One value in eight may lie outside 0..255, and some exceed the 16 bits of a table
            // entry, so both walks must also narrow them alike.
            v[i] = dice.oneIn(8) ? dice.between(-40000, 70000) : dice.between(0, 255);
        }
        // Now and then axis-aligned, diagonal or degenerate edges.
        if (dice.oneIn(6))
            x[1] = x[0];
        if (dice.oneIn(6))
            y[2] = y[1];
        if (dice.oneIn(6)) {
            // An exact diagonal, as far across as down, where neither direction is the longer one.
            // It is set after y[2] has its final value, or the two distances would no longer
            // match.
            x[3] = x[2] + (y[3] - y[2]);
        }
        if (dice.oneIn(10)) {
            x[1] = x[0];
            y[1] = y[0];
        }
        const bool shaded = dice.oneIn(2);
        for (int i = 0; i < 4; ++i) {
            // The index wraps, so the last edge runs from corner 3 back to corner 0. Both paths
            // take the edges in the same order, which counts because the first value at an extreme
            // column stays.
            const int j = (i + 1) % 4;
            if (shaded) {
                drawShadedEdgeReference(reference, x[i], y[i], x[j], y[j], v[i], v[j]);
                drawShadedEdge(fast, x[i], y[i], x[j], y[j], v[i], v[j]);
            } else {
                drawFlatEdgeReference(reference, x[i], y[i], x[j], y[j]);
                drawFlatEdge(fast, x[i], y[i], x[j], y[j]);
            }
        }
        ASSERT_TRUE(sameTable(fast, reference))
            << (shaded ? "shaded" : "flat") << " quad " << quad << ": (" << x[0] << ", " << y[0] << ") ("
            << x[1] << ", " << y[1] << ") (" << x[2] << ", " << y[2] << ") (" << x[3] << ", " << y[3] << ")";
    }
}

TEST(EdgeWalkAgainstReference, QuadsOfOneStepEdgesRecordedAtOnce)
{
    // Each corner within one step of the next, anywhere from far off the
    // screen to its borders, and degenerate quads among them.
    Dice dice{55};
    // Counts the quads that were really compared; without it the loop would pass even if walkQuad
    // refused them all.
    int taken = 0;
    for (int quad = 0; quad < 20000; ++quad) {
        EdgeTable reference;
        scrambledTable(reference, dice);
        EdgeTable fast = reference;
        std::int32_t x[4];
        std::int32_t y[4];
        std::int32_t v[4];
        x[0] = dice.oneIn(4) ? edgeCoordinate(dice, 320) : dice.between(-2, 321);
        y[0] = dice.oneIn(4) ? edgeCoordinate(dice, 200) : dice.between(-2, 201);
        for (int i = 1; i < 4; ++i) {
            // Each corner is within one step of the one before, but three steps can add up to 3,
            // so the closing edge may be too long for walkQuad.
            x[i] = x[i - 1] + dice.between(-1, 1);
            y[i] = y[i - 1] + dice.between(-1, 1);
        }
        for (int i = 0; i < 4; ++i)
            v[i] = dice.between(0, 255);
        const bool shaded = dice.oneIn(2);
        // After a refusal both tables are dropped and nothing is compared; that a refused table is
        // left untouched is checked separately at the end.
        if (!walkQuad(fast, x, y, v, shaded))
            continue;  // the last corner strayed two steps from the first
        ++taken;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            if (shaded)
                drawShadedEdgeReference(reference, x[i], y[i], x[j], y[j], v[i], v[j]);
            else
                drawFlatEdgeReference(reference, x[i], y[i], x[j], y[j]);
        }
        ASSERT_TRUE(sameTable(fast, reference))
            << (shaded ? "shaded" : "flat") << " quad " << quad << ": (" << x[0] << ", " << y[0] << ") ("
            << x[1] << ", " << y[1] << ") (" << x[2] << ", " << y[2] << ") (" << x[3] << ", " << y[3] << ")";
    }
    // On each axis 19 of the 27 combinations of three steps end within one of the start, so about
    // (19/27)^2, or 49 percent, of the quads close: some 9,900 of 20,000. The limit of 5,000
    // leaves ample room.
    EXPECT_GT(taken, 5000);
    // A quad with a longer edge is left to the edge walks.
    EdgeTable table;
    resetEdgeTableReference(table);
    const EdgeTable before = table;
    const std::int32_t x[4] = {10, 12, 12, 10};
    const std::int32_t y[4] = {10, 10, 11, 11};
    const std::int32_t v[4] = {1, 2, 3, 4};
    // The first edge goes from column 10 to 12, two steps. The refusal must leave the table as it
    // was, since the edge walks would then record into the same one.
    EXPECT_FALSE(walkQuad(table, x, y, v, true));
    EXPECT_TRUE(sameTable(table, before));
}

TEST(EdgeWalkAgainstReference, EdgesNearTheLimitsOfTheirWidth)
{
    // Far beyond anything a projection gives: the walk must still agree.
    const std::int32_t ends[][4] = {
        {-1000000, 5, 1000000, 150}, {5, -800000, 300, 900000}, {-2000000, -3000000, 2500000, 3100000},
        {70000, 100, -70000, 100},   {160, 70000, 160, -70000}, {-50000, -50000, 50000, 50000},
    };
    for (const auto& e : ends) {
        EdgeTable reference;
        Dice dice{static_cast<std::uint64_t>(e[0])};
        scrambledTable(reference, dice);
        EdgeTable fast = reference;
        drawShadedEdgeReference(reference, e[0], e[1], e[2], e[3], 3, 250);
        drawShadedEdge(fast, e[0], e[1], e[2], e[3], 3, 250);
        EXPECT_TRUE(sameTable(fast, reference)) << e[0] << ", " << e[1] << " to " << e[2] << ", " << e[3];
        // The same edge walked from its other end, into the table that already holds the first
        // walk; rounding may fall differently in this direction.
        drawFlatEdgeReference(reference, e[2], e[3], e[0], e[1]);
        drawFlatEdge(fast, e[2], e[3], e[0], e[1]);
        EXPECT_TRUE(sameTable(fast, reference)) << e[2] << ", " << e[3] << " to " << e[0] << ", " << e[1];
    }
}

class FillAgainstReference : public testing::Test {
   protected:
    void SetUp() override
    {
        headlessReset();
        ASSERT_TRUE(allocateBuffers(scene));
    }
    void TearDown() override { releaseBuffers(scene); }
};

TEST_F(FillAgainstReference, RandomSpansOverRandomDepths)
{
    Dice dice{33};
    for (int round = 0; round < 400; ++round) {
        // A depth buffer with sky, terrain and untouched cells, and equal
        // depths where the first polygon must win.
        const auto depth = static_cast<std::int16_t>(dice.oneIn(4) ? SKY_DEPTH : dice.between(5, 505));
        for (auto& row : scene.depthBuffer)
            for (auto& cell : row) {
                // Four cells in six lie within 3 of the polygon's depth and one more is equal to
                // it, so the outcome of the depth test changes many times along a span.
                const int pick = dice.between(0, 5);
                cell = pick == 0   ? DEPTH_FAR
                       : pick == 1 ? depth
                                   : static_cast<std::int16_t>(depth + dice.between(-3, 3));
            }
        for (auto& pixel : scene.screen)
            pixel = static_cast<std::uint8_t>(dice.next());
        EdgeTable table;
        scrambledTable(table, dice);
        // The bottom is drawn from the top downwards, so the range holds at least one row. The
        // spans are written straight into the table, which allows gaps that a closed outline would
        // not leave.
        const int top = dice.between(0, 199);
        const int bottom = dice.between(top, 199);
        table.topRow = static_cast<std::int16_t>(top);
        table.bottomRow = static_cast<std::int16_t>(bottom);
        for (int y = top; y <= bottom; ++y) {
            if (dice.oneIn(7))
                continue;  // an empty row inside the range
            // One end in five is put at or next to a border column, where the fill's window cuts
            // in. With a = 319, b can still come out as 318, an inverted span that both fills must
            // treat alike.
            const int a = dice.oneIn(5) ? dice.between(0, 1) : dice.between(0, 319);
            const int b = dice.oneIn(5) ? dice.between(318, 319) : dice.between(a, 319);
            table.leftX[static_cast<std::size_t>(y)] = static_cast<std::int16_t>(a);
            table.rightX[static_cast<std::size_t>(y)] = static_cast<std::int16_t>(b);
            // One row in six has equal values at both ends and so no slope; most others get values
            // of 0..200, and the rest keep their random 16-bit leftovers, negative ones among
            // them.
            if (dice.oneIn(6))
                table.leftValue[static_cast<std::size_t>(y)] = table.rightValue[static_cast<std::size_t>(y)];
            else if (!dice.oneIn(6)) {
                table.leftValue[static_cast<std::size_t>(y)] =
                    static_cast<std::int16_t>(dice.between(0, 200));
                table.rightValue[static_cast<std::size_t>(y)] =
                    static_cast<std::int16_t>(dice.between(0, 200));
            }
        }
        // Both fills write to the same scene, so its start is saved here and put back before the
        // second fill.
        const auto savedDepth = scene.depthBuffer;
        const auto savedScreen = scene.screen;
        const bool shaded = dice.oneIn(2);
        const auto colour = static_cast<std::uint8_t>(dice.next());
        // Each fill gets a copy of its own, so nothing one does to the table can reach the other.
        EdgeTable copy = table;
        if (shaded)
            fillShadedSpansReference(scene, copy, depth);
        else
            fillFlatSpansReference(scene, copy, colour, depth);
        const auto referenceDepth = scene.depthBuffer;
        const auto referenceScreen = scene.screen;
        scene.depthBuffer = savedDepth;
        scene.screen = savedScreen;
        copy = table;
        if (shaded)
            fillShadedSpans(scene, copy, depth);
        else
            fillFlatSpans(scene, copy, colour, depth);
        ASSERT_TRUE(scene.depthBuffer == referenceDepth)
            << (shaded ? "shaded" : "flat") << " round " << round;
        ASSERT_TRUE(scene.screen == referenceScreen) << (shaded ? "shaded" : "flat") << " round " << round;
    }
}

// ------------------------------------------------------------ whole renders

enum class Mode { quick, polygon, full };

// renderScenes fills one of these by position, so a field added or moved here must be matched
// there.
struct RenderScene {
    std::uint32_t seed;
    double grain;
    bool interactiveGrain;
    std::uint64_t generationKeyAt;  // 0: the map is finished
    int prepareCount;
    std::uint8_t waterLevel;
    Mode mode;
    bool night;
    LightCase light;
    std::int16_t eyeX;
    std::int16_t eyeY;
    std::int16_t eyeLevel;
    std::uint8_t jitter;
    std::uint64_t renderKeyAt;  // 0: the render runs to the end
};

struct RenderOutcome {
    bool completed;
    std::vector<std::uint8_t> screen;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> file;  // empty when none was written
    std::uint32_t randomState;
    std::uint64_t keyPressedCalls;
};

// Builds the scene from nothing and renders it by one path. Map, settings and leftovers are made
// by the same steps for both, and only the drawing and saving differ.
RenderOutcome render(const RenderScene& s, bool fast, const fs::path& directory)
{
    headlessReset();
    allocateBuffers(scene);
    setDefaults(scene);
    scene.settings.seed = static_cast<std::int32_t>(s.seed);
    scene.settings.grain = s.grain;
    scene.settings.interactiveGrain = s.interactiveGrain;
    if (s.generationKeyAt != 0)
        headlessInjectKey(s.generationKeyAt, 'x');
    createMapReference(scene);  // the same map for both paths; the generator has tests of its own
    discardKeys();
    scene.settings.waterLevel = s.waterLevel;
    for (int i = 0; i < s.prepareCount; ++i)
        prepareData(scene);
    // Two flags carry three modes: quick sets neither, polygon only detailedRender, full both.
    scene.settings.detailedRender = s.mode != Mode::quick;
    scene.settings.fullDetail = s.mode == Mode::full;
    scene.settings.nightTime = s.night;
    scene.settings.lightX = s.light.lightX;
    scene.settings.lightY = s.light.lightY;
    scene.settings.lightElevation = s.light.lightElevation;
    scene.settings.eyeX = s.eyeX;
    scene.settings.eyeY = s.eyeY;
    scene.settings.eyeLevel = s.eyeLevel;
    scene.settings.jitter = s.jitter;
    // Leftovers of the panel, which the render must paint over or clear.
    scene.screen.fill(SENTINEL);
    for (auto& row : scene.depthBuffer)
        row.fill(-7);

    const fs::path file = directory / "QUARVEL.RAW";
    // The reference runs first in the same folder; its picture, if left there, would be taken for
    // that of a fast render that was stopped.
    fs::remove(file);
    // The generation has already made up to 349,521 calls of its own, so the render's share is
    // found as a difference.
    const std::uint64_t callsBefore = headlessKeyPressedCalls();
    if (s.renderKeyAt != 0)
        headlessInjectKey(s.renderKeyAt, 'x');
    RenderOutcome out;
    // The program's renderers save their own picture, while the reference only draws. There
    // savePicture is called after it, and the && skips it when a key stopped the drawing.
    if (fast)
        out.completed = s.mode == Mode::quick ? renderQuickView(scene) : renderPerspective(scene);
    else
        out.completed =
            (s.mode == Mode::quick ? drawQuickViewReference(scene) : drawPerspectiveReference(scene)) &&
            savePicture(scene);
    out.keyPressedCalls = headlessKeyPressedCalls() - callsBefore;
    out.randomState = scene.randomState;
    out.screen.assign(scene.screen.begin(), scene.screen.end());
    out.palette.assign(scene.palette.begin(), scene.palette.end());
    // A stopped render leaves no picture to read, and out.file stays empty.
    if (fs::exists(file))
        out.file = readBytes(file);
    releaseBuffers(scene);
    return out;
}

// The eye: now and then at a limit of its range, else anywhere in it.
std::int16_t eyeCoordinate(Dice& dice, int first, int last, int step)
{
    // Two draws in six go to the limits, the rest to first + step * k. For 5..507 with step 1, k
    // runs from 0 to 502, so the limits can come up there as well.
    switch (dice.between(0, 5)) {
        case 0:
            return static_cast<std::int16_t>(first);
        case 1:
            return static_cast<std::int16_t>(last);
        default:
            return static_cast<std::int16_t>(first + step * dice.between(0, (last - first) / step));
    }
}

RenderScene randomScene(Dice& dice, Mode mode, bool night, LightCase light)
{
    RenderScene s{};
    s.seed = dice.between(0, 65534);
    s.grain = 0.5 + dice.between(0, 2999) / 1000.0;
    s.interactiveGrain = dice.oneIn(8);
    s.generationKeyAt = dice.oneIn(8) ? static_cast<std::uint64_t>(dice.between(1, GENERATION_CALLS)) : 0;
    s.prepareCount = dice.between(0, 2);
    // Levels 0, 10 and so on up to 250, which still fits in a byte.
    s.waterLevel = static_cast<std::uint8_t>(10 * dice.between(0, 25));
    s.mode = mode;
    s.night = night;
    s.light = light;
    s.eyeX = eyeCoordinate(dice, 5, 507, 1);
    s.eyeY = dice.oneIn(2) ? eyeCoordinate(dice, 5, 507, 1) : static_cast<std::int16_t>(dice.between(5, 120));
    s.eyeLevel = eyeCoordinate(dice, 5, 300, 1);
    const int jitterPick = dice.between(0, 3);
    // The limits 0 and 15 and the default 2 get a quarter of the scenes each; only the last
    // quarter draws from the whole range.
    s.jitter = static_cast<std::uint8_t>(jitterPick == 0   ? 0
                                         : jitterPick == 1 ? 15
                                         : jitterPick == 2 ? 2
                                                           : dice.between(0, 15));
    // The perspective makes exactly 259,081 calls, but a quick view's number depends on the points
    // it visits. A key beyond its end simply comes too late, and both paths must then finish.
    const int calls = mode == Mode::quick ? 60000 : PERSPECTIVE_CALLS;
    s.renderKeyAt = dice.oneIn(6) ? static_cast<std::uint64_t>(dice.between(1, calls)) : 0;
    return s;
}

std::vector<RenderScene> renderScenes()
{
    std::vector<RenderScene> scenes;
    // One set of dice runs through the whole list: 225 day scenes, 36 at night, 24 eye corners and
    // 30 defaults, 315 in all. A change to an early group therefore changes the random scenes
    // after it.
    Dice dice{2024};
    // Every light vector in every mode by day; by night a sample of them.
    for (const LightCase& light : everyLight())
        for (const Mode mode : {Mode::quick, Mode::polygon, Mode::full})
            scenes.push_back(randomScene(dice, mode, false, light));
    const auto lights = everyLight();
    for (int i = 0; i < 36; ++i)
        scenes.push_back(randomScene(dice, static_cast<Mode>(i % 3), true,
                                     lights[static_cast<std::size_t>(dice.between(0, 74))]));
    // The eye at every corner of its range, in every mode, by day and night.
    for (const std::int16_t eyeX : {std::int16_t{5}, std::int16_t{507}})
        for (const std::int16_t eyeY : {std::int16_t{5}, std::int16_t{507}})
            for (const std::int16_t eyeLevel : {std::int16_t{5}, std::int16_t{300}})
                for (const Mode mode : {Mode::quick, Mode::polygon, Mode::full}) {
                    RenderScene s = randomScene(dice, mode, dice.oneIn(2),
                                                lights[static_cast<std::size_t>(dice.between(0, 74))]);
                    // Overwrites the drawn eye, and drops the key so that the whole view from the
                    // corner is drawn.
                    s.eyeX = eyeX;
                    s.eyeY = eyeY;
                    s.eyeLevel = eyeLevel;
                    s.renderKeyAt = 0;
                    scenes.push_back(s);
                }
    // The default scene of the program, finished and stopped at both ends.
    const RenderScene defaults{0, 2.0, false, 0, 1, 90, Mode::full, false, {1, -1, 1}, 256, 20, 50, 2, 0};
    for (const Mode mode : {Mode::quick, Mode::polygon, Mode::full}) {
        // Key 0 lets the render finish. In the perspective, 509 is the last call of the first 509
        // steps, and 100,000 falls within the 197th such run.
        for (const std::uint64_t key : {0ull, 1ull, 2ull, 509ull, 100000ull}) {
            RenderScene s = defaults;
            s.mode = mode;
            s.renderKeyAt = key;
            scenes.push_back(s);
            // The same scene again, with its mode and key kept, but at night and under another
            // light.
            s.night = true;
            s.light = {0, 1, 2};
            scenes.push_back(s);
        }
    }
    return scenes;
}

class RenderAgainstReference : public testing::TestWithParam<RenderScene> {
   protected:
    void SetUp() override
    {
        // The picture is saved into the current folder, so each test moves to a fresh one. That
        // folder belongs to the whole process, so the old one is remembered here and TearDown goes
        // back to it.
        previous = fs::current_path();
        directory = freshDirectory();
        fs::current_path(directory);
    }
    void TearDown() override { fs::current_path(previous); }

    fs::path previous;
    fs::path directory;
};

TEST_P(RenderAgainstReference, SameScreenStateCallsAndFile)
{
    const RenderOutcome reference = render(GetParam(), false, directory);
    const RenderOutcome fast = render(GetParam(), true, directory);
    EXPECT_EQ(fast.completed, reference.completed);
    EXPECT_EQ(fast.keyPressedCalls, reference.keyPressedCalls);
    EXPECT_EQ(fast.randomState, reference.randomState);
    EXPECT_TRUE(fast.palette == reference.palette);
    // Reports one place instead of the whole screen. The search needs no bound, because the
    // screens have the same size and are known to differ. Byte 6,470, for instance, is row 20,
    // column 70.
    if (fast.screen != reference.screen) {
        std::size_t first = 0;
        while (fast.screen[first] == reference.screen[first])
            ++first;
        ADD_FAILURE() << "the screens differ first at row " << first / 320 << ", column " << first % 320
                      << ": " << int{fast.screen[first]} << " instead of " << int{reference.screen[first]};
    }
    // Comparing the files alone would pass if neither path had written one, so the size is checked
    // against whether the render was completed.
    EXPECT_EQ(fast.file.size(), reference.completed ? std::size_t{SCREEN_BYTES} : 0u);
    EXPECT_TRUE(fast.file == reference.file) << "the saved pictures differ";
}

// The index comes first because mode, time and light can repeat, and test names must be unique.
// Scene 33 becomes "33_quick_day_lightm2_1_3": light x -2, y 1, elevation 3.
std::string sceneName(const testing::TestParamInfo<RenderScene>& info)
{
    const RenderScene& s = info.param;
    const char* mode = s.mode == Mode::quick ? "quick" : s.mode == Mode::polygon ? "polygon" : "full";
    // Test names take letters, digits and underscores only: "m" for minus.
    auto light = [](int v) {
        std::string text = std::to_string(v < 0 ? -v : v);
        if (v < 0)
            text.insert(text.begin(), 'm');
        return text;
    };
    return std::to_string(info.index) + "_" + mode + (s.night ? "_night" : "_day") + "_light" +
           light(s.light.lightX) + "_" + light(s.light.lightY) + "_" + std::to_string(s.light.lightElevation);
}

// The scenes are made before any test runs, so renderScenes may only describe them and must not
// touch the program's scene or its buffers.
INSTANTIATE_TEST_SUITE_P(RandomScenes, RenderAgainstReference, testing::ValuesIn(renderScenes()), sceneName);

}  // namespace
