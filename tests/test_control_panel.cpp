// Control panel: the glyph table, the panel as the program shows it after
// start-up, the value formats, the thumbnail and the eye marker.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "panel_screen.h"
#include "platform/font.h"
#include "platform/headless/headless.h"
#include "scene/scene.h"
#include "shell/control_panel.h"
#include "test_scene.h"

namespace {

// The tests read the panel back from pixels: single pixels for frame, swatches, thumbnail and
// marker, and character cells for the texts, which works only because the glyphs are distinct.
// StartupPanel takes the screen of one program start and shares it, read-only, among its tests.
// PanelDrawing draws in-process: a case changes the settings of the global scene, calls a drawing
// function and looks at the scene's screen. As that scene outlives a case, the tables there call
// SetUp again before each entry.
constexpr std::uint8_t FRAME = 254;

// The codes the program shows or echoes.
std::vector<int> designedCodes()
{
    // 33 to 126 are the 94 visible ASCII characters; with 175 that makes 95 codes. The space is
    // left out because its cell is meant to be blank.
    std::vector<int> codes;
    for (int code = 33; code <= 126; ++code)
        codes.push_back(code);
    codes.push_back(175);
    return codes;
}

// The seed and grain texts the defaults give under the clock of screenAfter.
struct DefaultValues {
    std::string seed;
    std::string grain;
};

// The clock is set after the reset and before the defaults, because seed and grain depend on the
// time at that moment. This overwrites the global scene's settings.
DefaultValues defaultValues()
{
    headlessReset();
    headlessSetClock({12, 34, 56, 78});
    setDefaults(scene);
    char seed[16], grain[16];
    // Both formats pad to eight characters, as the panel's value cells do, so the texts can be
    // appended to the row labels unchanged: a seed of 1234 gives four spaces and then the digits.
    std::snprintf(seed, sizeof seed, "%8d", scene.settings.seed);
    std::snprintf(grain, sizeof grain, "%8.3f", scene.settings.grain);
    return {seed, grain};
}

}  // namespace

// Every shown character must be told apart from every other and from a blank
// cell, or the panel is not legible (and text could not be read back).
TEST(Font, EveryDesignedGlyphIsDistinctAndNotBlank)
{
    std::set<Glyph> seen;
    for (const int code : designedCodes()) {
        const Glyph& glyph = glyphFor(static_cast<std::uint8_t>(code));
        EXPECT_NE(glyph, Glyph{}) << "code " << code;
        // The insertion reports false when an equal glyph is already in the set, so the code named
        // is the later one of the pair.
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " looks like another";
    }
    EXPECT_EQ(glyphFor(' '), Glyph{});
    EXPECT_EQ(glyphFor(0), Glyph{});
}

// The panel right after start-up, before any key.
class StartupPanel : public testing::Test {
   protected:
    // Runs once for the whole group, not before each test; that is enough because the tests only
    // read the result.
    static void SetUpTestSuite()
    {
        values = new DefaultValues(defaultValues());
        screen = new std::vector<std::uint8_t>(screenAfter(""));
    }
    static void TearDownTestSuite()
    {
        delete screen;
        delete values;
    }
    // The view covers the palette bytes behind the screen as well, and is valid only until
    // TearDownTestSuite frees the vector.
    static std::span<const std::uint8_t> pixels() { return *screen; }

    static std::vector<std::uint8_t>* screen;
    static DefaultValues* values;
};
std::vector<std::uint8_t>* StartupPanel::screen = nullptr;
DefaultValues* StartupPanel::values = nullptr;

