// edge_walk.cpp -- the Bresenham edge walk of both polygon fills, visiting
// only the points that can change the edge table.
//
// The walk records point i (i = 0..L along the major axis) at major
// coordinate major1 + i and minor coordinate minor1 + s * n(i), where n(i),
// the number of minor moves in the first i steps, is (2 m i + L) div 2L: the
// error term err = 2m - L + 2m i - 2L n(i) is >= 0 exactly when the next step
// moves. Its value is value1 + step * (i div period), held within low..high.
// So any point, with its value and error term, can be had without walking
// to it, and the walk splits into at most five stretches by where each
// coordinate lies on or off the screen. Inside each stretch the recorded
// points that cannot change the table are left out:
//
// | major axis | minor axis | points recorded                              |
// |------------|------------|----------------------------------------------|
// | on screen  | on screen  | every point                                  |
// | off        | off        | the first: all land on one corner             |
// | x on       | y off      | the first and the last: x rises on one row   |
// | y on       | x off      | every point: one per row, at most 200        |
// | x off      | y on       | the first of every row: one column           |
// | y off      | x on       | the first, and the first at the last x       |
//
// A later point at the same place as an earlier one never changes the table
// (its comparisons are strict), and along one row with x moving one way only
// the first point and the first at the final x leave the table as all the
// points between would.
//
// Nearly every edge of a render is a step or two long, and such edges go by
// shortcuts of their own: a one-step edge is its two ends, an edge of up to
// three steps is walked a fixed four points without branches, and a quad of
// one-step edges records each corner once (walkQuad).
#include "render/edge_walk.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "render/divide.h"

namespace {

// Edges with an end this far off are walked point by point: the closed forms
// below keep their products inside 64 bits only up to here.
constexpr std::int64_t FAR_COORDINATE = std::int64_t{1} << 28;

// Walks shorter than this are cheaper stepped than worked out.
constexpr std::int64_t SHORT_STRETCH = 24;

inline std::int32_t screenColumn(std::int64_t x)
{
    return static_cast<std::int32_t>(x < 0 ? 0 : x > 319 ? 319 : x);
}
inline std::int32_t screenRow(std::int64_t y)
{
    return static_cast<std::int32_t>(y > 199 ? 199 : y < 0 ? 0 : y);
}

// The span updates of one point, as recordShadedPoint and recordFlatPoint
// make them; inline here because the walk is the hot loop of a render. The
// rows pulled onto the screen only ever move one way along an edge, so the
// edge's ends alone widen topRow and bottomRow (widenRows).
template <bool SHADED>
inline void record(EdgeTable& table, std::int64_t x, std::int64_t y, std::int16_t value)
{
    const auto sx = static_cast<std::int16_t>(screenColumn(x));
    const auto row = static_cast<std::size_t>(screenRow(y));
    if (sx > table.rightX[row]) {
        table.rightX[row] = sx;
        if constexpr (SHADED)
            table.rightValue[row] = value;
    }
    if (sx < table.leftX[row]) {
        table.leftX[row] = sx;
        if constexpr (SHADED)
            table.leftValue[row] = value;
    }
}

void widenRows(EdgeTable& table, std::int32_t y1, std::int32_t y2)
{
    const auto top = static_cast<std::int16_t>(screenRow(std::min(y1, y2)));
    const auto bottom = static_cast<std::int16_t>(screenRow(std::max(y1, y2)));
    if (bottom > table.bottomRow)
        table.bottomRow = bottom;
    if (top < table.topRow)
        table.topRow = top;
}

// One edge, set up as the walk sets it up: ends exchanged so the major
// coordinate rises, the minor direction, the lengths and the value steps.
struct Walk {
    bool yMajor;
    std::int64_t major1;
    std::int64_t minor1;
    std::int64_t s;       // minor direction, +1 or -1
    std::int64_t length;  // L
    std::int64_t m;
    std::int32_t value1;
    std::int32_t low;
    std::int32_t high;
    std::int32_t step;
    std::int32_t period;
};

template <bool SHADED>
Walk setUp(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t value1,
           std::int32_t value2)
{
    Walk w{};
    // A diagonal or zero-length edge walks along x.
    w.yMajor = std::abs(std::int64_t{x2} - x1) < std::abs(std::int64_t{y2} - y1);
    std::int64_t major1 = w.yMajor ? y1 : x1;
    std::int64_t minor1 = w.yMajor ? x1 : y1;
    std::int64_t major2 = w.yMajor ? y2 : x2;
    std::int64_t minor2 = w.yMajor ? x2 : y2;
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
        std::swap(value1, value2);
    }
    w.major1 = major1;
    w.minor1 = minor1;
    w.s = minor2 > minor1 ? 1 : -1;
    w.length = major2 - major1;
    w.m = std::abs(minor2 - minor1);
    if constexpr (!SHADED) {
        w.period = 1;
        return w;
    }

