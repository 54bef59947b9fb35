#pragma once

#include "engines/maths/float_bits.h"

#include <cmath>
#include <limits>

// Sines, cosines, tangents and their inverses for the engines, in single and
// double precision. Oscillators keep their phase in cycles, so the per-sample
// forms take cycles and reduce them exactly; the radian forms serve coefficients
// and the few curves written in radians. Each states its largest error against
// the C library as measured over a dense grid and the edges (tests/engines/maths).
namespace vesksuite::maths
{

namespace detail
{
constexpr double twoPi = 6.283185307179586;
constexpr double twoPiTail = 2.4492935982947064e-16;
constexpr double halfPi = 1.5707963267948966;
constexpr double halfPiTail = 6.123233995736766e-17;
constexpr double twoOverPi = 0.6366197723675814;
// pi / 2 in three parts of 33 bits: k times the first two is exact for |k| < 2^20.
constexpr double halfPi1 = 1.5707963267341256;
constexpr double halfPi2 = 6.077100506303966e-11;
constexpr double halfPi3 = 2.0222662487959506e-21;

// sin x and cos x for |x| <= pi / 4, their Taylor series to x^17 and x^16 (the
// next terms are below 2^-60), and to x^11 and x^10 in single precision.
// The sine's sign is copied from x, so that sin -0 is -0.
inline double sinSeries (double x) noexcept
{
    const double z = x * x;
    return bits::copySign (x + x * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800
           + z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)))))))), x);
}

inline double cosSeries (double x) noexcept
{
    const double z = x * x;
    return 1.0 - 0.5 * z + z * z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800
           + z * (1.0 / 479001600 + z * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0)))))));
}

inline float sinSeries (float x) noexcept
{
    const float z = x * x;
    return bits::copySign (x + x * z * (-1.0f / 6 + z * (1.0f / 120 + z * (-1.0f / 5040 + z * (1.0f / 362880 + z * (-1.0f / 39916800))))), x);
}

inline float cosSeries (float x) noexcept
{
    const float z = x * x;
    return 1.0f - 0.5f * z + z * z * (1.0f / 24 + z * (-1.0f / 720 + z * (1.0f / 40320 + z * (-1.0f / 3628800))));
}

template <typename Real>
struct Quadrant
{
    Real x;             // the angle left over, |x| <= pi / 4 (radians)
    std::uint32_t q;    // how many quarter turns were taken off, modulo 4
};

// A phase in cycles as quarter turns plus an angle. Subtracting whole cycles and
// quarter cycles is exact, so the sine of a phase never loses accuracy however
// many cycles the phase has run through.
inline Quadrant<double> quadrantOfCycles (double phase) noexcept
{
    const double turns = std::fabs (phase) < 2251799813685248.0 ? phase - bits::nearest (phase) : 0.0 * phase;
    const double shifted = 4.0 * turns + bits::roundingShift;
    const double quarters = shifted - bits::roundingShift;
    const double f = turns - 0.25 * quarters;
    return { f * twoPi + f * twoPiTail, static_cast<std::uint32_t> (bits::of (shifted)) & 3u };
}

inline Quadrant<float> quadrantOfCycles (float phase) noexcept
{
    const float turns = std::fabs (phase) < 4194304.0f ? phase - bits::nearest (phase) : 0.0f * phase;
    const float shifted = 4.0f * turns + bits::roundingShiftFloat;
    const float quarters = shifted - bits::roundingShiftFloat;
    return { (turns - 0.25f * quarters) * 6.28318548f, bits::of (shifted) & 3u };
}

// An angle in radians as quarter turns plus a remainder, pi / 2 taken off in three
// parts: exact to the last bit for |x| up to 2^19 pi; beyond that the remainder
// keeps only the bits the argument has (such angles mean nothing to an engine).
inline Quadrant<double> quadrantOfRadians (double x) noexcept
{
    const double clamped = std::fabs (x) < 1.0e15 ? x : 0.0 * x;
    const double shifted = clamped * twoOverPi + bits::roundingShift;
    const double k = shifted - bits::roundingShift;
    return { ((clamped - k * halfPi1) - k * halfPi2) - k * halfPi3, static_cast<std::uint32_t> (bits::of (shifted)) & 3u };
}

template <typename Real>
inline Real sinOfQuadrant (const Quadrant<Real>& a) noexcept
{
    const Real s = sinSeries (a.x), c = cosSeries (a.x);
    return a.q == 0 ? s : a.q == 1 ? c : a.q == 2 ? -s : -c;
}

