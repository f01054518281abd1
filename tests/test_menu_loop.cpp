// Menu loop: the cursor and its wraps, Esc and Quit, every row's select and
// decrease actions with their bounds and wraps, the light-vector editor, the
// order of random draws, and the Filename row's line input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "headless_run.h"
#include "panel_screen.h"
#include "platform/headless/headless.h"
#include "platform/window_notices.h"
#include "render/render_palette.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "shell/control_panel.h"
#include "shell/menu_loop.h"
#include "terrain/fractal_map.h"
#include "test_scene.h"

namespace {

// Keys that move the cursor from row 2 down to `row`.
std::string toRow(int row)
{
    // The cursor starts on row 2, so row 2 gives an empty script and row 20 eighteen Downs. The
    // row must not be less than 2.
    return repeatKey(DOWN, row - 2);
}

// The row on which column `column` shows the mark, 0 when none does.
int markRow(std::span<const std::uint8_t> screen, int column)
{
    // Two marks give -1: with marks on rows 5 and 9, found goes 5, then -1, and a third mark
    // leaves it at -1. A check for one row therefore also fails when a stray mark stays behind.
    int found = 0;
    for (int row = 1; row <= TEXT_ROWS; ++row)
        if (readCells(screen, column, row, 1)[0] == MARK)
            found = found == 0 ? row : -1;
    return found;
}

// An eight-cell integer as the panel shows it.
std::string width8(long value)
{
    // The number is right-aligned, so 4 becomes seven spaces and a 4. Behind an eleven-cell label
    // such as "Eye Pos X :" it ends at the nineteenth cell, which is why those rows are read 19
    // cells wide.
    char text[16];
    std::snprintf(text, sizeof text, "%8ld", value);
    return text;
}

}  // namespace

// ----------------------------------------------------- through the program

TEST(MenuCursor, StopsOnEveryRowAndWraps)
{
    // Each script starts a program of its own, so the row depends on these keys alone.
    struct Case {
        std::string keys;
        int row;
    };
    std::vector<Case> cases;
    for (int row = 2; row <= 20; ++row)
        cases.push_back({toRow(row), row});
    cases.push_back({UP, 20});
    cases.push_back({UP + UP, 19});
    cases.push_back({toRow(20) + DOWN, 2});
    cases.push_back({toRow(20) + DOWN + DOWN, 3});
    // The length is given because the string holds a zero byte and would otherwise end after x.
    // The zero and the semicolon together are one extended key, scan code 59.
    cases.push_back({std::string("x\0;?", 4), 2});  // other keys move nothing
    for (const Case& c : cases) {
        const auto screen = screenAfter(c.keys);
        EXPECT_EQ(markRow(screen, 17), c.row) << testing::PrintToString(c.keys);
    }
}

TEST(MenuCursor, EscMovesToQuitAndQuitsThere)
{
    const auto directory = freshDirectory();
    // Away from the Quit row Esc is a move to row 20; only a second Esc, pressed there, quits.
    EXPECT_EQ(markRow(screenAfter(toRow(5) + ESC), 17), 20) << "the first Esc only moves";
    EXPECT_EQ(runHeadless(directory, toRow(5) + ESC + ESC).status, 0);
    // Up from row 2 wraps to Quit, so one key is enough to get there. Status 0 means the menu quit
    // by itself; status 3 is what a run gives when its keys are used up first.
    EXPECT_EQ(runHeadless(directory, UP + ESC).status, 0);
    EXPECT_EQ(runHeadless(directory, UP + ENTER).status, 0);
    EXPECT_EQ(runHeadless(directory, UP + RIGHT).status, 0);
    EXPECT_EQ(runHeadless(directory, UP + " ").status, 0);
    EXPECT_EQ(runHeadless(directory, UP + LEFT).status, 3) << "Left does not quit";
}

TEST(MenuRows, ModeCycleText)
{
    // The texts are padded to 17 cells so that the comparison also catches letters left over from
    // a longer text, as when "Polygon mode." replaces "Quick view mode.". The third press comes
    // back to the first text.
    const std::string texts[] = {"Quick view mode. ", "Polygon mode.    ", "Full detail mode.",
                                 "Quick view mode. "};
    for (int presses = 0; presses < 4; ++presses) {
        const auto screen = screenAfter(toRow(5) + repeatKey(ENTER, presses));
        EXPECT_EQ(readCells(screen, 18, 5, 17), texts[presses]) << presses << " presses";
    }
}