    w.high = std::max(value1, value2);
    w.low = std::min(value1, value2);
    std::int32_t vDelta = w.high - w.low;
    const std::int32_t vSign = value1 < value2 ? 1 : -1;
    if (vDelta == 0)
        vDelta = 1;
    const auto n = static_cast<std::int32_t>(w.length == 0 ? 1 : w.length);
    if (n > vDelta) {  // one unit every period points
        w.period = quotient(n, vDelta);
        w.step = vSign;
    } else {  // several units at every point
        w.period = 1;
        w.step = quotient(vDelta, n) * vSign;
    }
    if (value1 == value2)
        w.step = 0;
    w.value1 = value1;
    return w;
}

// n(i): the minor moves made in the first i steps.
inline std::int64_t minorMoves(const Walk& w, std::int64_t i)
{
    return w.length == 0 ? 0 : (2 * w.m * i + w.length) / (2 * w.length);
}

// The first index whose point has made at least n minor moves; length + 1
// when no point of the edge has.
std::int64_t firstIndexWith(const Walk& w, std::int64_t n)
{
    if (n <= 0)
        return 0;
    if (n > w.m)
        return w.length + 1;
    // The least i with 2 m i + L >= 2 L n.
    const std::int64_t numerator = w.length * (2 * n - 1);
    return (numerator + 2 * w.m - 1) / (2 * w.m);
}

// The walk's value at index i.
inline std::int32_t valueAt(const Walk& w, std::int64_t i)
{
    const std::int64_t v = w.value1 + std::int64_t{w.step} * (i / w.period);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, w.low, w.high));
}

template <bool SHADED>
inline void recordAt(EdgeTable& table, const Walk& w, std::int64_t i)
{
    const std::int64_t major = w.major1 + i;
    const std::int64_t minor = w.minor1 + w.s * minorMoves(w, i);
    const auto value = static_cast<std::int16_t>(SHADED ? valueAt(w, i) : 0);
    if (w.yMajor)
        record<SHADED>(table, minor, major, value);
    else
        record<SHADED>(table, major, minor, value);
}

// Every point of indices first..last - 1, stepped as the plain walk steps,
// from the state the walk has at `first`.
template <bool SHADED>
void stepThrough(EdgeTable& table, const Walk& w, std::int64_t first, std::int64_t last)
{
    const std::int64_t moves = first == 0 ? 0 : minorMoves(w, first);
    std::int64_t major = w.major1 + first;
    std::int64_t minor = w.minor1 + w.s * moves;
    std::int64_t err = 2 * w.m - w.length + 2 * w.m * first - 2 * w.length * moves;
    const std::int64_t diagonal = 2 * (w.m - w.length);
    const std::int64_t straight = 2 * w.m;
    std::int32_t value = w.value1;
    std::int32_t counter = 0;
    if (SHADED && first != 0) {
        value = valueAt(w, first);
        counter = static_cast<std::int32_t>(first % w.period);
    }
    for (std::int64_t i = first;; ++i) {
        const auto v = static_cast<std::int16_t>(value);
        if (w.yMajor)
            record<SHADED>(table, minor, major, v);
        else
            record<SHADED>(table, major, minor, v);
        if (i + 1 >= last)
            break;
        ++major;
        if constexpr (SHADED) {
            if (++counter == w.period) {
                value += w.step;
                value = std::clamp(value, w.low, w.high);
                counter = 0;
            }
        }
        if (err >= 0) {
            minor += w.s;
            err += diagonal;
        } else {
            err += straight;
        }
    }
}

