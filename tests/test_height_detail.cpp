// Detail below the map's grid: the map's points kept at every level, every
// sample as its grid resampled by hand, the same bytes from any thread count
// and from tiles, shared tile edges, the roughness halving per level as the
// generator's does between its own levels, and relief at a few samples that
// the cubic resample lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "picture/detail_export.h"
#include "picture/height_export.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

constexpr std::uint32_t SEED = 1994;
constexpr double GRAIN = 1.8;
constexpr int WATER = 90;

// One generated map, before and after "P", made once for the whole suite.
struct Maps {
    std::vector<std::uint8_t> generated;
    std::vector<std::uint8_t> prepared;
};

const Maps& maps()
{
    static const Maps made = [] {
        // A scene of its own, off the device.
        const auto owned = makeScene(false);
        Scene& scene = *owned;
        EXPECT_TRUE(allocateBuffers(scene));
        setDefaults(scene);
        scene.settings.seed = static_cast<std::int32_t>(SEED);
        scene.settings.grain = GRAIN;
        scene.settings.waterLevel = WATER;
        createMap(scene);
        Maps m;
        for (const auto& row : scene.heightMap)
            m.generated.insert(m.generated.end(), row.begin(), row.end());
        prepareData(scene);
        for (const auto& row : scene.heightMap)
            m.prepared.insert(m.prepared.end(), row.begin(), row.end());
        releaseBuffers(scene);
        return m;
    }();
    return made;
}

GeneratedHeights generated()
{
    return GeneratedHeights(maps().generated.data(), HEIGHT_MAP_BYTES);
}

const DetailSettings SETTINGS{SEED, GRAIN, false, WATER};

DetailImage wholeImage(int side, int threads)
{
    return {side, false, false, {}, {0, 0, side, side}, threads};
}

// A level's grid (or part of it) worked out directly.
std::vector<double> region(int level, int x0, int y0, int width, int height,
                           const DetailSettings& settings = SETTINGS)
{
    std::vector<double> out(static_cast<std::size_t>(width) * height);
    detailRegion(generated(), settings, level, x0, y0, width, height, out);
    return out;
}

}  // namespace

TEST(HeightDetail, EveryMapPointKeepsItsHeightAtEveryLevel)
{
    // Whole files at the three smaller levels, a corner at the finest two.
    for (int level = 1; level <= 3; ++level) {
        const int side = detailSide(level);
        const auto words = detailWords(generated(), SETTINGS, wholeImage(side, 8));
        std::size_t wrong = 0;
        for (int j = 0; j < HEIGHT_MAP_SIDE; ++j)
            for (int i = 0; i < HEIGHT_MAP_SIDE; ++i)
                wrong += words[(static_cast<std::size_t>(j) * side + i) << level] !=
                         maps().prepared[static_cast<std::size_t>(j) * HEIGHT_MAP_SIDE + i] * 257;
        EXPECT_EQ(wrong, 0u) << "level " << level;
    }
    for (int level = 4; level <= DETAIL_LEVEL_MAX; ++level) {
        constexpr int CELLS = 24;
        const int points = (CELLS << level) + 1;
        const auto grid = region(level, 0, 0, points, points);
        for (int j = 0; j <= CELLS; ++j)
            for (int i = 0; i <= CELLS; ++i)
                ASSERT_EQ(grid[(static_cast<std::size_t>(j) * points + i) << level],
                          maps().prepared[static_cast<std::size_t>(j) * HEIGHT_MAP_SIDE + i])
                    << "level " << level << " point " << i << "," << j;
    }
}

TEST(HeightDetail, EachLevelAtEveryOtherPointIsTheLevelAbove)
{
    // The draws are keyed by level and place, not by the side asked for.
    const auto coarse = region(2, 40, 30, 65, 65);
    const auto fine = region(3, 80, 60, 129, 129);
    for (int j = 0; j < 65; ++j)
        for (int i = 0; i < 65; ++i)
            ASSERT_EQ(coarse[static_cast<std::size_t>(j) * 65 + i],
                      fine[static_cast<std::size_t>(2 * j) * 129 + 2 * i]);
}

