// divide.h -- whole-number division by a divisor that stays the same for
// many divisions (one map row's distance from the eye, in both renderers),
// by a multiply and a shift instead of a divide instruction.
#pragma once

#include <array>
#include <cstdint>

// With r = ceil(2^40 / d), n div d = (n * r) >> 40 for 0 <= n whenever
// n * d <= 2^40: r exceeds 2^40 / d by less than 1, so n * r / 2^40 exceeds
// n / d by less than n / 2^40 <= 1 / d, too little to pass the next whole
// number. DIVIDE_LIMIT and the largest divisor keep both n * d and n * r
// inside their 64 bits.
inline constexpr std::int64_t DIVIDE_LIMIT = std::int64_t{1} << 23;  // |n| below this
inline constexpr std::int32_t LARGEST_DIVISOR = 1 << 17;

struct Divisor {
    std::uint64_t reciprocal;  // ceil(2^40 / d)
};

// d in 1..LARGEST_DIVISOR.
constexpr Divisor divisorOf(std::int32_t d)
{
    const auto wide = static_cast<std::uint64_t>(d);
    return {((std::uint64_t{1} << 40) + wide - 1) / wide};
}

// n div d, truncated toward zero as the language's division is; |n| below
// DIVIDE_LIMIT.
constexpr std::int32_t divide(std::int32_t n, const Divisor& divisor)
{
    const std::uint64_t magnitude =
        n < 0 ? static_cast<std::uint64_t>(-std::int64_t{n}) : static_cast<std::uint64_t>(n);
    const auto q = static_cast<std::int32_t>((magnitude * divisor.reciprocal) >> 40);
    return n < 0 ? -q : q;
}

// Small quotients by table rather than by a divide: SMALL_QUOTIENT[b][a] =
// a div b for 0 <= a < 256 and 1 <= b <= 32, enough for the value steps of
// the short edges and spans between colour indices that make up most of a
// render.
inline constexpr int SMALL_DIVISORS = 33;
inline constexpr int SMALL_DIVIDENDS = 256;
inline constexpr auto SMALL_QUOTIENT = [] {
    std::array<std::array<std::uint8_t, SMALL_DIVIDENDS>, SMALL_DIVISORS> q{};
    for (int b = 1; b < SMALL_DIVISORS; ++b)
        for (int a = 0; a < SMALL_DIVIDENDS; ++a)
            q[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a / b);
    return q;
}();

// a div b for a >= 0 and b >= 1, by the table where it reaches.
inline std::int32_t quotient(std::int32_t a, std::int32_t b)
{
    if (a < SMALL_DIVIDENDS && b < SMALL_DIVISORS)
        return SMALL_QUOTIENT[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)];
    return a / b;
}
