// Whole runs through quarvel-headless: Create Map and the quick view by day
// and by night, the picture it saves, and "L" and the Filename row showing
// or saving pictures. A run that waits for a key after its script ends dumps
// the screen and palette there and exits with status 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/quick_view.h"
#include "render/render_palette.h"
#include "scene/scene.h"
#include "shell/control_panel.h"
#include "terrain/fractal_map.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

// The menu's cursor starts on row 2; Up from there reaches Quit, Render
// LandScape and Create Map.
const std::string CREATE_MAP = repeatKey(UP, 4) + ENTER;  // from row 2 to 17
const std::string RENDER = DOWN + ENTER;                  // from row 17 to 18
const std::string NIGHT_FROM_ROW_2 = repeatKey(DOWN, 6) + ENTER + repeatKey(UP, 6);
// eyeX from 256 in steps of 5 wraps past 507 to 5; eyeY from 20 down past 5 to 507.
const std::string EYE_5_507_FROM_ROW_2 =
    repeatKey(DOWN, 12) + repeatKey(RIGHT, 51) + DOWN + repeatKey(LEFT, 4) + repeatKey(UP, 13);

struct Dump {
    std::vector<std::uint8_t> screen;
    std::vector<std::uint8_t> palette;
};

// Run the keys in `directory`, expecting the run to end waiting for a key.
Dump runToTheWait(const fs::path& directory, const std::string& keys, HeadlessRun* run = nullptr)
{
    const HeadlessRun result = runHeadless(directory, keys, {"--dump-screen", "screen.bin"});
    if (run != nullptr)
        *run = result;
    EXPECT_EQ(result.status, 3) << result.err;
    const std::vector<std::uint8_t> bytes = readBytes(directory / "screen.bin");
    fs::remove(directory / "screen.bin");
    if (bytes.size() != SCREEN_BYTES + PALETTE_BYTES)
        return {};
    return {{bytes.begin(), bytes.begin() + SCREEN_BYTES}, {bytes.begin() + SCREEN_BYTES, bytes.end()}};
}

std::vector<std::uint8_t> renderPalette()
{
    const auto table = buildRenderPalette('G');
    return {table.begin(), table.end()};
}

int beeps(const HeadlessRun& run)
{
    int count = 0;
    for (std::size_t at = run.err.find("beep"); at != std::string::npos; at = run.err.find("beep", at + 1))
        ++count;
    return count;
}

std::vector<std::uint8_t> bytesOf(std::uint8_t first, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i * 13 + i / 320);
    return bytes;
}

// The picture the program should draw: the same steps in-process, from the
// start-up state at clock 00:00:00.00.
std::vector<std::uint8_t> expectedQuickView(bool night, std::int16_t eyeX, std::int16_t eyeY)
{
    headlessReset();
    EXPECT_TRUE(allocateBuffers(scene));
    setDefaults(scene);
    if (night) {
        scene.settings.nightTime = true;
        scene.settings.lightElevation = 2;
        scene.settings.lightX = 0;
        scene.settings.lightY = 1;
    }
    scene.settings.eyeX = eyeX;
    scene.settings.eyeY = eyeY;
    createMap(scene);
    EXPECT_TRUE(drawQuickView(scene));
    releaseBuffers(scene);
    return {scene.screen.begin(), scene.screen.end()};
}

}  // namespace

TEST(QuickViewRun, PictureShownSavedAndLoadedBack)
{
    struct Case {
        const char* what;
        std::string settings;
        bool night;
        std::int16_t eyeX, eyeY;
    };
    const Case cases[] = {
        {"default scene by day", "", false, 256, 20},
        {"default scene by night", NIGHT_FROM_ROW_2, true, 256, 20},
        {"eye at 5, 507 by day", EYE_5_507_FROM_ROW_2, false, 5, 507},
        {"eye at 5, 507 by night", NIGHT_FROM_ROW_2 + EYE_5_507_FROM_ROW_2, true, 5, 507},
    };
    for (const Case& c : cases) {
        const fs::path directory = freshDirectory();
        // Whatever the file held before, the picture replaces it whole.
        writeBytes(directory / "QUARVEL.RAW", bytesOf(1, 100000));
        const std::vector<std::uint8_t> expected = expectedQuickView(c.night, c.eyeX, c.eyeY);

        // Held on the screen after the render, under the render palette.
        const std::string keys = c.settings + CREATE_MAP + RENDER;
        const Dump held = runToTheWait(directory, keys);
        EXPECT_EQ(held.screen, expected) << c.what;
        EXPECT_EQ(held.palette, renderPalette()) << c.what;
        EXPECT_EQ(readBytes(directory / "QUARVEL.RAW"), expected) << c.what;

        // The hold takes one key; "L" then shows the file until a key.
        const Dump loaded = runToTheWait(directory, keys + "X" + "L");
        EXPECT_EQ(loaded.screen, expected) << c.what;
        EXPECT_EQ(loaded.palette, renderPalette()) << c.what;
    }
}

TEST(QuickViewRun, LoadFromTheMenu)
{
    struct Case {
        const char* what;
        const char* file;  // nullptr: none
        std::size_t size;
        bool shown;
    };
    const Case cases[] = {
        {"a missing file beeps and returns to the panel", nullptr, 0, false},
        {"a short file beeps and shows nothing", "QUARVEL.RAW", 63999, false},
        {"a longer file shows its first 64,000 bytes", "QUARVEL.RAW", 64500, true},
        {"a lower-case name is found", "quarvel.raw", 64000, true},
    };
    for (const Case& c : cases) {
        const fs::path directory = freshDirectory();
        if (c.file != nullptr)
            writeBytes(directory / c.file, bytesOf(9, c.size));
        HeadlessRun run;
        const Dump dump = runToTheWait(directory, "l", &run);
        if (c.shown) {
            EXPECT_EQ(dump.screen, bytesOf(9, SCREEN_BYTES)) << c.what;
            EXPECT_EQ(dump.palette, renderPalette()) << c.what;
            EXPECT_EQ(beeps(run), 0) << c.what;
        } else {
            // Back at the menu's wait, on a panel drawn afresh.
            const std::vector<std::uint8_t> preview(previewPalette.begin(), previewPalette.end());
            EXPECT_EQ(dump.palette, preview) << c.what;
            EXPECT_NE(dump.screen, bytesOf(9, SCREEN_BYTES)) << c.what;
            EXPECT_EQ(beeps(run), 1) << c.what;
        }
    }
}

TEST(QuickViewRun, ViewerTakesAnExtendedKeyWhole)
{
    // Down is 0 and the scan code 80, which is "P" to the menu: had the
    // viewer left it, the menu would prepare the map, turning its zeros to 1.
    const fs::path directory = freshDirectory();
    writeBytes(directory / "QUARVEL.RAW", bytesOf(9, SCREEN_BYTES));
    const HeadlessRun run = runHeadless(directory, "L" + DOWN, {"--dump-map", "map.bin"});
    EXPECT_EQ(run.status, 3);
    const std::vector<std::uint8_t> map = readBytes(directory / "map.bin");
    ASSERT_EQ(map.size(), std::size_t{MAP_ROWS} * MAP_COLS);
    EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](std::uint8_t h) { return h == 0; }));
    EXPECT_EQ(beeps(run), 0);
}
