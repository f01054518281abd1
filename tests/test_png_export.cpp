// PNG and raw export: palette widening, the indexed picture with and without
// the aspect scaling, the height-map samples (byte order, 513 size, flip),
// and the whole-file writer's no-partial-output promise.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>

#include "headless_run.h"
#include "picture/png_export.h"
#include "png_decode.h"

namespace fs = std::filesystem;

namespace {

// A picture in which neighbouring pixels and rows differ, so that a shifted,
// transposed or mis-scaled raster shows.
std::vector<std::uint8_t> patternPicture()
{
    std::vector<std::uint8_t> pixels(SCREEN_BYTES);
    // A step right adds 7 + y, from 7 to 206, so horizontal neighbours never match. A step down
    // adds 13 + x, which wraps to 0 only in column 243.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            pixels[y * SCREEN_WIDTH + x] = static_cast<std::uint8_t>(x * 7 + y * 13 + x * y);
    return pixels;
}

// A 6-bit palette whose three components of each entry differ.
std::array<std::uint8_t, PALETTE_BYTES> patternPalette()
{
    std::array<std::uint8_t, PALETTE_BYTES> palette{};
    for (int i = 0; i < 256; ++i) {
        // All components stay within the 6-bit range 0 to 63, and no two entries hold the same
        // triple, so a shifted palette shows as well as swapped components: entry 70 is 6, 17, 57.
        palette[3 * i] = static_cast<std::uint8_t>(i % 64);
        palette[3 * i + 1] = static_cast<std::uint8_t>((i / 4) % 64);
        palette[3 * i + 2] = static_cast<std::uint8_t>(63 - i % 64);
    }
    return palette;
}

// A map whose height at row r, column c (1-based) is distinct across the
// first rows and columns that the tests look at.
std::vector<std::uint8_t> patternMap()
{
    std::vector<std::uint8_t> heights(HEIGHT_MAP_BYTES);
    for (int r = 1; r <= HEIGHT_MAP_SIDE; ++r)
        for (int c = 1; c <= HEIGHT_MAP_SIDE; ++c)
            heights[(r - 1) * HEIGHT_MAP_SIDE + (c - 1)] = static_cast<std::uint8_t>(r * 3 + c);
    return heights;
}

// Column comes first and both arguments count from 1, while the map is stored row by row. In
// patternMap, column 5 of row 2 holds 2 * 3 + 5 = 11; swapping the two would read 17.
std::uint8_t mapAt(const std::vector<std::uint8_t>& heights, int column, int row)
{
    return heights[(row - 1) * HEIGHT_MAP_SIDE + (column - 1)];
}

std::vector<std::uint8_t> pictureFor(const std::vector<std::uint8_t>& pixels, bool aspect,
                                     const std::vector<PngText>& texts = {})
{
    std::vector<std::uint8_t> png;
    // The fixed-size span trusts the pointer, so `pixels` must hold at least SCREEN_BYTES. EXPECT
    // is used because ASSERT cannot return from a function with a value; after a failed encode the
    // caller still gets `png` as it stands.
    EXPECT_TRUE(encodePicturePng(std::span<const std::uint8_t, SCREEN_BYTES>(pixels.data(), SCREEN_BYTES),
                                 patternPalette(), aspect, texts, png));
    return png;
}

}  // namespace