// Edges of at most TINY_STEPS steps are nearly every edge of a render (a
// quad near the horizon spans a pixel or two), and their directions and
// lengths follow the terrain, so branches on them are guessed wrong half the
// time. These are walked a fixed TINY_STEPS + 1 points without branches:
// the steps past the far end stand still, and recording the far end again
// changes nothing, the comparisons being strict.
constexpr std::int32_t TINY_STEPS = 3;

// The span update of one point, as `record` makes it, without branches.
template <bool SHADED>
inline void recordSteady(EdgeTable& table, std::int32_t x, std::int32_t y, std::int16_t value)
{
    const auto sx = static_cast<std::int16_t>(std::clamp(x, 0, 319));
    const auto row = static_cast<std::size_t>(std::clamp(y, 0, 199));
    const std::int16_t right = table.rightX[row];
    const std::int16_t left = table.leftX[row];
    table.rightX[row] = std::max(sx, right);
    table.leftX[row] = std::min(sx, left);
    if constexpr (SHADED) {
        const std::int16_t rightValue = table.rightValue[row];
        const std::int16_t leftValue = table.leftValue[row];
        table.rightValue[row] = sx > right ? value : rightValue;
        table.leftValue[row] = sx < left ? value : leftValue;
    }
}

template <bool SHADED>
void walkTiny(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t value1, std::int32_t value2)
{
    const std::int32_t dx = x2 - x1;
    const std::int32_t dy = y2 - y1;
    const std::int32_t ax = dx < 0 ? -dx : dx;
    const std::int32_t ay = dy < 0 ? -dy : dy;
    // A diagonal or zero-length edge walks along x; the walk runs towards
    // the larger major coordinate.
    const bool yMajor = ax < ay;
    const bool exchange = yMajor ? dy < 0 : dx < 0;
    std::int32_t x = exchange ? x2 : x1;
    std::int32_t y = exchange ? y2 : y1;
    const std::int32_t endX = exchange ? x1 : x2;
    const std::int32_t endY = exchange ? y1 : y2;
    const std::int32_t first = exchange ? value2 : value1;
    const std::int32_t last = exchange ? value1 : value2;
    const std::int32_t length = yMajor ? ay : ax;
    const std::int32_t m = yMajor ? ax : ay;
    const std::int32_t s = (yMajor ? endX > x : endY > y) ? 1 : -1;
    // One step: the major coordinate by 1, a move the minor one by s.
    const std::int32_t majorX = yMajor ? 0 : 1;
    const std::int32_t majorY = yMajor ? 1 : 0;
    const std::int32_t minorX = yMajor ? s : 0;
    const std::int32_t minorY = yMajor ? 0 : s;
    std::int32_t err = 2 * m - length;
    const std::int32_t diagonal = 2 * (m - length);
    const std::int32_t straight = 2 * m;

    // The value steps, as the walk sets them up.
    const std::int32_t high = std::max(first, last);
    const std::int32_t low = std::min(first, last);
    std::int32_t step = 0;
    std::int32_t period = 1;
    if constexpr (SHADED) {
        const std::int32_t vDelta = std::max(high - low, 1);
        const std::int32_t vSign = first < last ? 1 : -1;
        const std::int32_t n = std::max(length, 1);
        period = n > vDelta ? quotient(n, vDelta) : 1;
        step = n > vDelta ? vSign : quotient(vDelta, n) * vSign;
        step = first == last ? 0 : step;
    }
    std::int32_t value = first;
    std::int32_t counter = 0;
    for (std::int32_t i = 0; i <= TINY_STEPS; ++i) {
        recordSteady<SHADED>(table, x, y, static_cast<std::int16_t>(value));
        const bool going = i < length;
        const bool moves = going && err >= 0;
        x += (going ? majorX : 0) + (moves ? minorX : 0);
        y += (going ? majorY : 0) + (moves ? minorY : 0);
        err += going ? (moves ? diagonal : straight) : 0;
        if constexpr (SHADED) {
            counter += going ? 1 : 0;
            const bool bump = counter == period;
            value = bump ? std::clamp(value + step, low, high) : value;
            counter = bump ? 0 : counter;
        }
    }
}