TEST(MenuRows, NightSetsTheLightAndLocksTheEditor)
{
    struct Case {
        const char* what;
        std::string keys;
        std::string row8;
        int markColumn;
    };
    // Night replaces the vector with 0, 1, 2. The second case then tries a selecting key on each
    // of the rows 9 to 12; had the editor opened on one of them, a number would have changed or a
    // mark would stand in column 19. The third case shows that returning to day does not bring the
    // old vector back.
    const std::string night = toRow(8) + ENTER;
    const Case cases[] = {
        {"night", night, "Night Time", 17},
        {"rows 9..12 inert at night", night + DOWN + ENTER + DOWN + ENTER + "+" + DOWN + RIGHT + DOWN + " ",
         "Night Time", 17},
        {"back to day keeps the vector", night + ENTER, "Day Time  ", 17},
    };
    for (const Case& c : cases) {
        const auto screen = screenAfter(c.keys);
        EXPECT_EQ(readCells(screen, 18, 8, 10), c.row8) << c.what;
        EXPECT_EQ(readCells(screen, 18, 9, 13), "Light vectors") << c.what;
        EXPECT_EQ(readCells(screen, 20, 10, 19), "X         :       0") << c.what;
        EXPECT_EQ(readCells(screen, 20, 11, 19), "Y         :       1") << c.what;
        EXPECT_EQ(readCells(screen, 20, 12, 19), "Elivation :       2") << c.what;
        // Column 19 holds the editor's own mark, column 17 the menu's; no mark here means that the
        // editor is not open.
        EXPECT_EQ(markRow(screen, 19), 0) << c.what;
    }
}

TEST(MenuRows, LightEditorOnScreen)
{
    // X 1 + 1 + 1 wraps to -2; elevation 1 - 1 wraps to 3.
    const std::string keys = toRow(10) + ENTER + ENTER + ENTER + DOWN + DOWN + " ";
    // The first Enter only opens the editor, so three Enters make two steps: 1 to 2, then 2 to -2.
    // Space decreases inside the editor, although on the menu's rows it increases.
    const auto inside = screenAfter(keys);
    EXPECT_EQ(readCells(inside, 20, 10, 19), "X         :      -2");
    EXPECT_EQ(readCells(inside, 20, 11, 19), "Y         :      -1");
    EXPECT_EQ(readCells(inside, 20, 12, 19), "Elivation :       3");
    EXPECT_EQ(markRow(inside, 19), 12);
    // While the editor has the keys the menu's mark is gone, so the panel shows one cursor at a
    // time.
    EXPECT_EQ(markRow(inside, 17), 0);

    // Esc hands the cursor back on the row where the editor stood, 12, not on row 10 where it was
    // opened.
    const auto after = screenAfter(keys + ESC);
    EXPECT_EQ(markRow(after, 19), 0);
    EXPECT_EQ(markRow(after, 17), 12) << "the menu goes on from the editor's row";
}

TEST(MenuRows, WaterLevelRewritesItsRowOnly)
{
    // The level is kept modulo 256. Row 6 shows the sum of water level and eye level, 90 + 50 =
    // 140, and is not rewritten when only the water changes.
    const auto up = screenAfter(toRow(4) + repeatKey(ENTER, 17));  // 90 + 170 = 260 = 4
    EXPECT_EQ(readCells(up, 18, 4, 21), "Water Level :       4");
    EXPECT_EQ(readCells(up, 18, 6, 21), "Eye Level   :     140") << "the old sum stays";

    const auto down = screenAfter(toRow(4) + repeatKey(LEFT, 10));  // 90 - 100 = -10 = 246
    EXPECT_EQ(readCells(down, 18, 4, 21), "Water Level :     246");
    EXPECT_EQ(readCells(down, 18, 6, 21), "Eye Level   :     140");

    // Two Downs reach row 6, and Left takes the eye level from 50 to 49. That step rewrites the
    // row, which now picks up the water level of 246.
    const auto redrawn = screenAfter(toRow(4) + repeatKey(LEFT, 10) + DOWN + DOWN + LEFT);
    EXPECT_EQ(readCells(redrawn, 18, 6, 21), "Eye Level   :     295") << "246 + 49";
}

TEST(MenuRows, EyeMarkerFollowsTheEye)
{
    // One step right and back: the defaults again, now with the thumbnail.
    const auto defaults = screenAfter(toRow(14) + RIGHT + LEFT);
    EXPECT_EQ(pixelAt(defaults, 60, 13), 140);
    EXPECT_EQ(readCells(defaults, 18, 14, 19), "Eye Pos X :     256");

    // From x 256, fifty Lefts reach 6 and the next one wraps to 507; from y 20, three reach 5 and
    // the fourth wraps. The marker pixels fit position x 100 / 512, cut to a whole number, plus
    // 10: 256 gives 60, 20 gives 13 and 507 gives 109.
    const auto corner = screenAfter(toRow(14) + repeatKey(LEFT, 51) + DOWN + repeatKey(LEFT, 4));
    EXPECT_EQ(readCells(corner, 18, 14, 19), "Eye Pos X :     507");
    EXPECT_EQ(readCells(corner, 18, 15, 19), "Eye Pos Y :     507");
    EXPECT_EQ(pixelAt(corner, 109, 109), 140);
    // The marker's old place must be repainted when it moves, or a trail of markers would build
    // up.
    EXPECT_EQ(pixelAt(corner, 60, 13), 0);
}