TEST(HeightDetail, EveryPointFollowsTheRuleByHand)
{
    // A block of 4 x 4 cells at level 3, before "P": each point of level l
    // is its edge's mean plus (r - 0.5) x D x grain, r drawn at its place in
    // level l's grid, D = 2 / 2^l cells, clamped and folded; or its square's
    // corners' mean.
    constexpr int LEVEL = 3;
    constexpr int X0 = 100 << LEVEL, Y0 = 200 << LEVEL, POINTS = (4 << LEVEL) + 1;
    for (const bool interactive : {false, true}) {
        const DetailSettings settings{SEED, GRAIN, interactive, 0.0};
        const auto grid = region(LEVEL, X0, Y0, POINTS, POINTS, settings);
        const auto h = [&](int x, int y) {
            return grid[static_cast<std::size_t>((y - Y0) * POINTS + x - X0)];
        };
        for (int y = Y0; y < Y0 + POINTS; ++y)
            for (int x = X0; x < X0 + POINTS; ++x) {
                // The coarsest level whose grid holds the point.
                int l = 0;
                while (l < LEVEL && (x % (1 << (LEVEL - l)) != 0 || y % (1 << (LEVEL - l)) != 0))
                    ++l;
                if (l == 0)
                    continue;  // a map point
                const int s = 1 << (LEVEL - l);
                const bool oddX = x / s % 2 == 1;
                const bool oddY = y / s % 2 == 1;
                double expected = 0.0;
                if (oddX && oddY) {
                    expected = (h(x - s, y + s) + h(x + s, y + s) + h(x + s, y - s) + h(x - s, y - s)) / 4.0;
                } else {
                    const double a = oddX ? h(x - s, y) : h(x, y - s);
                    const double b = oddX ? h(x + s, y) : h(x, y + s);
                    const double grain = interactive ? std::floor((a + b) / 50.0) : GRAIN;
                    const double r = detailDraw(SEED, l, static_cast<std::uint32_t>(x / s),
                                                static_cast<std::uint32_t>(y / s));
                    double v = (a + b) / 2.0 + (r - 0.5) * (2.0 / (1 << l)) * grain;
                    v = v < 1.0 ? 1.0 : v >= 250.0 ? 499.0 - v : v;
                    expected = std::max(v, 1.0);
                }
                ASSERT_NEAR(h(x, y), expected, 1e-9) << x << "," << y << " level " << l;
            }
    }
}

// A side's words sample by sample from its level's whole grid: an exact
// level's point for point; any other along the rows, then down the columns,
// and kept to heights 1..255.
std::vector<std::uint16_t> wordsByHand(int side, bool flipY)
{
    const int level = detailLevelFor(side);
    const int points = detailSide(level);
    const auto grid = region(level, 0, 0, points, points);
    std::vector<std::uint16_t> words;
    if (points == side) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                words.push_back(static_cast<std::uint16_t>(std::lround(
                    grid[static_cast<std::size_t>(flipY ? side - 1 - y : y) * side + x] * 257.0)));
        return words;
    }
    const auto taps = resampleTaps(points, side);
    const auto point = [&](int first, std::size_t k) {
        return static_cast<std::size_t>(std::clamp(first + static_cast<int>(k), 0, points - 1));
    };
    for (int y = 0; y < side; ++y) {
        const ResampleTap& down = taps[static_cast<std::size_t>(flipY ? side - 1 - y : y)];
        for (int x = 0; x < side; ++x) {
            const ResampleTap& along = taps[static_cast<std::size_t>(x)];
            double h = 0.0;
            for (std::size_t j = 0; j < 4; ++j) {
                double across = 0.0;
                for (std::size_t i = 0; i < 4; ++i)
                    across += along.weights[i] * grid[point(down.first, j) * points + point(along.first, i)];
                h += down.weights[j] * across;
            }
            words.push_back(static_cast<std::uint16_t>(std::lround(std::clamp(h, 1.0, 255.0) * 257.0)));
        }
    }
    return words;
}

