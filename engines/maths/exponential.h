#pragma once

#include "engines/maths/float_bits.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Exponentials and logarithms for the engines, in single and double precision,
// with the same names as the standard library's. They are written out here, in
// operations that round the same on every compiler and processor, so that a
// product renders the same bits on every platform and no audio path waits on a
// C library call. Each states its largest error against the C library as
// measured over a dense grid and the edges (tests/engines/maths); ulp counts are
// of the type returned.
namespace vesksuite::maths
{

namespace detail
{
// ln 2 in two parts: k times the first is exact for every k an exponent can take.
constexpr double ln2Hi = 6.93147180369123816490e-01;
constexpr double ln2Lo = 1.90821492927058770002e-10;
constexpr double ln2 = 0.6931471805599453;
constexpr double ln2Tail = 2.3190468138462996e-17;
constexpr double log2e = 1.4426950408889634;
constexpr float ln2HiFloat = 0.693145751953125f;
constexpr float ln2LoFloat = 1.428606765330187e-06f;
constexpr float log2eFloat = 1.44269504088896341f;

// e^r - 1 for |r| <= ln2 / 2, its Taylor series to r^13 (the next term is below
// 2^-56 of the sum) and to r^7 in single precision.
inline double expm1Series (double r) noexcept
{
    return r + r * r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120 + r * (1.0 / 720 + r * (1.0 / 5040
           + r * (1.0 / 40320 + r * (1.0 / 362880 + r * (1.0 / 3628800 + r * (1.0 / 39916800
           + r * (1.0 / 479001600 + r * (1.0 / 6227020800.0))))))))))));
}

inline float expm1Series (float r) noexcept
{
    return r + r * r * (1.0f / 2 + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720 + r * (1.0f / 5040))))));
}

// x = k ln2 + r with k whole and |r| <= ln2 / 2; x must lie within +-2^50.
struct Reduced
{
    double r;
    int k;
};

inline Reduced reduceByLn2 (double x) noexcept
{
    const double shifted = x * log2e + bits::roundingShift;
    const auto k = static_cast<int> (static_cast<std::int64_t> (bits::of (shifted) - bits::of (bits::roundingShift)));
    const double whole = shifted - bits::roundingShift;
    return { (x - whole * ln2Hi) - whole * ln2Lo, k };
}

struct ReducedFloat
{
    float r;
    std::int32_t k;
};

inline ReducedFloat reduceByLn2 (float x) noexcept
{
    const float shifted = x * log2eFloat + bits::roundingShiftFloat;
    const auto k = static_cast<std::int32_t> (bits::of (shifted) - bits::of (bits::roundingShiftFloat));
    const float whole = shifted - bits::roundingShiftFloat;
    return { (x - whole * ln2HiFloat) - whole * ln2LoFloat, k };
}

// ln m for m in [sqrt(1/2), sqrt(2)] as 2 atanh(s), s = f / (2 + f) with f =
// m - 1 exact, whose odd series in s converges fast there (s^2 <= 0.0295). The
// sum is arranged as f - (f^2/2 - s (f^2/2 + R)) so that its largest term, f, is
// never rounded. Single precision evaluates it in double, which rounds the
// result once.
inline double logNearOne (double m) noexcept
{
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double r = z * (2.0 / 3 + z * (2.0 / 5 + z * (2.0 / 7 + z * (2.0 / 9 + z * (2.0 / 11 + z * (2.0 / 13
                     + z * (2.0 / 15 + z * (2.0 / 17 + z * (2.0 / 19 + z * (2.0 / 21))))))))));
    const double halfSquare = 0.5 * f * f;
    return f - (halfSquare - s * (halfSquare + r));
}

inline double logNearOneForFloat (double m) noexcept
{
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double r = z * (2.0 / 3 + z * (2.0 / 5 + z * (2.0 / 7 + z * (2.0 / 9))));
    const double halfSquare = 0.5 * f * f;
    return f - (halfSquare - s * (halfSquare + r));
}

// A positive finite x as m 2^e with m in [sqrt(1/2), sqrt(2)).
struct Split
{
    double m;
    int e;
};