TEST(MenuRows, PrepareKeyRedrawsTheThumbnailInEitherCase)
{
    // The pixel checked is the eye marker at its default place, which appears only with the
    // thumbnail. The key is a command of its own and leaves the cursor on row 2.
    for (const char* key : {"p", "P"}) {
        const auto screen = screenAfter(key);
        EXPECT_EQ(pixelAt(screen, 60, 13), 140) << key;
        EXPECT_EQ(markRow(screen, 17), 2) << key;
    }
}

TEST(MenuRows, RenderBeforeCreateMapDoesNothing)
{
    // The reference is the same panel with the cursor already on row 18. Comparing whole screens
    // proves that three selecting keys in a row changed no pixel.
    const auto panel = screenAfter(toRow(18));
    const auto rendered = screenAfter(toRow(18) + ENTER + RIGHT + " ");
    EXPECT_EQ(rendered, panel);
}

// ---------------------------------------------------------- in the process

// The menu run in-process from the defaults on a drawn panel; a used-up
// script counts as closing the window, which ends the menu.
class MenuLoopTest : public testing::Test {
   protected:
    // The scene is shared by all tests in the process, so whatever a test changes must be put back
    // here. Tests with a table call this again for each case.
    void SetUp() override
    {
        // The reset comes first, since it drops the keys and the quit request of the run before.
        // The clock gets the same time on each call, so that runs can be repeated.
        headlessReset();
        headlessSetClock({12, 34, 56, 78});
        setDefaults(scene);
        // Zero stands for a height not yet set, which the stopped-generation tests look for.
        for (auto& row : scene.heightMap)
            row.fill(0);
        // The panel is drawn from the settings, so this has to follow setDefaults. A setting
        // changed later shows only when its row is rewritten.
        drawControlPanel(scene);
    }
    // Settings changed between SetUp and this call are what the menu starts from; that is how a
    // case can begin at water level 250.
    static void run(const std::string& keys)
    {
        headlessSetKeys(keys);
        menuLoop(scene);
    }
    static std::string cells(int column, int row, int count)
    {
        return readCells(scene.screen, column, row, count);
    }
};

TEST_F(MenuLoopTest, StepsBoundsAndWraps)
{
    // The set and get members are plain function pointers, so the lambdas given for them must not
    // capture anything.
    struct Case {
        const char* what;
        int row;
        void (*set)(SceneSettingsRecord&);
        std::string keys;  // on the row
        int (*get)(const SceneSettingsRecord&);
        int expected;
    };
    // The braces make a narrowing conversion a compile error, and the small integer types are
    // compared and printed as numbers.
    const auto water = [](const SceneSettingsRecord& s) { return int{s.waterLevel}; };
    const auto level = [](const SceneSettingsRecord& s) { return int{s.eyeLevel}; };
    const auto jitter = [](const SceneSettingsRecord& s) { return int{s.jitter}; };
    const auto eyeX = [](const SceneSettingsRecord& s) { return int{s.eyeX}; };
    const auto eyeY = [](const SceneSettingsRecord& s) { return int{s.eyeY}; };
    const Case cases[] = {
        {"water 250 + 10", 4, [](SceneSettingsRecord& s) { s.waterLevel = 250; }, ENTER, water, 4},
        {"water 0 - 10", 4, [](SceneSettingsRecord& s) { s.waterLevel = 0; }, LEFT, water, 246},
        {"water by Space and Right", 4, [](SceneSettingsRecord&) {}, " " + RIGHT, water, 110},
        {"eye level held at 300", 6, [](SceneSettingsRecord& s) { s.eyeLevel = 299; }, ENTER + ENTER, level,
         300},
        {"eye level held at 5", 6, [](SceneSettingsRecord& s) { s.eyeLevel = 6; }, LEFT + LEFT, level, 5},
        {"jitter held at 15", 7, [](SceneSettingsRecord& s) { s.jitter = 14; }, ENTER + ENTER, jitter, 15},
        {"jitter held at 0", 7, [](SceneSettingsRecord& s) { s.jitter = 1; }, LEFT + LEFT, jitter, 0},
        {"eye x 502 + 5 stays", 14, [](SceneSettingsRecord& s) { s.eyeX = 502; }, ENTER, eyeX, 507},
        {"eye x 507 + 5 wraps", 14, [](SceneSettingsRecord& s) { s.eyeX = 507; }, ENTER, eyeX, 5},
        {"eye x 10 - 5 stays", 14, [](SceneSettingsRecord& s) { s.eyeX = 10; }, LEFT, eyeX, 5},
        {"eye x 9 - 5 wraps", 14, [](SceneSettingsRecord& s) { s.eyeX = 9; }, LEFT, eyeX, 507},
        {"eye y 495 + 5 stays", 15, [](SceneSettingsRecord& s) { s.eyeY = 495; }, ENTER, eyeY, 500},
        {"eye y 500 + 5 wraps", 15, [](SceneSettingsRecord& s) { s.eyeY = 500; }, ENTER, eyeY, 5},
        {"eye y 507 + 5 wraps", 15, [](SceneSettingsRecord& s) { s.eyeY = 507; }, ENTER, eyeY, 5},
        {"eye y 5 - 5 wraps", 15, [](SceneSettingsRecord& s) { s.eyeY = 5; }, LEFT, eyeY, 507},
        {"Left does nothing on Seed", 2, [](SceneSettingsRecord&) {}, LEFT, water, 90},
    };
    for (const Case& c : cases) {
        // The case's own value must be set after SetUp, which would overwrite it with the default.
        SetUp();
        c.set(scene.settings);
        run(toRow(c.row) + c.keys);
        EXPECT_EQ(c.get(scene.settings), c.expected) << c.what;
    }
}