// An edge of one step or none, nine edges in ten: its points are its two
// ends, the one with the smaller major coordinate first, each with its own
// value (a one-step walk reaches value2 at once). A zero-length edge records
// its one point twice, which changes nothing the first did not.
template <bool SHADED>
inline void walkPair(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                     std::int32_t value1, std::int32_t value2)
{
    const std::int32_t dx = x2 - x1;
    const std::int32_t dy = y2 - y1;
    const bool yMajor = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
    const bool exchange = yMajor ? dy < 0 : dx < 0;
    recordSteady<SHADED>(table, exchange ? x2 : x1, exchange ? y2 : y1,
                         static_cast<std::int16_t>(exchange ? value2 : value1));
    recordSteady<SHADED>(table, exchange ? x1 : x2, exchange ? y1 : y2,
                         static_cast<std::int16_t>(exchange ? value1 : value2));
}

// Every longer edge. Kept out of line, so that the short edges' path does
// not pay for this one's set-up.
template <bool SHADED>
[[gnu::noinline]] void walkLong(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                std::int32_t y2, std::int32_t value1, std::int32_t value2)
{
    const Walk w = setUp<SHADED>(x1, y1, x2, y2, value1, value2);
    const std::int64_t end = w.length + 1;  // one past the last index
    const auto far = [](std::int64_t c) { return c <= -FAR_COORDINATE || c >= FAR_COORDINATE; };
    if (end <= SHORT_STRETCH || far(x1) || far(y1) || far(x2) || far(y2)) {
        stepThrough<SHADED>(table, w, 0, end);
        return;
    }

    // Where each coordinate lies on the screen, as index ranges [lo, hi).
    const std::int64_t majorSize = w.yMajor ? 200 : 320;
    const std::int64_t minorSize = w.yMajor ? 320 : 200;
    const std::int64_t majorLo = std::clamp<std::int64_t>(-w.major1, 0, end);
    const std::int64_t majorHi = std::clamp<std::int64_t>(majorSize - w.major1, majorLo, end);
    std::int64_t minorLo;
    std::int64_t minorHi;
    if (w.s > 0) {
        minorLo = firstIndexWith(w, -w.minor1);
        minorHi = firstIndexWith(w, minorSize - w.minor1);
    } else {
        minorLo = firstIndexWith(w, w.minor1 - (minorSize - 1));
        minorHi = firstIndexWith(w, w.minor1 + 1);
    }
    minorLo = std::min(minorLo, end);
    minorHi = std::clamp(minorHi, minorLo, end);

    std::int64_t cuts[6] = {0, end, majorLo, majorHi, minorLo, minorHi};
    std::sort(std::begin(cuts), std::end(cuts));
    for (int k = 0; k + 1 < 6; ++k) {
        const std::int64_t a = cuts[k];
        const std::int64_t b = cuts[k + 1];
        if (a == b)
            continue;
        const bool majorOn = a >= majorLo && a < majorHi;
        const bool minorOn = a >= minorLo && a < minorHi;
        if (b - a <= SHORT_STRETCH || (majorOn && minorOn) || (majorOn && w.yMajor)) {
            stepThrough<SHADED>(table, w, a, b);
        } else if (!majorOn && !minorOn) {
            recordAt<SHADED>(table, w, a);
        } else if (majorOn) {  // x on the screen and rising, y on one border row
            recordAt<SHADED>(table, w, a);
            recordAt<SHADED>(table, w, b - 1);
        } else if (!w.yMajor) {  // x on one border column, y on the screen
            recordAt<SHADED>(table, w, a);
            const std::int64_t last = minorMoves(w, b - 1);
            for (std::int64_t n = minorMoves(w, a) + 1; n <= last; ++n)
                recordAt<SHADED>(table, w, firstIndexWith(w, n));
        } else {  // y on one border row, x on the screen and moving one way
            recordAt<SHADED>(table, w, a);
            const std::int64_t atLastX = std::max(a, firstIndexWith(w, minorMoves(w, b - 1)));
            if (atLastX > a)
                recordAt<SHADED>(table, w, atLastX);
        }
    }
}