TEST_F(StartupPanel, FrameAroundABlackThumbnailWithoutMarker)
{
    // The frame is 104 pixels square, from 8 to 111 on both axes. Inside it lie a ring one pixel
    // wide, at 9 and 110, and the 100 x 100 thumbnail from 10 to 109.
    for (int i = 8; i <= 111; ++i) {
        EXPECT_EQ(pixelAt(pixels(), i, 8), FRAME) << "top, x " << i;
        EXPECT_EQ(pixelAt(pixels(), i, 111), FRAME) << "bottom, x " << i;
        EXPECT_EQ(pixelAt(pixels(), 8, i), FRAME) << "left, y " << i;
        EXPECT_EQ(pixelAt(pixels(), 111, i), FRAME) << "right, y " << i;
    }
    // Lit pixels are counted so that a failure gives one message and not up to 10,404.
    int lit = 0;
    for (int y = 9; y <= 110; ++y)
        for (int x = 9; x <= 110; ++x)
            lit += pixelAt(pixels(), x, y) != 0;
    EXPECT_EQ(lit, 0) << "the ring and the thumbnail stay colour 0 until a redraw";
}

TEST_F(StartupPanel, SwatchesFillTheirSquaresOnly)
{
    struct Case {
        int left;
        std::uint8_t colour;
    };
    // Swatches are 11 pixels wide and start 15 apart, which leaves gaps of 4: the first covers 10
    // to 20, the second begins at 25.
    const Case cases[] = {{10, 1}, {25, 63}, {40, 128}, {55, 192}, {70, 255}};
    for (const Case& c : cases) {
        const int right = c.left + 10;
        for (const auto& [x, y] : {std::pair{c.left, 115}, {right, 115}, {c.left, 125}, {right, 125}})
            EXPECT_EQ(pixelAt(pixels(), x, y), c.colour) << "corner " << x << "," << y;
        // These points lie one pixel outside each side. For the first swatch they are (9,120),
        // (21,120), (10,114) and (20,126), so a square one pixel too large is caught.
        for (const auto& [x, y] : {std::pair{c.left - 1, 120}, {right + 1, 120}, {c.left, 114}, {right, 126}})
            EXPECT_EQ(pixelAt(pixels(), x, y), 0) << "outside " << x << "," << y;
    }
}