TEST_F(MenuLoopTest, EyeStepSequences)
{
    // Steps are 5 wide, from x 256 and y 20. Fifty Enters on x give 506, and the next, 511, wraps
    // to 5. On y 96 Enters give 500 and 505 already wraps, so the two upper limits differ.
    // Downwards both wrap to 507 once a step would fall below 5.
    struct Case {
        int row;
        const std::string& key;
        int presses;
        int expected;
    };
    const Case cases[] = {
        {14, ENTER, 1, 261}, {14, ENTER, 50, 506}, {14, ENTER, 51, 5},  {14, ENTER, 52, 10},
        {14, LEFT, 1, 251},  {14, LEFT, 50, 6},    {14, LEFT, 51, 507}, {14, LEFT, 52, 502},
        {15, ENTER, 1, 25},  {15, ENTER, 96, 500}, {15, ENTER, 97, 5},  {15, LEFT, 1, 15},
        {15, LEFT, 3, 5},    {15, LEFT, 4, 507},   {15, LEFT, 5, 502},
    };
    for (const Case& c : cases) {
        SetUp();
        run(toRow(c.row) + repeatKey(c.key, c.presses));
        const int value = c.row == 14 ? scene.settings.eyeX : scene.settings.eyeY;
        EXPECT_EQ(value, c.expected) << "row " << c.row << ", " << c.presses << " presses";
        // The row is compared too, since a wrap must reach the screen and not only the setting.
        EXPECT_EQ(cells(18, c.row, 19), (c.row == 14 ? "Eye Pos X :" : "Eye Pos Y :") + width8(c.expected));
    }
}

TEST_F(MenuLoopTest, BoundsRewriteTheRowUnchanged)
{
    // The garbage is 23 cells long and covers the 21 that are read. Enter cannot raise 300 any
    // further, but the row must still be rewritten, as 300 + 90 = 390.
    scene.settings.eyeLevel = 300;
    gotoCell(scene, 18, 6);
    writeText(scene, "garbage garbage garbage");
    run(toRow(6) + ENTER);
    EXPECT_EQ(cells(18, 6, 21), "Eye Level   :     390");
}

TEST_F(MenuLoopTest, JitterLeavesHalfJitter)
{
    // Twenty Enters stop at 15 and three Lefts give 12. Half of that would be 6, so the expected 1
    // shows that stepping the jitter does not recompute halfJitter.
    run(toRow(7) + repeatKey(ENTER, 20) + repeatKey(LEFT, 3));
    EXPECT_EQ(scene.settings.jitter, 12);
    EXPECT_EQ(scene.settings.halfJitter, 1);
}

TEST_F(MenuLoopTest, ModeCycleFlags)
{
    struct Case {
        int presses;
        bool detailedRender, fullDetail;
    };
    // The two flags make up the three modes: detailedRender alone is Polygon, both are Full
    // detail, neither is Quick view. fullDetail without detailedRender does not occur in the
    // cycle.
    const Case cases[] = {{1, true, false}, {2, true, true}, {3, false, false}};
    for (const Case& c : cases) {
        SetUp();
        run(toRow(5) + repeatKey(ENTER, c.presses));
        EXPECT_EQ(scene.settings.detailedRender, c.detailedRender) << c.presses;
        EXPECT_EQ(scene.settings.fullDetail, c.fullDetail) << c.presses;
    }
}

