// menu_loop.cpp -- the menu loop: the cursor mark, the keys, every row's
// select and decrease actions, and the light-vector editor.
#include "shell/menu_loop.h"

#include <cstdint>

#include "picture/picture_file.h"
#include "platform/platform.h"
#include "scene/random_source.h"
#include "scene/scene.h"
#include "shell/control_panel.h"
#include "shell/live_flight.h"
#include "shell/remake.h"
#include "shell/render_scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

// The cursor mark, a right-pointing double angle, and the columns where the
// menu and the light-vector editor draw it.
constexpr std::uint8_t CURSOR_MARK = 175;
constexpr int MENU_MARK_COLUMN = 17;
constexpr int LIGHT_MARK_COLUMN = 19;

// The menu's rows, and the light-vector rows inside them.
constexpr std::uint8_t FIRST_ROW = 2;
constexpr std::uint8_t QUIT_ROW = 20;
constexpr std::uint8_t FIRST_LIGHT_ROW = 10;
constexpr std::uint8_t LAST_LIGHT_ROW = 12;

// The last key when none was read this pass.
constexpr std::uint8_t NO_KEY = 255;

// Eye positions step by 5 and wrap inside a margin of 5 around the map; the
// upward wrap of the eye row happens at the fixed 500.
constexpr std::int16_t EYE_STEP = 5;
constexpr std::int16_t EYE_MARGIN = 5;
constexpr std::int16_t EYE_Y_UPPER = 500;

// The bounds at which the eye level and the jitter are held, and the water
// level's step (it wraps modulo 256).
constexpr std::int16_t EYE_LEVEL_MIN = 5;
constexpr std::int16_t EYE_LEVEL_MAX = 300;
constexpr std::uint8_t JITTER_MAX = 15;
constexpr std::uint8_t WATER_STEP = 10;

// The file name keeps this many of the typed characters.
constexpr int FILE_NAME_LENGTH = 8;

// What the menu and the light-vector editor share while the menu runs.
struct MenuState {
    std::uint8_t menuRow;  // the cursor's text row, 2..20
    std::uint8_t lastKey;  // the last code read, NO_KEY before any this pass
    RemakeRecord remake;   // how the last picture was made, for the remake key
};

// Reset on every entry to menuLoop.
MenuState menu;

// One key of the editor or the menu: erase the mark at `markColumn`, read
// the key and, for an extended key, its scan code into the last key. Returns
// true when the key was extended.
bool readMenuKey(Scene& scene, int markColumn)
{
    gotoCell(scene, markColumn, menu.menuRow);
    writeChar(scene, ' ');
    menu.lastKey = readKey();
    if (menu.lastKey != KEY_EXTENDED)
        return false;
    menu.lastKey = readKey();
    return true;
}

// The scan code of an arrow, in the menu and in the editor alike: Up and
// Down move the cursor, Right asks for the row's select (the editor's
// increase), Left for its decrease; other codes do nothing.
void takeArrow(bool& select, bool& decrease)
{
    switch (menu.lastKey) {
        case SCAN_UP:
            --menu.menuRow;
            break;
        case SCAN_DOWN:
            ++menu.menuRow;
            break;
        case SCAN_RIGHT:
            select = true;
            break;
        case SCAN_LEFT:
            decrease = true;
            break;
        default:
            break;
    }
}

void drawMark(Scene& scene, int column)
{
    gotoCell(scene, column, menu.menuRow);
    writeChar(scene, CURSOR_MARK);
}

// Wrap a light component into first..last, one step past an end going to
// the other end.
std::int8_t wrapLight(int value, int first, int last)
{
    if (value < first)
        return static_cast<std::int8_t>(last);
    if (value > last)
        return static_cast<std::int8_t>(first);
    return static_cast<std::int8_t>(value);
}

// Change the light component of the editor's row by `delta`.
void stepLight(Scene& scene, int delta)
{
    SceneSettingsRecord& s = scene.settings;
    switch (menu.menuRow) {
        case 10:
            s.lightX = static_cast<std::int8_t>(s.lightX + delta);
            break;
        case 11:
            s.lightY = static_cast<std::int8_t>(s.lightY + delta);
            break;
        case 12:
            s.lightElevation = static_cast<std::int8_t>(s.lightElevation + delta);
            break;
        default:
            break;
    }
}

