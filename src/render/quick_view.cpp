// quick_view.cpp -- the fast perspective view: every visited map point is one
// solid rectangle, drawn from the farthest row to the nearest so that nearer
// rectangles paint over farther ones, then the screen is saved.
#include "render/quick_view.h"

#include <algorithm>

#include "picture/picture_file.h"
#include "platform/platform.h"
#include "render/night_sky.h"
#include "render/render_palette.h"
#include "render/shading.h"
#include "shell/settings.h"
#include "terrain/random_source.h"

namespace {

// The day sky: 18 bands of 10 rows, from colour 6 at rows 10..19 to colour
// 23 at rows 180..189; rows 0..9 and 190..199 stay colour 0.
void drawSkyBands()
{
    constexpr int BAND_BYTES = 3200;
    for (int band = 1; band <= 18; ++band) {
        const auto first = screenMemory.begin() + band * BAND_BYTES;
        std::fill(first, first + BAND_BYTES, static_cast<std::uint8_t>(band + 5));
    }
}

}  // namespace

std::uint8_t quickViewShade(std::int16_t column, std::int16_t row)
{
    const bool water = isWater(column, row);
    const bool night = SceneSettings.nightTime;
    int lightLevel = 16;
    std::int32_t distance = 100;
    if (night)
        distance = eyeDistance(column, row);
    else
        lightLevel = shadowMarch(column, row);

    if (water) {
        // Water draws no random number.
        const int v = night ? (lightLevel * 100) / distance : lightLevel;
        return static_cast<std::uint8_t>(v < 4 ? 4 : (2 * v) / 3 + 4);  // 4..14
    }
    const int lightStep = (lightLevel / 5) * 5;  // 0, 5, 10 or 15
    // One draw per land point, after the march, also when jitter is 0.
    int landValue = mapHeight(column, row) + lightStep + randomInt(SceneSettings.jitter);
    // The value is 8-bit: a sum above 255 stays at the top of the range.
    if (landValue > 255)
        landValue = 255;
    if (night)
        landValue = (landValue * 100) / distance;
    return static_cast<std::uint8_t>(landValue / 4 + 46);  // 46..109
}

std::int32_t quickViewScale(std::int16_t eyeY)
{
    // 320 * (MAP_ROWS + eyeY) / MAP_COLS to the nearest, a half going up, in
    // whole numbers: a nested quotient in floating point rounds 477.5 down.
    return (640 * (MAP_ROWS + eyeY) + MAP_COLS) / (2 * MAP_COLS);
}

bool drawQuickView()
{
    setGraphicsMode();
    loadRenderPalette();
    gotoCell(1, 1);
    if (SceneSettings.nightTime)
        drawNightSky();
    else
        drawSkyBands();

    const std::int32_t scale = quickViewScale(SceneSettings.eyeY);
    const std::int32_t eyeX = SceneSettings.eyeX;
    const std::int32_t eyeY = SceneSettings.eyeY;
    const std::int32_t eyeLevel = SceneSettings.eyeLevel;
    const std::int32_t heightDivisor = SceneSettings.heightDivisor;
    std::int16_t leftColumn = 2;
    std::int16_t rightColumn = MAP_COLS - 2;

    for (std::int32_t row = MAP_ROWS; row >= eyeY + 2; --row) {
        const std::int32_t d = row - eyeY;  // at least 2
        if (leftColumn > rightColumn)
            continue;
        // Narrowing during this row applies from the next row on.
        const std::int32_t first = leftColumn;
        const std::int32_t last = rightColumn;
        for (std::int32_t column = first; column <= last; ++column) {
            // A waiting key ends the render unsaved and stays waiting.
            if (keyPressed())
                return false;
            const std::int32_t h = mapHeight(column, row);
            // C++ division truncates toward zero, as the projection wants.
            const std::int32_t xR = ((column - eyeX) * scale) / d + 160;
            const std::int32_t xL = ((column - eyeX - 1) * scale) / d + 160;
            const std::int32_t yB = 100 - (((h / heightDivisor) - eyeLevel) * 80) / d;
            const std::int32_t yT = 100 - ((h - eyeLevel) * 80) / d;
            const std::uint8_t colour =
                quickViewShade(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));

            // Every rectangle has at least one row, so a pixel left (right)
            // of the screen exists exactly when xL < 0 (xR > 319): testing
            // the ends narrows the columns as testing each pixel would.
            if (xL < 0 && leftColumn < column)
                leftColumn = static_cast<std::int16_t>(column);
            if (xR > SCREEN_WIDTH - 1 && rightColumn > column)
                rightColumn = static_cast<std::int16_t>(column);

            // Only the on-screen part is filled; one colour, so the order of
            // the pixels inside a rectangle does not show.
            const std::int32_t x0 = std::max<std::int32_t>(xL, 0);
            const std::int32_t x1 = std::min<std::int32_t>(xR, SCREEN_WIDTH - 1);
            const std::int32_t y0 = std::max<std::int32_t>(yT, 0);
            const std::int32_t y1 = std::min<std::int32_t>(yB, SCREEN_HEIGHT - 1);
            if (x0 > x1)
                continue;
            for (std::int32_t y = y0; y <= y1; ++y) {
                const auto line = screenMemory.begin() + y * SCREEN_WIDTH;
                std::fill(line + x0, line + x1 + 1, colour);
            }
        }
    }
    return true;
}

bool renderQuickView() { return drawQuickView() && savePicture(); }