TEST(HeightDetail, EverySampleIsItsGridResampledByHand)
{
    // The samples' buffer is not zeroed first: a sample left out would hold
    // whatever the memory held. An exact level, and a side resampled from
    // the next level up, flipped, whole and as a tile.
    for (const int side : {detailSide(2), 1025}) {
        const bool flipY = side == 1025;
        const auto expected = wordsByHand(side, flipY);
        for (const int threads : {1, 15}) {
            DetailImage image = wholeImage(side, threads);
            image.flipY = flipY;
            const auto words = detailWords(generated(), SETTINGS, image);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < words.size(); ++i)
                wrong += words[i] != expected[i];
            EXPECT_EQ(wrong, 0u) << side << " on " << threads << " threads";
        }
        DetailImage tile = wholeImage(side, 15);
        tile.flipY = flipY;
        tile.part = tilePart(side, 3, 3, 1, 2);
        const auto words = detailWords(generated(), SETTINGS, tile);
        std::size_t wrong = 0;
        for (int r = 0; r < tile.part.height; ++r)
            for (int c = 0; c < tile.part.width; ++c)
                wrong += words[static_cast<std::size_t>(r) * tile.part.width + c] !=
                         expected[static_cast<std::size_t>(tile.part.top + r) * side + tile.part.left + c];
        EXPECT_EQ(wrong, 0u) << side << " tile";
    }
}

TEST(HeightDetail, SameBytesForEveryThreadCountAndFromTiles)
{
    // An exact level and an engine size resampled from the next level up, one flipped.
    for (const int side : {2045, 1025}) {
        DetailImage image = wholeImage(side, 1);
        image.flipY = side == 1025;
        const auto one = detailWords(generated(), SETTINGS, image);
        for (const int threads : {2, 7, 15}) {
            image.threads = threads;
            EXPECT_EQ(detailWords(generated(), SETTINGS, image), one) << side << " on " << threads;
        }
        // Four by four tiles put together, sharing their borders.
        constexpr int TILES = 4;
        DetailSamples<std::uint16_t> assembled(one.size());
        std::vector<DetailSamples<std::uint16_t>> tiles;
        for (int y = 0; y < TILES; ++y)
            for (int x = 0; x < TILES; ++x) {
                image.part = tilePart(side, TILES, TILES, x, y);
                ASSERT_EQ(image.part.width, (side - 1) / TILES + 1);
                tiles.push_back(detailWords(generated(), SETTINGS, image));
                const auto& tile = tiles.back();
                for (int r = 0; r < image.part.height; ++r)
                    std::copy_n(tile.begin() + static_cast<std::ptrdiff_t>(r) * image.part.width,
                                image.part.width,
                                assembled.begin() + static_cast<std::ptrdiff_t>(image.part.top + r) * side +
                                    image.part.left);
            }
        EXPECT_EQ(assembled, one) << side;
        // Neighbours' shared edges: tile (0,0)'s last column and row are
        // (1,0)'s first column and (0,1)'s first row.
        const int n = (side - 1) / TILES + 1;
        for (int r = 0; r < n; ++r) {
            ASSERT_EQ(tiles[0][static_cast<std::size_t>(r) * n + n - 1],
                      tiles[1][static_cast<std::size_t>(r) * n]);
            ASSERT_EQ(tiles[0][static_cast<std::size_t>(n - 1) * n + r],
                      tiles[TILES][static_cast<std::size_t>(r)]);
        }
    }
}

// The roughness of a grid: the mean absolute difference of neighbouring
// points along the rows and down the columns, `spacing` points apart. The
// rule halves the displacement with the edge, so on a surface it shapes
// the roughness halves with the spacing: between the map's own levels
// (points 2 and 1 cells apart) and between each detail level and the next.
double roughness(const std::vector<double>& grid, int points, int spacing)
{
    double sum = 0.0;
    long count = 0;
    for (int j = 0; j + spacing < points; j += spacing)
        for (int i = 0; i + spacing < points; i += spacing) {
            const double h = grid[static_cast<std::size_t>(j) * points + i];
            sum += std::abs(grid[static_cast<std::size_t>(j) * points + i + spacing] - h) +
                   std::abs(grid[static_cast<std::size_t>(j + spacing) * points + i] - h);
            count += 2;
        }
    return sum / static_cast<double>(count);
}