template <typename Real>
inline Real cosOfQuadrant (const Quadrant<Real>& a) noexcept
{
    const Real s = sinSeries (a.x), c = cosSeries (a.x);
    return a.q == 0 ? c : a.q == 1 ? -s : a.q == 2 ? -c : s;
}

// atan(i / 8) for i = 0 to 8, each in two parts.
constexpr double atanEighths[9][2] = {
    { 0.0, 0.0 },
    { 0.12435499454676144, -3.1253241424539383e-18 },
    { 0.24497866312686414, 1.0698755618734451e-17 },
    { 0.35877067027057225, -2.4623815582638635e-17 },
    { 0.4636476090008061, 2.2698777452961687e-17 },
    { 0.5585993153435624, -5.4556305485916264e-18 },
    { 0.6435011087932844, 1.5834785051444286e-17 },
    { 0.7188299996216245, -2.1478388444456983e-17 },
    { 0.7853981633974483, 3.061616997868383e-17 },
};

// atan x from its nearest eighth: atan x = atan c + atan ((x - c) / (1 + x c)),
// whose second angle is below 1/16 and needs only a short odd series; `terms`
// of it after the first (6 for doubles, 3 where the result is a float).
template <int terms>
inline double atanByEighths (double x) noexcept
{
    const double a = std::fabs (x);
    const bool inverted = a > 1.0;
    const double t = inverted ? 1.0 / a : a;
    const double shifted = 8.0 * t + bits::roundingShift;
    const auto i = static_cast<std::uint32_t> (bits::of (shifted)) & 15u;
    const double c = shifted - bits::roundingShift;
    const double u = (t - 0.125 * c) / (1.0 + 0.125 * t * c);
    const double z = u * u;
    double series;
    if constexpr (terms == 6)
        series = z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13))))));
    else
        series = z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7)));
    const auto& base = atanEighths[i > 8u ? 0u : i];
    const double y = base[0] + (base[1] + (u + u * series));
    return bits::copySign (inverted ? (halfPi - y) + halfPiTail : y, x);
}
} // namespace detail

// sin (2 pi phase) and cos (2 pi phase) for a phase in cycles, any number of
// cycles from 0 (phases past 2^51 cycles are whole). Double and float: within
// 2 ulp of the sine of the phase as given.
inline double sinCycles (double phase) noexcept { return detail::sinOfQuadrant (detail::quadrantOfCycles (phase)); }
inline double cosCycles (double phase) noexcept { return detail::cosOfQuadrant (detail::quadrantOfCycles (phase)); }
inline float sinCycles (float phase) noexcept { return detail::sinOfQuadrant (detail::quadrantOfCycles (phase)); }
inline float cosCycles (float phase) noexcept { return detail::cosOfQuadrant (detail::quadrantOfCycles (phase)); }

// sin x, cos x and tan x in radians. Double: within 2 ulp (tan within 3.5) for
// |x| up to 2^19 pi. Float: reduced in double, within 2 ulp (tan within 1).
// Infinities and NaN give NaN.
inline double sin (double x) noexcept { return detail::sinOfQuadrant (detail::quadrantOfRadians (x)); }
inline double cos (double x) noexcept { return detail::cosOfQuadrant (detail::quadrantOfRadians (x)); }

// sin x and cos x of one angle together, from one reduction and one pair of
// series: the same bits as sin and cos above. Filter designs need both.
struct SineAndCosine
{
    double sin;
    double cos;
};

inline SineAndCosine sinCos (double x) noexcept
{
    const auto a = detail::quadrantOfRadians (x);
    const double s = detail::sinSeries (a.x), c = detail::cosSeries (a.x);
    switch (a.q)
    {
        case 0: return { s, c };
        case 1: return { c, -s };
        case 2: return { -s, -c };
        default: return { -c, s };
    }
}

inline float sin (float x) noexcept
{
    const auto a = detail::quadrantOfRadians (static_cast<double> (x));
    return detail::sinOfQuadrant (detail::Quadrant<float> { static_cast<float> (a.x), a.q });
}

inline float cos (float x) noexcept
{
    const auto a = detail::quadrantOfRadians (static_cast<double> (x));
    return detail::cosOfQuadrant (detail::Quadrant<float> { static_cast<float> (a.x), a.q });
}

