// Render palette: the telling entries and the boundaries of every range.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/render_palette.h"
#include "test_scene.h"

namespace {

struct Entry {
    // The index counts palette entries, not bytes; the three components are on the 0 to 63 scale.
    int index, red, green, blue;
};

// Entries at the ends of each range and those that show a formula's step.
constexpr Entry ENTRIES[] = {
    {0, 0, 0, 0},
    {1, 0, 0, 9},
    {2, 0, 1, 10},
    {6, 0, 3, 14},
    {14, 0, 7, 22},
    {23, 0, 11, 31},
    {32, 0, 16, 40},
    {33, 0, 14, 36},
    {34, 0, 14, 32},
    {37, 2, 12, 20},
    {41, 4, 10, 4},
    {42, 4, 10, 0},
    {43, 5, 11, 0},
    {44, 5, 12, 0},
    {45, 5, 12, 0},
    {104, 5, 42, 0},
    {105, 5, 42, 0},
    {106, 5, 39, 0},
    {107, 4, 31, 0},
    {108, 3, 23, 0},
    {109, 2, 15, 0},
    {110, 1, 7, 0},
    {111, 11, 11, 11},
    {162, 62, 62, 62},
    {163, 63, 63, 63},
    // Beyond the 6-bit range of the grey formula: white.
    {164, 63, 63, 63},
    {165, 63, 63, 63},
    {166, 63, 63, 63},
    {167, 60, 0, 0},
    {200, 60, 0, 0},
    {255, 60, 0, 0},
};

// Shared by the built and the loaded table; the text in what tells them apart in a failure
// message.
void expectEntries(const std::array<std::uint8_t, PALETTE_BYTES>& table, const char* what)
{
    for (const Entry& e : ENTRIES) {
        // An entry takes three consecutive bytes, red first: entry 37 starts at byte 111, and
        // entry 255 fills bytes 765 to 767.
        const auto at = static_cast<std::size_t>(3 * e.index);
        EXPECT_EQ(table[at], e.red) << what << " entry " << e.index;
        EXPECT_EQ(table[at + 1], e.green) << what << " entry " << e.index;
        EXPECT_EQ(table[at + 2], e.blue) << what << " entry " << e.index;
    }
}

}  // namespace

TEST(RenderPalette, TellingEntries)
{
    expectEntries(buildRenderPalette('G'), "'G'");
    // Compares the whole arrays, so entries missing from ENTRIES must match for both letter cases
    // too.
    EXPECT_EQ(buildRenderPalette('g'), buildRenderPalette('G'));
}

TEST(RenderPalette, EveryComponentIsSixBit)
{
    for (const std::uint8_t component : buildRenderPalette('G'))
        ASSERT_LE(component, 63);
}

TEST(RenderPalette, OtherKindSetsOnlyBlack)
{
    // The empty braces zero every byte, so the comparison below demands black in all entries.
    const std::array<std::uint8_t, PALETTE_BYTES> none{};
    EXPECT_EQ(buildRenderPalette('X'), none);
}

TEST(RenderPalette, LoadedWholeAndScreenKept)
{
    headlessReset();
    scene.screen.fill(42);
    // 0xFF exceeds the largest expected component, 63, so a checked byte that the load leaves
    // unwritten cannot pass by chance.
    scene.palette.fill(0xFF);
    loadRenderPalette(scene);
    expectEntries(scene.palette, "loaded");
    for (const std::uint8_t pixel : scene.screen)
        ASSERT_EQ(pixel, 42);
}