TEST(HeightDetail, RoughnessHalvesPerLevelAsTheMapsDoes)
{
    // Land well above the water, so no clamp at the sea flattens it: the
    // map itself, not prepared, a block of 48 x 48 cells at the finest level.
    const DetailSettings unprepared{SEED, GRAIN, false, 0.0};
    constexpr int LEVEL = 4;
    constexpr int CELLS = 48;
    constexpr int POINTS = (CELLS << LEVEL) + 1;
    constexpr int X0 = 200, Y0 = 200;
    const auto grid = region(LEVEL, X0 << LEVEL, Y0 << LEVEL, POINTS, POINTS, unprepared);
    // The map's own ratio, points 2 cells apart against 1 (1.64 here: its
    // uneven squares and flat centres smooth it a little), then each level's.
    const double mapRatio = roughness(grid, POINTS, 2 << LEVEL) / roughness(grid, POINTS, 1 << LEVEL);
    EXPECT_NEAR(mapRatio, 2.0, 0.4);
    for (int level = 1; level <= LEVEL; ++level) {
        const int spacing = 1 << (LEVEL - level);
        const double ratio = roughness(grid, POINTS, 2 * spacing) / roughness(grid, POINTS, spacing);
        EXPECT_NEAR(ratio, 2.0, 0.2) << "level " << level;
    }
}

// The mean absolute second difference along the rows, `d` samples apart.
double secondDifference(const std::vector<double>& field, int side, int d)
{
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < side; y += 7)
        for (int x = d; x + d < side; ++x) {
            const double* row = field.data() + static_cast<std::size_t>(y) * side;
            sum += std::abs(row[x + d] - 2.0 * row[x] + row[x - d]);
            ++count;
        }
    return sum / static_cast<double>(count);
}

TEST(HeightDetail, ReliefBelowTheGridThatTheCubicLacks)
{
    constexpr int SIDE = 4097;
    const auto map =
        std::span<const std::uint8_t, HEIGHT_MAP_BYTES>(maps().prepared.data(), HEIGHT_MAP_BYTES);
    const auto cubic = heightField(map, SIDE, false);
    const auto words = detailWords(generated(), SETTINGS, wholeImage(SIDE, 8));
    std::vector<double> detail(words.begin(), words.end());
    for (double& h : detail)
        h /= 257.0;
    const double cubicRatio = secondDifference(cubic, SIDE, 1) / secondDifference(cubic, SIDE, 8);
    const double detailRatio = secondDifference(detail, SIDE, 1) / secondDifference(detail, SIDE, 8);
    EXPECT_GE(detailRatio, 3.0 * cubicRatio) << "cubic " << cubicRatio << ", detail " << detailRatio;
}

TEST(HeightDetail, NormalizeStretchesTheDetailedRange)
{
    const int side = detailSide(1);
    const DetailRange range = detailRange(generated(), SETTINGS, 1, 4);
    // The whole level's own lowest and highest, block by block on four threads.
    const auto grid = region(1, 0, 0, side, side);
    EXPECT_EQ(range.lowest, *std::min_element(grid.begin(), grid.end()));
    EXPECT_EQ(range.highest, *std::max_element(grid.begin(), grid.end()));
    EXPECT_EQ(range.lowest, 1.0);  // the sea
    DetailImage image = wholeImage(side, 4);
    image.normalize = true;
    image.range = range;
    const auto words = detailWords(generated(), SETTINGS, image);
    EXPECT_EQ(*std::min_element(words.begin(), words.end()), 0);
    EXPECT_EQ(*std::max_element(words.begin(), words.end()), 65535);
    const auto floats = detailFloats(generated(), SETTINGS, image);
    EXPECT_EQ(*std::max_element(floats.begin(), floats.end()), 1.0f);
}