TEST_F(MenuLoopTest, LightEditorKeysAndWraps)
{
    struct Case {
        const char* what;
        std::string keys;  // inside the editor, which starts on X
        int x, y, elevation;
    };
    // The editor opens at 1, -1, 1. X and Y run from -2 to 2 and elevation from 1 to 3, each
    // wrapping at both ends; four decreases from X 1 give 0, -1, -2 and then 2. In the Esc case
    // the menu is left on row 11, so the first Enter reopens the editor on X and the second raises
    // X to 2.
    const Case cases[] = {
        {"Enter, + and Right increase", ENTER + "+" + RIGHT, -1, -1, 1},
        {"Space, - and Left decrease", " -" + LEFT, -2, -1, 1},
        {"X 2 + 1 = -2", ENTER + ENTER, -2, -1, 1},
        {"X -2 - 1 = 2", " -- ", 2, -1, 1},
        {"Y -1 - 2 wraps to 2", DOWN + " -", 1, 2, 1},
        {"elevation 1 - 1 = 3", DOWN + DOWN + " ", 1, -1, 3},
        {"elevation 3 + 1 = 1", UP + ENTER + ENTER + ENTER, 1, -1, 1},
        {"Up from X goes to elevation", UP + ENTER, 1, -1, 2},
        {"Down from elevation goes to X", UP + DOWN + ENTER, 2, -1, 1},
        {"other keys do nothing", "xL" + std::string{'\0', 'G'}, 1, -1, 1},
        {"Esc leaves; the menu goes on", DOWN + ESC + ENTER + ENTER, 2, -1, 1},
        {"an extended key's scan code 27 is not Esc", std::string{'\0', '\x1b'} + ENTER, 2, -1, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        // This Enter opens the editor and changes nothing itself; c.keys starts on X.
        run(toRow(10) + ENTER + c.keys);
        EXPECT_EQ(scene.settings.lightX, c.x) << c.what;
        EXPECT_EQ(scene.settings.lightY, c.y) << c.what;
        EXPECT_EQ(scene.settings.lightElevation, c.elevation) << c.what;
        EXPECT_EQ(cells(20, 10, 19), "X         :" + width8(c.x)) << c.what;
        EXPECT_EQ(cells(20, 11, 19), "Y         :" + width8(c.y)) << c.what;
        EXPECT_EQ(cells(20, 12, 19), "Elivation :" + width8(c.elevation)) << c.what;
    }
}

TEST_F(MenuLoopTest, EveryLightRowEntersTheEditorByDay)
{
    for (const int row : {9, 10, 11, 12}) {
        SetUp();
        // The second Enter raises X from 1 to 2 whatever the row was; an editor starting on the
        // entered row would have changed Y or elevation instead.
        run(toRow(row) + ENTER + ENTER);  // the editor always starts on X
        EXPECT_EQ(scene.settings.lightX, 2) << "row " << row;
    }
}

TEST_F(MenuLoopTest, NightVectorStaysAfterDay)
{
    run(toRow(8) + ENTER + ENTER);
    EXPECT_FALSE(scene.settings.nightTime);
    // The checks read the settings themselves, because a render uses these and not the text on the
    // panel.
    EXPECT_EQ(scene.settings.lightX, 0);
    EXPECT_EQ(scene.settings.lightY, 1);
    EXPECT_EQ(scene.settings.lightElevation, 2);
    EXPECT_EQ(cells(18, 8, 10), "Day Time  ");
}

// Seed and grain draw from the one sequence, one draw per selection, in the
// order of the passes; the grain is drawn also when it is not shown.
TEST_F(MenuLoopTest, SeedAndGrainDrawInPassOrder)
{
    const std::uint32_t start = scene.randomState;
    // In order: a seed, the hidden grain, the shown grain, and after Up a second seed. Seed and
    // grain are both drawn twice, so a swapped order would give different numbers.
    run(ENTER + DOWN + ENTER + ENTER + UP + ENTER);
    const std::uint32_t after = scene.randomState;

    // The sequence is played again from the saved state with the same calls. The results can be
    // compared exactly, since the arithmetic is the same too.
    scene.randomState = start;
    randomInt(scene, 65535);  // the first seed
    // The value is thrown away, but the draw must be made or the next two would be one step
    // behind.
    randomReal(scene);        // the grain behind "Interactive Method"
    const double shownGrain = randomReal(scene) * 3.0 + 0.5;
    const std::int32_t secondSeed = randomInt(scene, 65535);
    EXPECT_EQ(scene.settings.seed, secondSeed);
    EXPECT_EQ(scene.settings.grain, shownGrain);
    EXPECT_FALSE(scene.settings.interactiveGrain);
    EXPECT_EQ(after, scene.randomState) << "four draws and no more";
}

TEST_F(MenuLoopTest, GrainSelectedTwice)
{
    // This state is used after the second SetUp below, so the test relies on SetUp leaving the
    // same randomState each time.
    const std::uint32_t start = scene.randomState;
    run(DOWN + ENTER);
    EXPECT_TRUE(scene.settings.interactiveGrain);
    EXPECT_EQ(cells(18, 3, 21), "Interactive Method   ");

    SetUp();
    run(DOWN + ENTER + ENTER);
    scene.randomState = start;
    randomReal(scene);
    const double grain = randomReal(scene) * 3.0 + 0.5;
    char text[16];
    std::snprintf(text, sizeof text, "%8.3f", grain);
    EXPECT_FALSE(scene.settings.interactiveGrain);
    EXPECT_EQ(scene.settings.grain, grain);
    // Label and number fill the same 21 cells as "Interactive Method", so nothing of the longer
    // text can remain.
    EXPECT_EQ(cells(18, 3, 21), std::string("Grain       :") + text);
}

TEST_F(MenuLoopTest, SeedRowDrawsWithinRange)
{
    // The seed is drawn with 65535 as the bound, and the bound itself is not a possible result:
    // 65534 is the greatest. The checks look at the last of the 200 seeds.
    run(repeatKey(ENTER, 200));
    EXPECT_GE(scene.settings.seed, 0);
    EXPECT_LE(scene.settings.seed, 65534);
    EXPECT_EQ(cells(18, 2, 21), "Seed Value  :" + width8(scene.settings.seed));
}

// Line input at the Filename cell: what comes back and what the row shows.
TEST_F(MenuLoopTest, ReadLineEditing)
{
    struct Case {
        const char* what;
        std::string keys;
        std::string line;
    };
    // In the Backspace case the M finds no room and is dropped, so the Backspace removes L and Z
    // takes the twelfth cell. The extended keys carry the scan codes H and K, which would turn up
    // as letters if the zero before them were not taken together with them.
    const Case cases[] = {
        {"Enter ends", "ABC\rD", "ABC"},
        {"Backspace removes the last", "ABC\b\r", "AB"},
        {"Backspace on an empty line", "\b\bA\r", "A"},
        {"Esc clears", "ABC\x1bXY\r", "XY"},
        {"extended keys are ignored", std::string{'\0', 'H'} + "A" + std::string{'\0', 'K'} + "B\r", "AB"},
        {"unprintable codes are ignored", "A\x01\x7f\xafZ\r", "AZ"},
        {"at most the twelve cells to column 40", "ABCDEFGHIJKLMNOP\r", "ABCDEFGHIJKL"},
        {"room again after Backspace", "ABCDEFGHIJKLM\bZ\r", "ABCDEFGHIJKZ"},
        {"closing the window ends the line", "AB", "AB"},
    };
    for (const Case& c : cases) {
        SetUp();
        gotoCell(scene, 29, 13);
        writeText(scene, "            ");
        // Writing the blanks moved the text position, so it is set back before the input starts.
        gotoCell(scene, 29, 13);
        headlessSetKeys(c.keys);
        // The 8 does not limit the line: up to twelve characters come back, and the Filename row
        // shortens them afterwards.
        EXPECT_EQ(readLine(scene, 8), c.line) << c.what;
        // The blanks behind the line show that characters removed by Backspace or Esc are also
        // wiped from the screen.
        EXPECT_EQ(cells(29, 13, 12), c.line + std::string(12 - c.line.size(), ' ')) << c.what;
        EXPECT_EQ(cells(1, 14, 1), " ") << c.what << ": nothing spills onto the next row";
    }
}

// While a line is typed the windowed backends are told where the next
// character goes (their caret), and that the input is over at its end.
TEST_F(MenuLoopTest, LineInputTellsTheCellOfTheNextCharacter)
{
    gotoCell(scene, 29, 13);
    headlessSetKeys("AB\b\r");
    std::vector<int> columns;
    std::string line;
    // In lockstep the program's thread stops at each wait until it is resumed, so the notices can
    // be read here while readLine stands still. It has to be on before the thread starts.
    headlessLockstep(true);
    std::thread program([&line] {
        line = readLine(scene, 8);
        // This is what ends the loop below; without it the test would go on waiting for another
        // pause.
        headlessProgramFinished();
    });
    while (headlessAwaitPause() != HeadlessPause::finished) {
        EXPECT_TRUE(WindowNotices.lineInput);
        EXPECT_EQ(WindowNotices.inputRow, 13);
        columns.push_back(WindowNotices.inputColumn);
        headlessResume();
    }
    // The line is written by the other thread and may be read only after the join.
    program.join();
    headlessLockstep(false);
    EXPECT_EQ(line, "A");
    // One column for each of the four waits: before A, before B, before Backspace, and back at 30
    // before Enter.
    EXPECT_EQ(columns, (std::vector<int>{29, 30, 31, 30}));
    EXPECT_FALSE(WindowNotices.lineInput);
}

// The Filename row keeps the first eight characters; the typed text stays
// on the row.
TEST_F(MenuLoopTest, FileNameKeepsEightCharacters)
{
    // The row saves a picture into the current directory, so the test moves to a fresh one and
    // then back, which keeps later tests unaffected.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(freshDirectory());
    run(toRow(13) + ENTER + "LONGERNAME12XYZ" + ENTER);
    std::filesystem::current_path(previous);
    // Of the fifteen typed characters the row takes twelve, and the setting keeps the first eight
    // of those.
    EXPECT_EQ(scene.settings.fileName, "LONGERNA");
    EXPECT_EQ(cells(18, 13, 23), "Filename  :LONGERNAME12");
}

TEST_F(MenuLoopTest, FileNameRowClearsTheOldName)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(freshDirectory());
    run(toRow(13) + ENTER + "AB" + ENTER);
    std::filesystem::current_path(previous);
    EXPECT_EQ(scene.settings.fileName, "AB");
    // The default name QUARVEL is longer than AB; the seven blanks show that none of its letters
    // are left.
    EXPECT_EQ(cells(18, 13, 20), "Filename  :AB       ");
}