template <bool SHADED>
inline void walk(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                 std::int32_t value1, std::int32_t value2)
{
    widenRows(table, y1, y2);
    const auto within = [](std::int32_t a, std::int32_t b, std::int32_t steps) {
        return a - b <= steps && b - a <= steps;
    };
    if (within(x1, x2, 1) && within(y1, y2, 1))
        walkPair<SHADED>(table, x1, y1, x2, y2, value1, value2);
    else if (within(x1, x2, TINY_STEPS) && within(y1, y2, TINY_STEPS))
        walkTiny<SHADED>(table, x1, y1, x2, y2, value1, value2);
    else
        walkLong<SHADED>(table, x1, y1, x2, y2, value1, value2);
}

// Whether a - b lies in -1..1, as one unsigned comparison of the 64-bit
// difference.
inline bool near(std::int32_t a, std::int32_t b)
{
    return static_cast<std::uint64_t>(std::int64_t{a} - b + 1) <= 2u;
}

// The four edges of walkQuad. Each edge records its two ends, so each
// corner is recorded twice, and only its first record counts: after it the
// corner's row already reaches at least as far either way, the comparisons
// being strict. In walk order, the first edge brings corners 0 and 1 (its
// lower major coordinate first), the second corner 2 and the third corner 3.
// Without values (a flat polygon) the order does not show.
template <bool SHADED>
inline void walkPairQuad(EdgeTable& table, const std::int32_t (&x)[4], const std::int32_t (&y)[4],
                         const std::int32_t (&value)[4])
{
    // Each edge's rows lie between its ends, so the corners bound them all.
    const std::int32_t top = std::min({y[0], y[1], y[2], y[3]});
    const std::int32_t bottom = std::max({y[0], y[1], y[2], y[3]});
    widenRows(table, top, bottom);
    const std::int32_t dx = x[1] - x[0];
    const std::int32_t dy = y[1] - y[0];
    const bool yMajor = (dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy);
    const bool exchange = SHADED && (yMajor ? dy < 0 : dx < 0);
    const int a = exchange ? 1 : 0;
    const int b = exchange ? 0 : 1;
    recordSteady<SHADED>(table, x[a], y[a], static_cast<std::int16_t>(value[a]));
    recordSteady<SHADED>(table, x[b], y[b], static_cast<std::int16_t>(value[b]));
    recordSteady<SHADED>(table, x[2], y[2], static_cast<std::int16_t>(value[2]));
    recordSteady<SHADED>(table, x[3], y[3], static_cast<std::int16_t>(value[3]));
}

}  // namespace

bool walkQuad(EdgeTable& table, const std::int32_t (&x)[4], const std::int32_t (&y)[4],
              const std::int32_t (&value)[4], bool shaded)
{
    // All eight tests at once, without a branch each.
    const bool pairs = near(x[0], x[1]) & near(x[1], x[2]) & near(x[2], x[3]) & near(x[3], x[0]) &
                       near(y[0], y[1]) & near(y[1], y[2]) & near(y[2], y[3]) & near(y[3], y[0]);
    if (!pairs)
        return false;
    if (shaded)
        walkPairQuad<true>(table, x, y, value);
    else
        walkPairQuad<false>(table, x, y, value);
    return true;
}

void walkEdge(EdgeTable& table, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t value1, std::int32_t value2, bool shaded)
{
    if (shaded)
        walk<true>(table, x1, y1, x2, y2, value1, value2);
    else
        walk<false>(table, x1, y1, x2, y2, 0, 0);
}
