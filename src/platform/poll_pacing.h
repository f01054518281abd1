// poll_pacing.h -- how often a windowed backend's keyPressed looks up from a
// long operation. Reading the clock at every call would cost more than the
// call itself, so the calls count down, and each time the countdown runs out
// the interval is retuned (doubled or halved) to bring the time between two
// looks into [tooSoon, tooLate].
#pragma once

#include <cstdint>

struct PollPacing {
    std::int64_t tooSoon;  // nanoseconds between looks below which the interval doubles
    std::int64_t tooLate;  // above which it halves
    int countdown = 1;     // calls left before the next look
    int interval = 1;      // calls between looks, 1..MAX_INTERVAL
    std::int64_t lastLook = 0;
};

// A tight loop reaches this many calls in microseconds.
inline constexpr int POLL_MAX_INTERVAL = 1 << 16;

// One keyPressed call: true when the backend should look now (then call
// retunePolls).
inline bool pollDue(PollPacing& pacing)
{
    return --pacing.countdown <= 0;
}

// `polls` calls at once, counted as single calls would be: true when a look
// falls among them; otherwise they are taken off the countdown.
inline bool pollsDue(PollPacing& pacing, std::uint32_t polls)
{
    if (polls >= static_cast<std::uint32_t>(pacing.countdown))
        return true;
    pacing.countdown -= static_cast<int>(polls);
    return false;
}

// A look at time `now` (nanoseconds): retune the interval and start the next
// countdown.
inline void retunePolls(PollPacing& pacing, std::int64_t now)
{
    const std::int64_t sinceLast = now - pacing.lastLook;
    pacing.lastLook = now;
    if (sinceLast < pacing.tooSoon && pacing.interval < POLL_MAX_INTERVAL)
        pacing.interval *= 2;
    else if (sinceLast > pacing.tooLate && pacing.interval > 1)
        pacing.interval /= 2;
    pacing.countdown = pacing.interval;
}
