// flight_plan.cpp -- the eye of every frame: a straight line to --fly-to's
// point, and --follow-ground's gliding level over the map.
#include <algorithm>
#include <cstdlib>

#include "flight.h"
#include "render/flight.h"
#include "render/free_camera.h"
#include "scene/scene.h"

namespace {

// start + delta * step / steps to the nearest unit, a half away from the
// start.
std::int64_t along(std::int64_t start, std::int64_t delta, long step, long steps)
{
    const std::int64_t magnitude =
        (2 * (delta < 0 ? -delta : delta) * step + steps) / (2 * std::int64_t{steps});
    return start + (delta < 0 ? -magnitude : magnitude);
}

// Whole steps of `unit` that cover `delta`.
long stepsOver(std::int64_t delta, std::int64_t unit)
{
    return static_cast<long>((std::abs(delta) + unit - 1) / unit);
}

// The nearest map coordinate to p (VIEW_CELL per cell), or 0 off the map's
// near side.
int nearestCell(std::int64_t p)
{
    return p < 0 ? 0 : static_cast<int>((p + VIEW_CELL / 2) / VIEW_CELL);
}

// The highest ground in the rows ahead of the eye along its heading, near
// its line of sight: at heading 0 from a map point, rows eye + 1.. and the
// columns either side.
int groundAhead(Scene& scene, const EyePoint& eye)
{
    const ViewTurn turn = viewTurn(wrapHeading(eye.heading));
    int highest = 0;
    for (int k = 1; k <= GROUND_ROWS; ++k)
        for (int j = -GROUND_COLUMNS; j <= GROUND_COLUMNS; ++j) {
            // Forward is (sin, cos) in (column, row), the right (cos, -sin).
            const int column = nearestCell(eye.x * TURN_UNIT + (k * turn.sin + j * turn.cos) * CAMERA_CELL);
            const int row = nearestCell(eye.y * TURN_UNIT + (k * turn.cos - j * turn.sin) * CAMERA_CELL);
            if (column >= 1 && column <= MAP_COLS && row >= 1 && row <= MAP_ROWS)
                highest = std::max<int>(highest, mapHeight(scene, column, row));
        }
    return highest;
}

}  // namespace

std::vector<EyePoint> straightFlight(EyePoint start, const FlightRequest& flight)
{
    EyePoint end = *flight.to;
    if (!flight.toLevelGiven)
        end.level = start.level;
    end.heading = flight.turnTo.value_or(start.heading);
    const std::int64_t dx = end.x - start.x;
    const std::int64_t dy = end.y - start.y;
    const std::int64_t dl = end.level - start.level;
    const std::int64_t dh = end.heading - start.heading;
    // One frame per row or column of travel; else per level of a climb on
    // the spot, else per degree of a turn on it.
    long steps = stepsOver(std::max(std::abs(dx), std::abs(dy)), CAMERA_CELL);
    if (steps == 0)
        steps = stepsOver(dl, CAMERA_CELL);
    if (steps == 0)
        steps = stepsOver(dh, HEADING_TURN / 360);
    const long count = flight.frames != 0 ? flight.frames : 1 + steps;
    if (count == 1)
        return {start};
    std::vector<EyePoint> eyes;
    eyes.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i)
        eyes.push_back({static_cast<std::int32_t>(along(start.x, dx, i, count - 1)),
                        static_cast<std::int32_t>(along(start.y, dy, i, count - 1)),
                        static_cast<std::int32_t>(along(start.level, dl, i, count - 1)),
                        along(start.heading, dh, i, count - 1)});
    return eyes;
}

void followGround(Scene& scene, std::vector<EyePoint>& eyes, int clearance)
{
    const long count = static_cast<long>(eyes.size());
    std::vector<int> target(eyes.size());
    for (long i = 0; i < count; ++i)
        target[static_cast<std::size_t>(i)] =
            groundAhead(scene, eyes[static_cast<std::size_t>(i)]) + clearance;
    // The highest target near each frame, then their mean: every frame of
    // the window is at least the middle one's target, so the mean is too.
    std::vector<int> highest(eyes.size());
    for (long i = 0; i < count; ++i) {
        const long first = std::max(i - GLIDE_FRAMES, 0L);
        const long last = std::min(i + GLIDE_FRAMES, count - 1);
        highest[static_cast<std::size_t>(i)] =
            *std::max_element(target.begin() + first, target.begin() + last + 1);
    }
    for (long i = 0; i < count; ++i) {
        const long first = std::max(i - GLIDE_FRAMES, 0L);
        const long last = std::min(i + GLIDE_FRAMES, count - 1);
        long sum = 0;
        for (long j = first; j <= last; ++j)
            sum += highest[static_cast<std::size_t>(j)];
        const long level = sum / (last - first + 1);
        eyes[static_cast<std::size_t>(i)].level =
            static_cast<std::int32_t>(std::clamp<long>(level, FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX)) *
            CAMERA_CELL;
    }
}