TEST(PngExport, WidenedComponentsRoundToTheNearest)
{
    struct Case {
        std::uint8_t component;
        std::uint8_t widened;
    };
    // The scale is component * 255 / 63: 31 gives 125.48 and falls to 125, 32 gives 129.52 and
    // rises to 130. Inputs above 63 stay at 255 instead of wrapping.
    const Case cases[] = {{0, 0},    {1, 4},    {2, 8},    {31, 125}, {32, 130},
                          {62, 251}, {63, 255}, {64, 255}, {255, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(widenComponent(c.component), c.widened) << int{c.component};
}

TEST(PngExport, PictureDecodesToTheSameIndicesAndPalette)
{
    const auto pixels = patternPicture();
    const auto png = decodePng(pictureFor(pixels, false, {{"Seed", "12345"}, {"Grain", "2.5"}}));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.pixels, pixels);

    const auto palette = patternPalette();
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(png.palette[i][k], widenComponent(palette[3 * i + k])) << i << " " << k;

    // The palette is stored widened to 8 bits, so the file also records that only 6 bits of each
    // component carry information.
    EXPECT_TRUE(png.hasSignificantBits);
    EXPECT_EQ(png.significantBits, (std::array<int, 3>{6, 6, 6}));
    EXPECT_EQ(png.texts.at("Seed"), "12345");
    EXPECT_EQ(png.texts.at("Grain"), "2.5");
    // A tIME chunk would tie the file to the moment of writing, and equal input could then give
    // different bytes.
    EXPECT_EQ(std::count(png.chunks.begin(), png.chunks.end(), "tIME"), 0);
}

TEST(PngExport, SameInputGivesTheSameBytes)
{
    const auto pixels = patternPicture();
    EXPECT_EQ(pictureFor(pixels, false, {{"Seed", "1"}}), pictureFor(pixels, false, {{"Seed", "1"}}));
    EXPECT_EQ(pictureFor(pixels, true), pictureFor(pixels, true));
}

TEST(PngExport, AspectMakesEachPixelFiveBySix)
{
    const auto pixels = patternPicture();
    const auto png = decodePng(pictureFor(pixels, true));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 1600u);
    ASSERT_EQ(png.height, 1200u);
    // Mismatches are counted and checked once, since a wrong scale could otherwise report up to
    // 1,920,000 failures. Integer division finds the source pixel: output (7, 13) comes from
    // column 1, row 2.
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < png.height; ++y)
        for (std::uint32_t x = 0; x < png.width; ++x)
            wrong += png.pixels[y * png.width + x] != pixels[(y / 6) * SCREEN_WIDTH + x / 5];
    EXPECT_EQ(wrong, 0u);
}

TEST(PngExport, HeightSamplesFollowTheMapRowByRow)
{
    const auto heights = patternMap();
    const std::span<const std::uint8_t, HEIGHT_MAP_BYTES> map(heights.data(), HEIGHT_MAP_BYTES);
    // Multiplying by 257 spreads 0 to 255 exactly over 0 to 65535 and puts the height in both
    // bytes: 11 becomes 2827, or 0x0B0B.
    const auto plain = heightSamples(map, 512, false);
    ASSERT_EQ(plain.size(), 512u * 512u);
    // Image x is the column, image y the row: (x 4, y 1) is column 5, row 2.
    EXPECT_EQ(plain[1 * 512 + 4], mapAt(heights, 5, 2) * 257);
    EXPECT_EQ(plain[0], mapAt(heights, 1, 1) * 257);
    EXPECT_EQ(plain[511 * 512 + 511], mapAt(heights, 512, 512) * 257);
}

TEST(PngExport, ExtendedSizeRepeatsTheLastRowAndColumn)
{
    const auto heights = patternMap();
    const std::span<const std::uint8_t, HEIGHT_MAP_BYTES> map(heights.data(), HEIGHT_MAP_BYTES);
    const auto samples = heightSamples(map, 513, false);
    ASSERT_EQ(samples.size(), 513u * 513u);
    for (int i = 0; i < 513; ++i) {
        // The map has 512 rows and columns, so index 512 is clamped to 511, which is map row or
        // column 512. At i = 512 both checks read the shared corner.
        const int last = std::min(i, 511);
        EXPECT_EQ(samples[i * 513 + 512], mapAt(heights, 512, last + 1) * 257) << "row " << i;
        EXPECT_EQ(samples[512 * 513 + i], mapAt(heights, last + 1, 512) * 257) << "column " << i;
    }
    // An inner sample shows that the rows advance by 513 and that the rest of the map is not
    // stretched: x 9, y 7 is still column 10, row 8, height 34.
    EXPECT_EQ(samples[7 * 513 + 9], mapAt(heights, 10, 8) * 257);
}

TEST(PngExport, FlipIsAMirrorOfTheUnflippedImage)
{
    const auto heights = patternMap();
    const std::span<const std::uint8_t, HEIGHT_MAP_BYTES> map(heights.data(), HEIGHT_MAP_BYTES);
    // At 513 the mirror covers the extended image, so the repeated row moves to the top and output
    // rows 0 and 1 both show map row 512.
    for (const int side : {512, 513}) {
        const auto plain = heightSamples(map, side, false);
        const auto flipped = heightSamples(map, side, true);
        std::size_t wrong = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                wrong += flipped[y * side + x] != plain[(side - 1 - y) * side + x];
        EXPECT_EQ(wrong, 0u) << side;
        EXPECT_EQ(flipped[0], mapAt(heights, 1, 512) * 257) << side;  // map row 512 on top
    }
}

