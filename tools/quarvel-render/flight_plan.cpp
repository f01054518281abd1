// flight_plan.cpp -- the eye of every frame: a straight line to --fly-to's
// point, and --follow-ground's gliding level over the map.
#include <algorithm>
#include <cstdlib>

#include "flight.h"
#include "render/flight.h"
#include "scene/scene.h"

namespace {

// start + delta * step / steps to the nearest whole number, a half away
// from the start.
std::int16_t along(std::int16_t start, int delta, long step, long steps)
{
    const long long magnitude = (2LL * std::abs(delta) * step + steps) / (2LL * steps);
    return static_cast<std::int16_t>(start + (delta < 0 ? -magnitude : magnitude));
}

// The highest ground in the rows ahead of the eye, near its column.
int groundAhead(Scene& scene, const EyePoint& eye)
{
    int highest = 0;
    const int lastRow = std::min<int>(eye.y + GROUND_ROWS, MAP_ROWS);
    const int firstColumn = std::max(eye.x - GROUND_COLUMNS, 1);
    const int lastColumn = std::min<int>(eye.x + GROUND_COLUMNS, MAP_COLS);
    for (int row = eye.y + 1; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            highest = std::max<int>(highest, mapHeight(scene, column, row));
    return highest;
}

}  // namespace

std::vector<EyePoint> straightFlight(EyePoint start, const FlightRequest& flight)
{
    EyePoint end = *flight.to;
    if (!flight.toLevelGiven)
        end.level = start.level;
    const int dx = end.x - start.x;
    const int dy = end.y - start.y;
    const int dl = end.level - start.level;
    // One frame per row or column of travel; a climb on the spot, per level.
    const int travel = std::max(std::abs(dx), std::abs(dy));
    const long count = flight.frames != 0 ? flight.frames : 1 + (travel != 0 ? travel : std::abs(dl));
    std::vector<EyePoint> eyes;
    eyes.reserve(static_cast<std::size_t>(count));
    if (count == 1)
        return {start};
    for (long i = 0; i < count; ++i)
        eyes.push_back({along(start.x, dx, i, count - 1), along(start.y, dy, i, count - 1),
                        along(start.level, dl, i, count - 1)});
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
            static_cast<std::int16_t>(std::clamp<long>(level, FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX));
    }
}
