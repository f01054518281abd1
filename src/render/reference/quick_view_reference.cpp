// quick_view_reference.cpp -- the quick view as a direct transcription: for
// every visited point the keyboard test, the projection, the shading with its
// full march, and the rectangle.
#include "render/reference/quick_view_reference.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "render/night_sky.h"
#include "render/quick_view.h"
#include "render/reference/shading_reference.h"
#include "render/render_palette.h"
#include "scene/scene.h"

namespace {

// Bands 1 to 18 are ten rows of 320 pixels each, in colours 6 to 23; the rows above 10 and below
// 189 keep colour 0.
void drawSkyBands(Scene& scene)
{
    constexpr int BAND_BYTES = 3200;
    for (int band = 1; band <= 18; ++band) {
        const auto first = scene.screen.begin() + band * BAND_BYTES;
        std::fill(first, first + BAND_BYTES, static_cast<std::uint8_t>(band + 5));
    }
}

}  // namespace

bool drawQuickViewReference(Scene& scene)
{
    // Clears the screen, so it has to precede the sky, which in turn precedes the land painted
    // over it.
    setGraphicsMode(scene);
    loadRenderPalette(scene);
    gotoCell(scene, 1, 1);
    if (scene.settings.nightTime)
        drawNightSky(scene);
    else
        drawSkyBands(scene);

    const std::int32_t scale = quickViewScale(scene.settings.eyeY);
    const std::int32_t eyeX = scene.settings.eyeX;
    const std::int32_t eyeY = scene.settings.eyeY;
    const std::int32_t eyeLevel = scene.settings.eyeLevel;
    const std::int32_t heightDivisor = scene.settings.heightDivisor;
    std::int16_t leftColumn = 2;
    std::int16_t rightColumn = MAP_COLS - 2;

    // Far rows come first, so nearer rectangles overwrite those behind them without a depth test.
    // d stops at 2, so it never divides by zero.
    for (std::int32_t row = MAP_ROWS; row >= eyeY + 2; --row) {
        const std::int32_t d = row - eyeY;
        if (leftColumn > rightColumn)
            continue;
        // Narrowing during this row applies from the next row on.
        const std::int32_t first = leftColumn;
        const std::int32_t last = rightColumn;
        for (std::int32_t column = first; column <= last; ++column) {
            if (keyPressed())
                return false;
            const std::int32_t h = mapHeight(scene, column, row);
            // A point spans the projections of its own column and the one before, so neighbours
            // share an edge and leave no gap.
            const std::int32_t xR = ((column - eyeX) * scale) / d + 160;
            const std::int32_t xL = ((column - eyeX - 1) * scale) / d + 160;
            // With h 90, eyeLevel 50, heightDivisor 3 and d 40, yB is 140 and yT is 20.
            const std::int32_t yB = 100 - (((h / heightDivisor) - eyeLevel) * 80) / d;
            const std::int32_t yT = 100 - ((h - eyeLevel) * 80) / d;
            // Shaded before any clipping: a land point off the screen must still take its random
            // draw, or all later noise would shift.
            const std::uint8_t colour = quickViewShadeReference(scene, static_cast<std::int16_t>(column),
                                                                static_cast<std::int16_t>(row));

            // Every rectangle has at least one row, so a pixel off the left
            // (right) of the screen exists exactly when xL < 0 (xR > 319).
            if (xL < 0 && leftColumn < column)
                leftColumn = static_cast<std::int16_t>(column);
            // Columns ascend, so the left limit ends on the last column crossing the left edge and
            // the right limit on the first crossing the right. Both columns stay in, as part of
            // them may show.
            if (xR > SCREEN_WIDTH - 1 && rightColumn > column)
                rightColumn = static_cast<std::int16_t>(column);

            const std::int32_t x0 = std::max<std::int32_t>(xL, 0);
            const std::int32_t x1 = std::min<std::int32_t>(xR, SCREEN_WIDTH - 1);
            const std::int32_t y0 = std::max<std::int32_t>(yT, 0);
            const std::int32_t y1 = std::min<std::int32_t>(yB, SCREEN_HEIGHT - 1);
            // A rectangle wholly off one side, such as 400..410 clipped to 400..319, would give
            // std::fill a reversed range.
            if (x0 > x1)
                continue;
            for (std::int32_t y = y0; y <= y1; ++y) {
                const auto line = scene.screen.begin() + y * SCREEN_WIDTH;
                std::fill(line + x0, line + x1 + 1, colour);
            }
        }
    }
    return true;
}