inline Split splitExponent (double x) noexcept
{
    int e = 0;
    if (x < std::numeric_limits<double>::min())
    {
        x *= 18014398509481984.0;  // 2^54 lifts a subnormal into the normal range
        e = -54;
    }
    const auto b = bits::of (x);
    e += static_cast<int> (b >> 52) - 1023;
    double m = bits::toDouble ((b & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    if (m > 1.4142135623730951)
    {
        m *= 0.5;
        ++e;
    }
    return { m, e };
}

struct SplitFloat
{
    double m;
    double e;
};

inline SplitFloat splitExponent (float x) noexcept
{
    const bool subnormal = x < std::numeric_limits<float>::min();
    const float lifted = subnormal ? x * 16777216.0f : x;  // 2^24
    const auto b = bits::of (lifted);
    auto e = static_cast<std::int32_t> (b >> 23) - (subnormal ? 127 + 24 : 127);
    float m = bits::toFloat ((b & 0x007fffffu) | 0x3f800000u);
    if (m > 1.41421354f)
    {
        m *= 0.5f;
        ++e;
    }
    return { static_cast<double> (m), static_cast<double> (e) };
}

// What a logarithm gives where its argument is not a positive finite number.
template <typename Real>
inline Real logOfEdge (Real x) noexcept
{
    if (x == Real (0))
        return -std::numeric_limits<Real>::infinity();
    return x > Real (0) ? x : std::numeric_limits<Real>::quiet_NaN();
}

template <typename Real>
inline bool isPositiveFinite (Real x) noexcept
{
    return x > Real (0) && x <= std::numeric_limits<Real>::max();
}
} // namespace detail

// e^x. Double and float: within 1 ulp. Overflow gives +inf, underflow
// 0 or a subnormal, NaN stays NaN.
inline double exp (double x) noexcept
{
    const double clamped = std::min (std::max (x, -746.0), 710.0);
    const auto [r, k] = detail::reduceByLn2 (clamped);
    return bits::scaleByPowerOfTwo (1.0 + detail::expm1Series (r), k);
}

inline float exp (float x) noexcept
{
    const float clamped = std::min (std::max (x, -104.0f), 89.0f);
    const auto [r, k] = detail::reduceByLn2 (clamped);
    return bits::scaleByPowerOfTwo (1.0f + detail::expm1Series (r), k);
}

// e^x - 1, accurate near 0 where exp(x) - 1 would cancel. Double and float:
// within 2 ulp.
inline double expm1 (double x) noexcept
{
    if (! (x < 700.0))
        return x > 709.782712893384 ? std::numeric_limits<double>::infinity() : (x != x ? x : exp (x));
    const auto [r, k] = detail::reduceByLn2 (std::max (x, -40.0));
    const double scale = bits::powerOfTwo (k);
    return bits::copySign (scale * detail::expm1Series (r) + (scale - 1.0), x);
}

inline float expm1 (float x) noexcept
{
    const float clamped = std::min (std::max (x, -20.0f), 89.0f);
    const auto [r, k] = detail::reduceByLn2 (clamped);
    const float p = detail::expm1Series (r);
    const float scale = bits::powerOfTwoFloat (std::min (k, 24));
    // Past 2^24 the 1 taken off no longer shows, and 2^k itself may not fit.
    const float y = k < 24 ? scale * p + (scale - 1.0f) : bits::scaleByPowerOfTwo (1.0f + p, k);
    return bits::copySign (y, x);
}

// 2^x. Double: within 1 ulp. Float: within 1.5 ulp. Whole x give exact powers.
inline double exp2 (double x) noexcept
{
    const double clamped = std::min (std::max (x, -1080.0), 1030.0);
    const double shifted = clamped + bits::roundingShift;
    const auto k = static_cast<int> (static_cast<std::int64_t> (bits::of (shifted) - bits::of (bits::roundingShift)));
    const double f = clamped - (shifted - bits::roundingShift);
    const double r = f * detail::ln2 + f * detail::ln2Tail;
    return bits::scaleByPowerOfTwo (1.0 + detail::expm1Series (r), k);
}

inline float exp2 (float x) noexcept
{
    const float clamped = std::min (std::max (x, -151.0f), 129.0f);
    const float shifted = clamped + bits::roundingShiftFloat;
    const auto k = static_cast<std::int32_t> (bits::of (shifted) - bits::of (bits::roundingShiftFloat));
    const float r = (clamped - (shifted - bits::roundingShiftFloat)) * static_cast<float> (detail::ln2);
    return bits::scaleByPowerOfTwo (1.0f + detail::expm1Series (r), k);
}

// ln x. Double: within 1.5 ulp. Float: within 1 ulp. 0 gives -inf, negative
// numbers and NaN give NaN, +inf gives +inf.
inline double log (double x) noexcept
{
    if (! detail::isPositiveFinite (x))
        return detail::logOfEdge (x);
    const auto [m, e] = detail::splitExponent (x);
    return e * detail::ln2Hi + (detail::logNearOne (m) + e * detail::ln2Lo);
}

inline float log (float x) noexcept
{
    const auto [m, e] = detail::splitExponent (x);
    const auto y = static_cast<float> (e * detail::ln2 + detail::logNearOneForFloat (m));
    return detail::isPositiveFinite (x) ? y : detail::logOfEdge (x);
}

// log2 x: exact at powers of two. Double: within 2 ulp. Float: within 1 ulp.
inline double log2 (double x) noexcept
{
    if (! detail::isPositiveFinite (x))
        return detail::logOfEdge (x);
    const auto [m, e] = detail::splitExponent (x);
    return e + detail::logNearOne (m) * detail::log2e;
}

inline float log2 (float x) noexcept
{
    const auto [m, e] = detail::splitExponent (x);
    const auto y = static_cast<float> (e + detail::logNearOneForFloat (m) * detail::log2e);
    return detail::isPositiveFinite (x) ? y : detail::logOfEdge (x);
}

// log10 x. Double: within 2 ulp. Float: within 1 ulp.
inline double log10 (double x) noexcept
{
    if (! detail::isPositiveFinite (x))
        return detail::logOfEdge (x);
    const auto [m, e] = detail::splitExponent (x);
    return e * 0.3010299955494702 + (e * 1.1451100898021838e-10 + detail::logNearOne (m) * 0.4342944819032518);
}

inline float log10 (float x) noexcept
{
    const auto [m, e] = detail::splitExponent (x);
    const auto y = static_cast<float> (e * 0.3010299956639812 + detail::logNearOneForFloat (m) * 0.4342944819032518);
    return detail::isPositiveFinite (x) ? y : detail::logOfEdge (x);
}

// x^y as 2^(y log2 x). Double: within 2 + 1.5 |y log2 x| ulp, the error of the
// logarithm carried into the exponent (powers of 2 are exact, so frequency
// ratios 2^(semitones / 12) are as good as exp2). Float: evaluated in
// double, within 1 ulp. Zero, negative and non-finite arguments follow the C
// library's rules.
inline double pow (double x, double y) noexcept
{
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (x != x || y != y)
        return x + y;
    const bool huge = std::fabs (y) >= 4503599627370496.0;  // 2^52: every such double is whole
    const bool wholeY = huge || bits::nearest (y) == y;
    const bool oddY = wholeY && std::fabs (y) < 9007199254740992.0 && (huge ? bits::of (y) & 1u : bits::nearest (0.5 * y) != 0.5 * y);
    if (x < 0.0 || (x == 0.0 && bits::of (x) != 0))
    {
        if (! wholeY)
            return std::numeric_limits<double>::quiet_NaN();
        const double magnitude = pow (-x, y);
        return oddY ? -magnitude : magnitude;
    }
    if (x == 0.0)
        return y > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    if (x > std::numeric_limits<double>::max())
        return y > 0.0 ? x : 0.0;
    return exp2 (y * log2 (x));
}

inline float pow (float x, float y) noexcept
{
    return static_cast<float> (pow (static_cast<double> (x), static_cast<double> (y)));
}

} // namespace vesksuite::maths