// The sub-loop of rows 10..12: Up and Down pick a component, Enter, "+" or
// Right increase it, Space, "-" or Left decrease it, Esc leaves with the
// menu's cursor on the editor's row.
void editLightVector(Scene& scene)
{
    SceneSettingsRecord& s = scene.settings;
    menu.menuRow = FIRST_LIGHT_ROW;
    for (;;) {
        if (quitRequested())
            return;
        bool increase = false;
        bool decrease = false;
        bool extended = false;
        drawMark(scene, LIGHT_MARK_COLUMN);
        idle();
        if (keyPressed()) {
            extended = readMenuKey(scene, LIGHT_MARK_COLUMN);
            if (extended) {
                takeArrow(increase, decrease);
            } else if (menu.lastKey == '+' || menu.lastKey == KEY_ENTER) {
                increase = true;
            } else if (menu.lastKey == '-' || menu.lastKey == KEY_SPACE) {
                decrease = true;
            }
        }
        if (increase)
            stepLight(scene, 1);
        else if (decrease)
            stepLight(scene, -1);

        s.lightX = wrapLight(s.lightX, -2, 2);
        s.lightElevation = wrapLight(s.lightElevation, 1, 3);
        s.lightY = wrapLight(s.lightY, -2, 2);

        if (menu.menuRow < FIRST_LIGHT_ROW)
            menu.menuRow = LAST_LIGHT_ROW;
        else if (menu.menuRow > LAST_LIGHT_ROW)
            menu.menuRow = FIRST_LIGHT_ROW;

        for (int row = FIRST_LIGHT_ROW; row <= LAST_LIGHT_ROW; ++row)
            drawPanelRow(scene, row);
        // Only Esc itself leaves: an extended key's scan code 27 is the last
        // key too, but never Esc.
        if (menu.lastKey == KEY_ESC && !extended)
            return;
    }
}

void decreaseRow(Scene& scene)
{
    SceneSettingsRecord& s = scene.settings;
    switch (menu.menuRow) {
        case 4:
            s.waterLevel = static_cast<std::uint8_t>(s.waterLevel - WATER_STEP);  // mod 256
            drawPanelRow(scene, 4);
            break;
        case 6:
            if (s.eyeLevel > EYE_LEVEL_MIN)
                --s.eyeLevel;
            drawPanelRow(scene, 6);
            break;
        case 7:
            if (s.jitter > 0)
                --s.jitter;
            drawPanelRow(scene, 7);
            break;
        case 14:
            s.eyeX = static_cast<std::int16_t>(s.eyeX - EYE_STEP);
            if (s.eyeX < EYE_MARGIN)
                s.eyeX = MAP_COLS - EYE_MARGIN;
            drawMapThumbnail(scene);
            drawPanelRow(scene, 14);
            break;
        case 15:
            s.eyeY = static_cast<std::int16_t>(s.eyeY - EYE_STEP);
            if (s.eyeY < EYE_MARGIN)
                s.eyeY = MAP_ROWS - EYE_MARGIN;
            drawMapThumbnail(scene);
            drawPanelRow(scene, 15);
            break;
        default:
            break;
    }
}

// Type a new file name after the label, then show that picture if it
// exists, or save the screen of this moment under the name.
// Show the named picture, then the panel again: the panel is the menu's.
void showPicture(Scene& scene)
{
    if (loadPicture(scene))
        remakePictureLoaded(menu.remake);
    drawControlPanel(scene);
    drawMapThumbnail(scene);
}

void selectFileName(Scene& scene)
{
    gotoCell(scene, 18, 13);
    writeText(scene, "                    ");
    gotoCell(scene, 18, 13);
    writeText(scene, "Filename  :");
    scene.settings.fileName = readLine(scene, FILE_NAME_LENGTH).substr(0, FILE_NAME_LENGTH);
    // Closing the window while typing must not write a picture on the way out.
    if (quitRequested())
        return;
    if (pictureExists(scene.settings.fileName))
        showPicture(scene);
    else
        savePicture(scene);
}

// Render, keep a finished picture up until a key (or fly from it), then
// back to the panel.
void selectRender(Scene& scene)
{
    // A flight draws every frame from the state this render begins with.
    const std::uint32_t startState = scene.randomState;
    remakeRenderBegins(menu.remake, scene.settings, startState);
    const bool done = scene.settings.detailedRender ? renderPerspective(scene) : renderQuickView(scene);
    remakeRenderEnds(menu.remake, done);
    // A render stopped by a key does not wait; a finished one is held.
    if (done)
        holdPicture(scene, startState, menu.remake);
    drawControlPanel(scene);
    drawMapThumbnail(scene);
    discardKeys();  // keys typed during the render are thrown away
    menu.lastKey = NO_KEY;
}