// h x 257 has equal bytes; a sample with two different bytes shows a swap.
TEST(PngExport, SixteenBitSamplesKeepTheirByteOrder)
{
    std::vector<std::uint16_t> samples(4 * 4, 0);
    // Index 1 * 4 + 2 is x 2, y 1 in a raster four wide. The two marked positions are not mirror
    // images across the diagonal, so swapped axes would show too.
    samples[1 * 4 + 2] = 0x1234;
    samples[3 * 4 + 0] = 0xABCD;

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(encodeGrayPng(samples, 4, 16, {}, bytes));
    const auto png = decodePng(bytes);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.bitDepth, 16);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(sample16(png, 2, 1), 0x1234);
    EXPECT_EQ(sample16(png, 0, 3), 0xABCD);
    EXPECT_EQ(sample16(png, 0, 0), 0);

    // PNG stores 16-bit samples high byte first, the raw form low byte first, so the same samples
    // are checked in both. Sample 6 occupies raw bytes 12 and 13.
    const auto raw = encodeR16(samples);
    ASSERT_EQ(raw.size(), samples.size() * 2);
    EXPECT_EQ(raw[2 * (1 * 4 + 2)], 0x34);  // little-endian: low byte first
    EXPECT_EQ(raw[2 * (1 * 4 + 2) + 1], 0x12);
    EXPECT_EQ(raw[2 * (3 * 4)], 0xCD);
    EXPECT_EQ(raw[2 * (3 * 4) + 1], 0xAB);
}

TEST(PngExport, EightBitKeepsTheUpperByte)
{
    // 0xFF00 tells the upper byte from a rounded division by 257, which would give 254 instead of
    // 255. For heights multiplied by 257 the upper byte is the original height.
    const std::vector<std::uint16_t> samples{0x0000, 0x1234, 0xFF00, 0xFFFF};
    std::vector<std::uint8_t> bytes;
    const std::vector<PngText> texts{{"Water level", "90"}};
    ASSERT_TRUE(encodeGrayPng(samples, 2, 8, texts, bytes));
    const auto png = decodePng(bytes);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.pixels, (std::vector<std::uint8_t>{0x00, 0x12, 0xFF, 0xFF}));
    EXPECT_EQ(png.texts.at("Water level"), "90");
}

TEST(PngExport, GrayEncoderRefusesAMismatchedRaster)
{
    std::vector<std::uint8_t> bytes;
    // Each call breaks one rule: 15 samples cannot fill 4 x 4, 12 is not an accepted depth, and
    // side 0 is refused even though an empty raster matches it in size.
    EXPECT_FALSE(encodeGrayPng(std::vector<std::uint16_t>(15), 4, 16, {}, bytes));
    EXPECT_FALSE(encodeGrayPng(std::vector<std::uint16_t>(16), 4, 12, {}, bytes));
    EXPECT_FALSE(encodeGrayPng({}, 0, 8, {}, bytes));
}

TEST(PngExport, FileWriterReplacesTheWholeFile)
{
    const fs::path directory = freshDirectory();
    const fs::path target = directory / "out.png";
    // The old file is longer than the new content, so overwriting in place without truncating
    // would leave 0xEE bytes after the first three.
    writeBytes(target, std::vector<std::uint8_t>(1000, 0xEE));
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    std::string error;
    ASSERT_TRUE(writeFileReplacing(target.string(), bytes, error)) << error;
    EXPECT_EQ(readBytes(target), bytes);
    // Nothing but the target is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator{}), 1);
}

TEST(PngExport, FileWriterLeavesNothingWhenItCannotWrite)
{
    const fs::path directory = freshDirectory();
    // The parent folder does not exist, so the write must fail. The checks below require a reason
    // in `error`, no folder created on the way, and no temporary file left behind.
    const fs::path target = directory / "missing" / "out.png";
    std::string error;
    EXPECT_FALSE(writeFileReplacing(target.string(), std::vector<std::uint8_t>{1, 2, 3}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(directory / "missing"));
    EXPECT_TRUE(fs::is_empty(directory));
}
