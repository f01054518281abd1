// Height maps for engines: the resampled grid against the Catmull-Rom cubic
// worked by hand, the map's range kept, 512 and 513 as they were, the
// stretched range, the EXR read back through OpenEXR, and the chunks that say
// what a PNG holds (sBIT 8 for whole heights, pHYs for the display's pixels).
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStdIO.h>
#include <ImfStringAttribute.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>

#include "picture/exr_export.h"
#include "picture/height_export.h"
#include "picture/png_export.h"
#include "png_decode.h"
#include "test_scene.h"

namespace {

using MapSpan = std::span<const std::uint8_t, HEIGHT_MAP_BYTES>;

// A rough map of heights 3..240 with cliffs, so a cubic overshoots somewhere.
std::vector<std::uint8_t> roughMap()
{
    std::vector<std::uint8_t> heights(HEIGHT_MAP_BYTES);
    std::uint32_t state = 12345;
    for (auto& h : heights) {
        state = state * 1103515245u + 12345u;
        h = static_cast<std::uint8_t>(3 + (state >> 16) % 238);
    }
    heights[0] = 3;  // the range's ends, so they are known
    heights[1] = 240;
    return heights;
}

MapSpan asMap(const std::vector<std::uint8_t>& heights)
{
    return MapSpan(heights.data(), HEIGHT_MAP_BYTES);
}

double at(const std::vector<std::uint8_t>& heights, int column, int row)
{
    column = std::clamp(column, 0, HEIGHT_MAP_SIDE - 1);  // beyond the edge, the edge
    row = std::clamp(row, 0, HEIGHT_MAP_SIDE - 1);
    return heights[static_cast<std::size_t>(row) * HEIGHT_MAP_SIDE + column];
}

// The Catmull-Rom spline through p0..p3 at t between p1 and p2, in its
// textbook form: half of 2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t^2 +
// (3 p1 - p0 - 3 p2 + p3) t^3.
double catmullRom(double p0, double p1, double p2, double p3, double t)
{
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

// Sample (x, y) of a side-N grid by hand: map position i x 511 / (N - 1),
// the spline along the four rows around it, then down, clamped to the range.
double resampledByHand(const std::vector<std::uint8_t>& heights, int side, int x, int y)
{
    const double u = x * 511.0 / (side - 1);
    const double v = y * 511.0 / (side - 1);
    const int column = static_cast<int>(std::floor(u));
    const int row = static_cast<int>(std::floor(v));
    double across[4];
    for (int k = 0; k < 4; ++k) {
        const int r = row - 1 + k;
        across[k] = catmullRom(at(heights, column - 1, r), at(heights, column, r), at(heights, column + 1, r),
                               at(heights, column + 2, r), u - column);
    }
    const double value = catmullRom(across[0], across[1], across[2], across[3], v - row);
    return std::clamp(value, 3.0, 240.0);
}

}  // namespace

TEST(HeightExport, ResampledGridFollowsTheCubicByHand)
{
    const auto heights = roughMap();
    constexpr int SIDE = 1009;  // Unreal's
    const auto field = heightField(asMap(heights), SIDE, false);
    ASSERT_EQ(field.size(), static_cast<std::size_t>(SIDE) * SIDE);
    const auto sample = [&](int x, int y) { return field[static_cast<std::size_t>(y) * SIDE + x]; };

    // The corners are the map's corners, exactly.
    EXPECT_EQ(sample(0, 0), at(heights, 0, 0));
    EXPECT_EQ(sample(SIDE - 1, 0), at(heights, 511, 0));
    EXPECT_EQ(sample(0, SIDE - 1), at(heights, 0, 511));
    EXPECT_EQ(sample(SIDE - 1, SIDE - 1), at(heights, 511, 511));

    struct Point {
        int x, y;
    };
    const Point points[] = {{1, 1}, {504, 504}, {333, 777}, {1007, 3}, {2, 1006}, {640, 17}};
    for (const Point& p : points)
        EXPECT_NEAR(sample(p.x, p.y), resampledByHand(heights, SIDE, p.x, p.y), 1e-9) << p.x << "," << p.y;

    // Nothing outside the map's own range, though the cubic overshoots.
    const auto [lowest, highest] = std::minmax_element(field.begin(), field.end());
    EXPECT_EQ(*lowest, 3.0);
    EXPECT_EQ(*highest, 240.0);
    // And between the 256 levels: most samples are not whole heights.
    const auto whole = std::count_if(field.begin(), field.end(), [](double h) { return h == std::floor(h); });
    EXPECT_LT(whole, static_cast<long>(field.size() / 4));
}

TEST(HeightExport, WordsOfAResampledGridStayInsideTheRange)
{
    const auto heights = roughMap();
    for (const int side : {64, 257, 505, 1025, 2017}) {
        const auto words = heightWords(heightField(asMap(heights), side, false), {3, 240}, false);
        const auto [lowest, highest] = std::minmax_element(words.begin(), words.end());
        EXPECT_GE(*lowest, 3 * 257) << side;
        EXPECT_LE(*highest, 240 * 257) << side;
        const auto stretched = heightWords(heightField(asMap(heights), side, false), {3, 240}, true);
        EXPECT_EQ(*std::min_element(stretched.begin(), stretched.end()), 0) << side;
        EXPECT_EQ(*std::max_element(stretched.begin(), stretched.end()), 65535) << side;
    }
}

TEST(HeightExport, PlainAndExtendedSidesKeepTheWholeHeights)
{
    const auto heights = roughMap();
    for (const int side : {512, 513}) {
        const auto field = heightField(asMap(heights), side, false);
        // Each whole height h is stored as h x 257.
        const auto words = heightWords(field, {3, 240}, false);
        ASSERT_EQ(words.size(), static_cast<std::size_t>(side) * side);
        std::size_t wrong = 0, wrongWords = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * side + x;
                wrong += field[i] != at(heights, x, y);
                wrongWords += words[i] != at(heights, x, y) * 257;
            }
        EXPECT_EQ(wrong, 0u) << side;
        EXPECT_EQ(wrongWords, 0u) << side;
    }
}