// Returns true when the menu should end.
bool selectRow(Scene& scene, bool& mapCreated)
{
    SceneSettingsRecord& s = scene.settings;
    switch (menu.menuRow) {
        case 2:
            s.seed = randomInt(scene, 65535);  // 0..65534; the map is not regenerated
            drawPanelRow(scene, 2);
            break;
        case 3:
            // A new grain is drawn on every selection, shown or not.
            s.grain = randomReal(scene) * 3.0 + 0.5;
            s.interactiveGrain = !s.interactiveGrain;
            drawPanelRow(scene, 3);
            break;
        case 4:
            s.waterLevel = static_cast<std::uint8_t>(s.waterLevel + WATER_STEP);  // mod 256
            drawPanelRow(scene, 4);
            break;
        case 5:
            // Quick view -> polygon -> full detail -> quick view.
            if (s.fullDetail) {
                s.fullDetail = false;
                s.detailedRender = false;
            } else if (s.detailedRender) {
                s.fullDetail = true;
            } else {
                s.detailedRender = true;
            }
            drawPanelRow(scene, 5);
            break;
        case 6:
            if (s.eyeLevel < EYE_LEVEL_MAX)
                ++s.eyeLevel;
            drawPanelRow(scene, 6);
            break;
        case 7:
            if (s.jitter < JITTER_MAX)
                ++s.jitter;
            drawPanelRow(scene, 7);
            break;
        case 8:
            // Night always lights from straight above the row; day keeps it.
            s.nightTime = !s.nightTime;
            if (s.nightTime) {
                s.lightElevation = 2;
                s.lightX = 0;
                s.lightY = 1;
            }
            for (int row = 8; row <= LAST_LIGHT_ROW; ++row)
                drawPanelRow(scene, row);
            break;
        case 9:
        case 10:
        case 11:
        case 12:
            if (!s.nightTime)
                editLightVector(scene);
            break;
        case 13:
            selectFileName(scene);
            break;
        case 14:
            s.eyeX = static_cast<std::int16_t>(s.eyeX + EYE_STEP);
            if (s.eyeX > MAP_COLS - EYE_MARGIN)
                s.eyeX = EYE_MARGIN;
            drawMapThumbnail(scene);
            drawPanelRow(scene, 14);
            break;
        case 15:
            s.eyeY = static_cast<std::int16_t>(s.eyeY + EYE_STEP);
            if (s.eyeY > EYE_Y_UPPER)
                s.eyeY = EYE_MARGIN;
            drawMapThumbnail(scene);
            drawPanelRow(scene, 15);
            break;
        case 17:
            // A key that stopped the generation stays waiting for the next pass.
            createMap(scene);
            remakeMapCreated(menu.remake, s,
                             std::span(reinterpret_cast<const std::uint8_t*>(scene.heightMap.data()),
                                       sizeof scene.heightMap));
            drawMapThumbnail(scene);
            mapCreated = true;
            break;
        case 18:
            if (mapCreated)
                selectRender(scene);
            break;
        case QUIT_ROW:
            return true;
        default:
            break;  // 16 Angle and 19 Save Setup do nothing
    }
    return false;
}

}  // namespace

void menuLoop(Scene& scene)
{
    menu.menuRow = FIRST_ROW;
    menu.lastKey = NO_KEY;
    remakeReset(menu.remake);
    bool mapCreated = false;
    for (;;) {
        if (quitRequested())
            return;
        bool select = false;
        bool decrease = false;
        menu.lastKey = NO_KEY;
        drawMark(scene, MENU_MARK_COLUMN);
        idle();
        if (keyPressed()) {
            if (readMenuKey(scene, MENU_MARK_COLUMN)) {
                takeArrow(select, decrease);
            } else {
                std::uint8_t key = menu.lastKey;
                if (key >= 'a' && key <= 'z')
                    key = static_cast<std::uint8_t>(key - 'a' + 'A');
                if (key == 'L') {
                    showPicture(scene);
                } else if (key == 'P') {
                    prepareData(scene);
                    remakePrepared(menu.remake, scene.settings.waterLevel);
                    drawMapThumbnail(scene);
                } else if (key == KEY_ENTER || key == KEY_SPACE) {
                    select = true;
                } else if (key == KEY_ESC) {
                    // A first Esc only moves to Quit; there a second one quits.
                    if (menu.menuRow == QUIT_ROW)
                        select = true;
                    else
                        menu.menuRow = QUIT_ROW;
                }
            }
        }

        if (menu.menuRow < FIRST_ROW)
            menu.menuRow = QUIT_ROW;
        else if (menu.menuRow > QUIT_ROW)
            menu.menuRow = FIRST_ROW;

        if (decrease)
            decreaseRow(scene);
        if (select && selectRow(scene, mapCreated))
            return;
    }
}