TEST_F(MenuLoopTest, ClosingTheWindowEndsTheMenu)
{
    // With no keys at all, the first wait already counts as closing the window.
    run("");
    EXPECT_TRUE(quitRequested());
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

// ------------------------------------------- the commands of the other areas

TEST(MenuCommands, LoadKeyWithoutAPictureBeepsAndStays)
{
    for (const char* key : {"l", "L"}) {
        const auto directory = freshDirectory();
        // The fresh directory holds no picture to load. Status 3 shows that the menu went on
        // waiting for keys after the beep.
        const auto run = runHeadless(directory, key);
        EXPECT_EQ(run.status, 3) << key;
        EXPECT_NE(run.err.find("beep"), std::string::npos) << key;
    }
}

// The Filename row saves the panel as it is at that moment, with the typed
// name and without the mark; typing the name again shows that picture.
TEST(MenuCommands, FileNameRowSavesThenLoadsThePanel)
{
    const auto directory = freshDirectory();
    const std::string save = toRow(13) + ENTER + "PANELSHOT12" + ENTER;
    auto run = runHeadless(directory, save, {"--dump-screen", "screen.bin"});
    ASSERT_EQ(run.status, 3);
    // Eleven characters were typed, but the file carries the first eight. It holds pixels only,
    // with no palette behind them.
    const auto picture = readBytes(directory / "PANELSHO.RAW");
    ASSERT_EQ(picture.size(), std::size_t{SCREEN_BYTES});
    EXPECT_EQ(readCells(picture, 17, 13, 24), " Filename  :PANELSHOT12 ");

    auto screen = readBytes(directory / "screen.bin");
    // The dump has the palette after the pixels; cutting it off leaves the part that can be
    // compared with the file.
    screen.resize(SCREEN_BYTES);
    EXPECT_EQ(readCells(screen, 17, 13, 1), std::string(1, MARK)) << "the next pass draws the mark";
    // Row 13 covers pixel rows 96 to 103, (13 - 1) x 8, and column 17 starts at x 128, (17 - 1) x
    // 8. Blanking that one cell removes the mark.
    for (int y = 96; y < 104; ++y)  // the mark's cell aside, the screen is what was saved
        std::fill_n(screen.begin() + y * SCREEN_WIDTH + 128, 8, 0);
    EXPECT_EQ(screen, picture);

    const auto again = freshDirectory();
    // The second Enter is pressed on the same row, where the cursor stayed after saving. The name
    // in small letters must find the picture saved under capitals.
    run = runHeadless(again, save + ENTER + "panelsho" + ENTER, {"--dump-screen", "shown.bin"});
    ASSERT_EQ(run.status, 3);
    auto shown = readBytes(again / "shown.bin");
    const auto renderPalette = buildRenderPalette('G');
    EXPECT_TRUE(std::equal(renderPalette.begin(), renderPalette.end(), shown.begin() + SCREEN_BYTES))
        << "shown under the render palette";
    // The palette has to be checked before this, because the resize cuts it off.
    shown.resize(SCREEN_BYTES);
    EXPECT_EQ(shown, picture) << "the picture stays up until a key";
}

TEST(MenuCommands, FinishedRenderWaitsForOneWholeKey)
{
    const auto directory = freshDirectory();
    // Create Map, one row down, then Render; the script ends there, so the dump shows the picture
    // still waiting for its key.
    const std::string render = toRow(17) + ENTER + DOWN + ENTER;
    auto run = runHeadless(directory, render, {"--dump-screen", "picture.bin"});
    ASSERT_EQ(run.status, 3);
    const auto saved = readBytes(directory / "QUARVEL.RAW");
    auto shown = readBytes(directory / "picture.bin");
    ASSERT_EQ(saved.size(), std::size_t{SCREEN_BYTES});
    shown.resize(SCREEN_BYTES);
    EXPECT_EQ(shown, saved) << "the finished picture is on the screen while it waits";

    // Up dismisses the picture; its scan code does not move the cursor.
    run = runHeadless(directory, render + UP, {"--dump-screen", "panel.bin"});
    ASSERT_EQ(run.status, 3);
    const auto panel = readBytes(directory / "panel.bin");
    EXPECT_EQ(markRow(panel, 17), 18);
    EXPECT_EQ(readCells(panel, 18, 18, 16), "Render LandScape");
    EXPECT_EQ(pixelAt(panel, 60, 13), 140) << "the thumbnail with the marker is back";
    // The render's palette must be gone as well, or the panel and its thumbnail would appear in
    // the wrong colours.
    EXPECT_TRUE(std::equal(previewPalette.begin(), previewPalette.end(), panel.begin() + SCREEN_BYTES));
}

// Generation and rendering stopped early by a key injected at a chosen
// keyPressed call; the menu and its cursor start the count.
class MenuStopTest : public MenuLoopTest {
   protected:
    void SetUp() override
    {
        MenuLoopTest::SetUp();
        previous = std::filesystem::current_path();
        // Renders save QUARVEL.RAW here, and the tests ask whether it exists, so no file of
        // another test may be present.
        std::filesystem::current_path(freshDirectory());
    }
    void TearDown() override { std::filesystem::current_path(previous); }

    // keyPressed calls of a whole generation from the current settings.
    static std::uint64_t generationCalls()
    {
        // The count is measured by running a generation, not written down as a number. The map
        // stays in the scene, where the caller can keep it for comparison.
        const std::uint64_t before = headlessKeyPressedCalls();
        createMap(scene);
        return headlessKeyPressedCalls() - before;
    }
    static bool anyUnset()
    {
        // A finished generation leaves no zero, so one zero is enough to tell that it was cut
        // short.
        for (const auto& row : scene.heightMap)
            for (const std::uint8_t height : row)
                if (height == 0)
                    return true;
        return false;
    }

    std::filesystem::path previous;
};

// The key that stops the generation is read by the next pass: Space there
// selects Create Map again, which now runs to the end.
TEST_F(MenuStopTest, KeyStoppingTheGenerationIsTheNextCommand)
{
    // Each menu pass makes one keyPressed call, so the sum means the thousandth call inside the
    // generation.
    headlessInjectKey(16 + 1000, ' ');  // 15 passes to row 17, one for Enter
    run(toRow(17) + ENTER);
    // The first generation was stopped, so a full map can only come from the second one that Space
    // started. No key left means that Space was read just once.
    EXPECT_FALSE(anyUnset());
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

TEST_F(MenuStopTest, StoppedGenerationStillCountsAsCreated)
{
    // The x stops the generation and is then read by the menu, where it means nothing, so Down and
    // Enter go on to Render.
    headlessInjectKey(16 + 1000, 'x');
    run(toRow(17) + ENTER + DOWN + ENTER);
    EXPECT_TRUE(anyUnset()) << "the generation stopped early";
    EXPECT_TRUE(std::filesystem::exists("QUARVEL.RAW")) << "Render ran on the partial map";
}

TEST_F(MenuStopTest, KeysTypedDuringARenderAreDiscarded)
{
    const std::uint64_t generation = generationCalls();
    // This is the map a whole generation makes from the fixture's state. The cases generate it
    // again, so a difference can only come from a P that reached the menu.
    const auto map = scene.heightMap;
    struct Case {
        const char* what;
        std::uint8_t stopper;
        std::string after;  // script keys after the render's Enter
        bool prepared;
    };
    // In the first case P would change the map if it outlived the render. In the second the x
    // stops the render and P follows in the script; if the stopped render waited for a key, it
    // would swallow that P and the map would stay the same.
    const Case cases[] = {
        {"the stopping key is thrown away", 'P', "", false},
        {"a stopped render does not wait for a key", 'x', "P", true},
    };
    for (const Case& c : cases) {
        // The base class's SetUp is called by name because this class's own would change the
        // directory again and overwrite previous with the temporary one.
        MenuLoopTest::SetUp();
        // 16 passes to Create Map, the generation, 2 passes to Render.
        headlessInjectKey(16 + generation + 2 + 50, c.stopper);
        run(toRow(17) + ENTER + DOWN + ENTER + c.after);
        EXPECT_EQ(scene.heightMap != map, c.prepared) << c.what;
        // The picture is saved only by a finished render, so its absence shows that the key
        // arrived in time.
        EXPECT_FALSE(std::filesystem::exists("QUARVEL.RAW")) << c.what;
        EXPECT_EQ(cells(18, 18, 16), "Render LandScape") << c.what << ": the panel is back";
    }
}