TEST(HeightExport, NormalizeStretchesTheMapsOwnRange)
{
    std::vector<std::uint8_t> heights(HEIGHT_MAP_BYTES, 100);
    heights[7] = 40;
    heights[9] = 160;
    const auto field = heightField(asMap(heights), 512, false);
    const HeightRange range = heightRange(asMap(heights));
    EXPECT_EQ(range.lowest, 40);
    EXPECT_EQ(range.highest, 160);
    const auto words = heightWords(field, range, true);
    EXPECT_EQ(words[7], 0);
    EXPECT_EQ(words[9], 65535);
    EXPECT_EQ(words[0], 32768);  // (100 - 40) / 120 of the way, rounded
    const auto floats = heightFloats(field, range, true);
    EXPECT_EQ(floats[7], 0.0f);
    EXPECT_EQ(floats[9], 1.0f);
    EXPECT_EQ(floats[0], 0.5f);

    // A flat map has no range to stretch: it stays at the bottom.
    const std::vector<std::uint8_t> flat(HEIGHT_MAP_BYTES, 1);
    const auto flatWords = heightWords(heightField(asMap(flat), 257, false), {1, 1}, true);
    EXPECT_TRUE(std::all_of(flatWords.begin(), flatWords.end(), [](std::uint16_t w) { return w == 0; }));
}

TEST(HeightExport, ExrReadsBackAsHeightsOver255)
{
    const auto heights = roughMap();
    const auto floats =
        heightFloats(heightField(asMap(heights), 512, true), heightRange(asMap(heights)), false);
    std::vector<std::uint8_t> exr;
    ASSERT_TRUE(encodeHeightExr(floats, 512, std::vector<PngText>{{"Scene", "--seed 1"}}, exr));
    // The same bytes again, and with the lines compressed on several threads.
    for (const int threads : {1, 6}) {
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(encodeHeightExr(floats, 512, std::vector<PngText>{{"Scene", "--seed 1"}},
                                    memorySink(again), threads));
        EXPECT_EQ(exr, again) << threads << " threads";
    }

    Imf::StdISStream stream;
    stream.str(std::string(exr.begin(), exr.end()));
    Imf::InputFile file(stream);
    const auto window = file.header().dataWindow();
    ASSERT_EQ(window.max.x - window.min.x + 1, 512);
    ASSERT_EQ(window.max.y - window.min.y + 1, 512);
    const Imf::Channel* channel = file.header().channels().findChannel("Y");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->type, Imf::FLOAT);
    const auto* scene = file.header().findTypedAttribute<Imf::StringAttribute>("Scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->value(), "--seed 1");

    std::vector<float> read(512 * 512);
    Imf::FrameBuffer frame;
    frame.insert("Y", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(read.data()), sizeof(float),
                                 sizeof(float) * 512));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
    std::size_t wrong = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            // flipY: image row 0 is map row 512.
            wrong += read[static_cast<std::size_t>(y) * 512 + x] !=
                     static_cast<float>(at(heights, x, 511 - y) / 255.0);
    EXPECT_EQ(wrong, 0u);
}

TEST(HeightExport, ExrRefusesSamplesThatDoNotFillTheSquare)
{
    std::vector<std::uint8_t> exr;
    EXPECT_FALSE(encodeHeightExr(std::vector<float>(15), 4, {}, exr));
    EXPECT_FALSE(encodeHeightExr({}, 0, {}, exr));
}

TEST(HeightExport, GrayPngSaysHowManyBitsItHolds)
{
    const std::vector<std::uint16_t> samples{0, 257, 514, 65535};
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(encodeGrayPng(samples, 2, 16, {}, bytes, 8));
    const auto eight = decodePng(bytes);
    ASSERT_TRUE(eight.ok);
    EXPECT_TRUE(eight.hasSignificantBits);
    EXPECT_EQ(eight.significantBits[0], 8);
    ASSERT_TRUE(encodeGrayPng(samples, 2, 16, {}, bytes));
    EXPECT_FALSE(decodePng(bytes).hasSignificantBits);
    EXPECT_FALSE(encodeGrayPng(samples, 2, 8, {}, bytes, 9));
}

TEST(HeightExport, ScreenSizedPictureCarriesThePixelShape)
{
    const std::vector<std::uint8_t> pixels(SCREEN_BYTES, 7);
    const std::array<std::uint8_t, PALETTE_BYTES> palette{};
    for (const bool aspect : {false, true}) {
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(encodePicturePng(std::span<const std::uint8_t, SCREEN_BYTES>(pixels.data(), SCREEN_BYTES),
                                     palette, aspect, {}, png));
        const auto decoded = decodePng(png);
        ASSERT_TRUE(decoded.ok);
        // 320 x 200 pixels shown 5 wide to 6 high; the 1600 x 1200 picture has square ones.
        EXPECT_EQ(decoded.hasPhysical, !aspect);
        if (!aspect) {
            EXPECT_EQ(decoded.physicalUnit, PNG_RESOLUTION_UNKNOWN);
            EXPECT_EQ(decoded.pixelsPerUnitX * 5, decoded.pixelsPerUnitY * 6);
        }
    }
}