// sinNearest without its guard, for |x| below 2^20 only (where whole half turns
// come off exactly): no branch, so loops over it can run lanes side by side.
// Within 0.51 ulp there; beyond 2^20 its result means nothing.
inline float sinNearestSmall (float x) noexcept
{
    constexpr double inversePi = 0.3183098861837907;
    constexpr double piHigh = 3.1415926534682512; // 32 bits: k times it is exact
    constexpr double piLow = 1.2154201013012384e-10;
    const double d = x;
    const double shifted = d * inversePi + bits::roundingShift;
    const double k = shifted - bits::roundingShift;
    const double r = (d - k * piHigh) - k * piLow;
    const double z = r * r, z2 = z * z, z4 = z2 * z2;
    const double low = (-1.0 / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040 + z * (1.0 / 362880));
    const double high = (-1.0 / 39916800 + z * (1.0 / 6227020800.0)) + z2 * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0));
    const double s = r * (1.0 + z * (low + z4 * high)); // keeps the sign of -0
    const std::uint64_t oddTurn = (bits::of (shifted) & 1u) << 63;
    return static_cast<float> (bits::toDouble (bits::of (s) ^ oddTurn));
}

// sin x of a float x, evaluated in double and rounded once: within 0.51 ulp, so
// the float nearest the true sine but for about one argument in a million, where
// sin (float) above may be a few units off. A chain of sines that feeds itself
// (phase modulation with feedback) stays with the true sines this way. Whole half
// turns come off with pi in two parts, exactly for |x| < 2^20, and each odd one
// flips the sign; over the half turn left, [-pi/2, pi/2], the odd Taylor series
// to x^17 keeps within 2^-44 of the sine. Beyond 2^20, and for infinities and
// NaN, it gives sin (float).
inline float sinNearest (float x) noexcept
{
    if (! (std::fabs (x) < 1048576.0f))
        return sin (x);
    return sinNearestSmall (x);
}

inline double tan (double x) noexcept
{
    const auto a = detail::quadrantOfRadians (x);
    const double s = detail::sinSeries (a.x), c = detail::cosSeries (a.x);
    return (a.q & 1u) != 0 ? -c / s : s / c;
}

inline float tan (float x) noexcept { return static_cast<float> (tan (static_cast<double> (x))); }

// atan x. Double: within 1.5 ulp. Float: evaluated in double, within 1 ulp.
// +-inf give +-pi/2, NaN gives NaN.
inline double atan (double x) noexcept { return detail::atanByEighths<6> (x); }
inline float atan (float x) noexcept { return static_cast<float> (detail::atanByEighths<3> (static_cast<double> (x))); }

// asin x and acos x through atan. Double: within 2.5 and 3.5 ulp, the most near
// +-1. Float: within 1 ulp.
// Outside [-1, 1], and for NaN, NaN.
inline double asin (double x) noexcept { return atan (x / std::sqrt ((1.0 - x) * (1.0 + x))); }
inline double acos (double x) noexcept { return 2.0 * atan (std::sqrt ((1.0 - x) / (1.0 + x))); }
inline float asin (float x) noexcept { return static_cast<float> (asin (static_cast<double> (x))); }
inline float acos (float x) noexcept { return static_cast<float> (acos (static_cast<double> (x))); }

namespace detail
{
// (asin (sqrt z) - sqrt z) / (z sqrt z) for z in [0, 1/4], a fit within 4.2e-9.
inline float asinTail (float z) noexcept
{
    return 0.166666663374f + z * (0.075000945435f + z * (0.0445994015285f + z * (0.0311006627355f
           + z * (0.0171492383577f + z * 0.0336908472028f))));
}
} // namespace detail

// asin x in single precision without a branch on x or a division: within 2 ulp
// (the C library's own is within 1). Below 1/2 its odd series in x; above,
// asin x = pi/2 - 2 asin (sqrt ((1 - x) / 2)), whose 1 - x is exact, so it stays
// accurate up to 1. Outside [-1, 1], and for NaN, NaN.
inline float asinFast (float x) noexcept
{
    const float a = std::fabs (x);
    const bool folded = a > 0.5f;
    const float z = folded ? 0.5f * (1.0f - a) : a * a;
    const float r = folded ? std::sqrt (z) : a;
    const float p = r + r * z * detail::asinTail (z);
    const float y = folded ? (1.57079637f - 2.0f * p) + -4.37113883e-8f : p;
    return bits::copySign (y, x);
}


} // namespace vesksuite::maths