TEST_F(StartupPanel, EveryTextRowInItsCell)
{
    struct Case {
        int column;
        int row;
        std::string text;
    };
    // Rows 17 to 19 at column 2 are numbers written downwards under the swatches: read by column
    // they are 1, 64, 129, 192 and 255. From column 17 on, the first cell is the selection mark or
    // a space, and after start-up the mark is on the seed. The eye level shown is a sum, water 90
    // plus 50 above it.
    const Case cases[] = {
        {2, 17, "1 6 1 1 2"},
        {2, 18, "  4 2 9 5"},
        {2, 19, "    9 2 5"},
        {17, 2, MARK + std::string("Seed Value  :") + values->seed},
        {17, 3, " Grain       :" + values->grain},
        {17, 4, " Water Level :      90"},
        {17, 5, " Quick view mode. "},
        {17, 6, " Eye Level   :     140"},
        {17, 7, " Jitter      :       2"},
        {17, 8, " Day Time  "},
        {17, 9, " Light vectors"},
        {17, 10, "   X         :       1"},
        {17, 11, "   Y         :      -1"},
        {17, 12, "   Elivation :       1"},
        {17, 13, " Filename  :QUARVEL "},
        {17, 14, " Eye Pos X :     256"},
        {17, 15, " Eye Pos Y :      20"},
        {17, 16, " Angle     :       0"},
        {17, 17, " Create Map"},
        {17, 18, " Render LandScape"},
        {17, 19, " Save Setup"},
        {17, 20, " Quit"},
        {1, 21, std::string(40, ' ')},
        {1, 22, " L : Load Picture "},
        {1, 23, " P : Prepare data "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readCells(pixels(), c.column, c.row, static_cast<int>(c.text.size())), c.text)
            << "row " << c.row;
}

TEST_F(StartupPanel, PreviewPaletteBands)
{
    struct Case {
        int index;
        std::uint8_t red, green, blue;
    };
    // The entries sit on both sides of each change: 0 is black, 1 is blue, then green grows in
    // steps at 2, 64, 129 and 192. A limit moved by one, such as 128 already at 48, fails here.
    const Case cases[] = {{0, 0, 0, 0},    {1, 0, 0, 45},   {2, 0, 16, 0},   {7, 0, 16, 0},
                          {63, 0, 16, 0},  {64, 0, 32, 0},  {128, 0, 32, 0}, {129, 0, 48, 0},
                          {191, 0, 48, 0}, {192, 0, 63, 0}, {254, 0, 63, 0}, {255, 0, 63, 0}};
    const auto palette = pixels().subspan(SCREEN_BYTES);
    for (const Case& c : cases) {
        EXPECT_EQ(palette[3 * c.index], c.red) << c.index;
        EXPECT_EQ(palette[3 * c.index + 1], c.green) << c.index;
        EXPECT_EQ(palette[3 * c.index + 2], c.blue) << c.index;
    }
    // The table above samples single colours; this compares the entire preview palette with the
    // one the program set.
    EXPECT_TRUE(std::equal(previewPalette.begin(), previewPalette.end(), palette.begin()));
}

// A panel drawn in-process from settings that the case sets.
class PanelDrawing : public testing::Test {
   protected:
    // Also called by the table tests between cases. The map is cleared here because the scene is
    // global and keeps the heights of an earlier test, and the panel is drawn last so that it
    // shows the defaults just given.
    void SetUp() override
    {
        headlessReset();
        setDefaults(scene);
        for (auto& row : scene.heightMap)
            row.fill(0);
        drawControlPanel(scene);
    }
    static std::string cells(int column, int row, int count)
    {
        return readCells(scene.screen, column, row, count);
    }
};

// Each value fills exactly its eight cells; a longer number takes the room
// it needs; the rewritten texts cover what the other state showed.
TEST_F(PanelDrawing, RowFormats)
{
    struct Case {
        const char* what;
        // Plain function pointers are enough, since the lambdas capture nothing.
        void (*before)(SceneSettingsRecord&);  // drawn first, to be covered
        void (*set)(SceneSettingsRecord&);
        int row;
        int column;
        std::string text;
    };
    const auto none = [](SceneSettingsRecord&) {};
    // Column 18 skips the mark cell and column 20 the indent of the light rows. Replacement texts
    // are padded to the length of what they cover: the three mode texts are 17 characters each,
    // and the interactive text has 21, like a grain label with its value. The eye level is a full
    // sum, 250 + 300 = 550, while the marker's colour is cut to a byte. An angle of -1 is shown as
    // its unsigned 16-bit value.
    const Case cases[] = {
        {"lightY -1", none, [](SceneSettingsRecord& s) { s.lightY = -1; }, 11, 20, "Y         :      -1"},
        {"seed 65534", none, [](SceneSettingsRecord& s) { s.seed = 65534; }, 2, 18, "Seed Value  :   65534"},
        {"seed wider than 8", none, [](SceneSettingsRecord& s) { s.seed = 123456789; }, 2, 18,
         "Seed Value  :123456789"},
        {"grain 0.5", none, [](SceneSettingsRecord& s) { s.grain = 0.5; }, 3, 18, "Grain       :   0.500"},
        {"grain 1.5", none, [](SceneSettingsRecord& s) { s.grain = 1.5; }, 3, 18, "Grain       :   1.500"},
        {"grain to nearest", none, [](SceneSettingsRecord& s) { s.grain = 3.4996; }, 3, 18,
         "Grain       :   3.500"},
        {"grain over interactive", [](SceneSettingsRecord& s) { s.interactiveGrain = true; },
         [](SceneSettingsRecord& s) {
             s.interactiveGrain = false;
             s.grain = 2.25;
         },
         3, 18, "Grain       :   2.250"},
        {"interactive over grain", none, [](SceneSettingsRecord& s) { s.interactiveGrain = true; }, 3, 18,
         "Interactive Method   "},
        {"water 250", none, [](SceneSettingsRecord& s) { s.waterLevel = 250; }, 4, 18,
         "Water Level :     250"},
        {"eye level sum past 255", none,
         [](SceneSettingsRecord& s) {
             s.waterLevel = 250;
             s.eyeLevel = 300;
         },
         6, 18, "Eye Level   :     550"},
        {"polygon mode", [](SceneSettingsRecord& s) { s.detailedRender = s.fullDetail = true; },
         [](SceneSettingsRecord& s) {
             s.detailedRender = true;
             s.fullDetail = false;
         },
         5, 18, "Polygon mode.    "},
        {"quick view over full", [](SceneSettingsRecord& s) { s.detailedRender = s.fullDetail = true; },
         [](SceneSettingsRecord& s) { s.detailedRender = s.fullDetail = false; }, 5, 18, "Quick view mode. "},
        {"full detail", none, [](SceneSettingsRecord& s) { s.detailedRender = s.fullDetail = true; }, 5, 18,
         "Full detail mode."},
        {"day over night", [](SceneSettingsRecord& s) { s.nightTime = true; },
         [](SceneSettingsRecord& s) { s.nightTime = false; }, 8, 18, "Day Time  "},
        {"night", none, [](SceneSettingsRecord& s) { s.nightTime = true; }, 8, 18, "Night Time"},
        {"elevation 3", none, [](SceneSettingsRecord& s) { s.lightElevation = 3; }, 12, 20,
         "Elivation :       3"},
        {"angle as unsigned", none, [](SceneSettingsRecord& s) { s.angle = -1; }, 16, 18,
         "Angle     :   65535"},
        {"file name unpadded", none, [](SceneSettingsRecord& s) { s.fileName = "AB"; }, 13, 18,
         "Filename  :AB"},
        {"eye x 507", none, [](SceneSettingsRecord& s) { s.eyeX = 507; }, 14, 18, "Eye Pos X :     507"},
        {"eye y 5", none, [](SceneSettingsRecord& s) { s.eyeY = 5; }, 15, 18, "Eye Pos Y :       5"},
    };
    for (const Case& c : cases) {
        // Starting over keeps the settings and pixels of one case out of the next.
        SetUp();
        c.before(scene.settings);
        // This first drawing puts the old text on the screen; without it, leftovers that the
        // second drawing fails to cover would go unnoticed.
        drawPanelRow(scene, c.row);
        c.set(scene.settings);
        drawPanelRow(scene, c.row);
        EXPECT_EQ(cells(c.column, c.row, static_cast<int>(c.text.size())), c.text) << c.what;
    }
}

TEST_F(PanelDrawing, RowsOutsideThePanelDrawNothing)
{
    const auto before = scene.screen;
    // The panel's rows run from 2 to 20, so 1 and 21 are the nearest on either side.
    for (const int row : {0, 1, 21, 22, 25})
        drawPanelRow(scene, row);
    EXPECT_EQ(scene.screen, before);
}

// Every fifth map row and column, 5..500: rows top to bottom, columns left
// to right; whatever lies between the samples and past 500 never shows.
TEST_F(PanelDrawing, ThumbnailSamplesEveryFifthPoint)
{
    // The background is 250 so that a sample taken beside the intended point usually stands out.
    for (int row = 1; row <= MAP_ROWS; ++row)
        for (int column = 1; column <= MAP_COLS; ++column)
            mapHeight(scene, column, row) = 250;
    // The weights differ so that swapped axes show: step 1,2 gives 5 and step 2,1 gives 4. Sums
    // above 255 wrap, so the last point, 300, becomes 44.
    for (int j = 1; j <= 100; ++j)
        for (int i = 1; i <= 100; ++i)
            mapHeight(scene, 5 * i, 5 * j) = static_cast<std::uint8_t>(i + 2 * j);
    scene.settings.eyeX = 507;  // marker out of the way, on the last pixel
    scene.settings.eyeY = 507;
    scene.settings.waterLevel = 0;
    scene.settings.eyeLevel = 44;  // 100 + 2 * 100 mod 256, the colour the map has there
    drawMapThumbnail(scene);
    for (int j = 1; j <= 100; ++j)
        for (int i = 1; i <= 100; ++i)
            ASSERT_EQ(pixelAt(scene.screen, 9 + i, 9 + j), static_cast<std::uint8_t>(i + 2 * j))
                << "step " << i << "," << j;
    for (int k = 9; k <= 110; ++k)
        for (const auto& [x, y] : {std::pair{k, 9}, {k, 110}, {9, k}, {110, k}})
            ASSERT_EQ(pixelAt(scene.screen, x, y), 0) << "ring " << x << "," << y;
}

TEST_F(PanelDrawing, UniformMapsGiveUniformThumbnails)
{
    for (const std::uint8_t height : {std::uint8_t{0}, std::uint8_t{1}}) {
        for (auto& row : scene.heightMap)
            row.fill(height);
        scene.settings.waterLevel = 0;
        // With the water level at 0 the marker's colour equals the height, so one count can cover
        // the marker's pixel too.
        scene.settings.eyeLevel = height;  // a marker the map's colour
        drawMapThumbnail(scene);
        int other = 0;
        for (int y = 10; y <= 109; ++y)
            for (int x = 10; x <= 109; ++x)
                other += pixelAt(scene.screen, x, y) != height;
        EXPECT_EQ(other, 0) << "height " << int{height};
    }
}

TEST_F(PanelDrawing, EyeMarker)
{
    struct Case {
        const char* what;
        std::int16_t eyeX, eyeY;
        std::uint8_t waterLevel;
        std::int16_t eyeLevel;
        int x, y;
        std::uint8_t colour;
    };
    // The positions follow 10 + eye * 100 / 512, rounded down: 256 gives 60, 20 gives 13 and 507
    // gives 109. The colour is water level plus eye level in one byte, so 250 + 10 gives 4. In the
    // last case the products wrap to 65436 and 4464, which give 137 and 18.
    const Case cases[] = {
        {"defaults", 256, 20, 90, 50, 60, 13, 140},
        {"last pixel", 507, 507, 90, 50, 109, 109, 140},
        {"first pixel", 5, 5, 90, 50, 10, 10, 140},
        {"colour mod 256", 256, 20, 250, 10, 60, 13, 4},
        {"products wrap in 16 bits", -1, 700, 0, 5, 137, 18, 5},  // 65535 * 100 and 700 * 100 mod 65536
    };
    for (const Case& c : cases) {
        // The last case draws outside the thumbnail, where a redraw of the thumbnail alone would
        // not clear a stray pixel, so each case begins with a new panel.
        SetUp();
        scene.settings.eyeX = c.eyeX;
        scene.settings.eyeY = c.eyeY;
        scene.settings.waterLevel = c.waterLevel;
        scene.settings.eyeLevel = c.eyeLevel;
        drawMapThumbnail(scene);
        EXPECT_EQ(pixelAt(scene.screen, c.x, c.y), c.colour) << c.what;
        int lit = 0;
        for (int y = 9; y <= 110; ++y)
            for (int x = 9; x <= 110; ++x)
                lit += pixelAt(scene.screen, x, y) != 0;
        // The map is all 0, so the marker is the only lit pixel in the square. At x 137 it lies to
        // the right of the counted area, and none is expected.
        EXPECT_EQ(lit, c.x <= 110 ? 1 : 0) << c.what;
    }
}

// The thumbnail is redrawn whole, so the previous marker disappears.
TEST_F(PanelDrawing, RedrawRemovesTheOldMarker)
{
    drawMapThumbnail(scene);
    // Moving the eye from 20 to 25 shifts the marker down by one pixel: 2500 / 512 is 4, where
    // 2000 / 512 was 3.
    scene.settings.eyeY = 25;
    drawMapThumbnail(scene);
    EXPECT_EQ(pixelAt(scene.screen, 60, 13), 0);
    EXPECT_EQ(pixelAt(scene.screen, 60, 14), 140);
}
