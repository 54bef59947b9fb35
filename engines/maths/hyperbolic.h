#pragma once

#include "engines/maths/exponential.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// tanh, the engines' saturation curve, in single and double precision.
namespace vesksuite::maths
{

// tanh x = e / (e + 2) with e = expm1 (2 |x|), which keeps full accuracy near 0.
// Float: within 2.5 ulp, with no branch, so loops over it vectorise; past |x| = 20
// it is 1. Double: within 2.5 ulp; past |x| = 22 it is 1. The sign of x is kept
// (so tanh -0 = -0); NaN stays NaN.
inline float tanh (float x) noexcept
{
    const float u = std::min (2.0f * std::fabs (x), 40.0f);
    const auto [r, k] = detail::reduceByLn2 (u);
    const float scale = bits::powerOfTwoFloat (k);
    const float e = scale * detail::expm1Series (r) + (scale - 1.0f);
    return bits::copySign (e / (e + 2.0f), x);
}

inline double tanh (double x) noexcept
{
    const double a = std::fabs (x);
    if (! (a < 22.0))
        return a != a ? x : bits::copySign (1.0, x);
    const auto [r, k] = detail::reduceByLn2 (2.0 * a);
    const double scale = bits::powerOfTwo (k);
    const double e = scale * detail::expm1Series (r) + (scale - 1.0);
    return bits::copySign (e / (e + 2.0), x);
}

} // namespace vesksuite::maths

#include "engines/vector_paths.h"

namespace vesksuite::maths
{

namespace detail
{
// e^r - 1 for |r| <= ln2 / 2 to r^9 (the next term is below 7e-12 of the sum),
// grouped so that its four levels of products run side by side.
inline double shortExpm1Series (double r) noexcept
{
    const double r2 = r * r;
    const double low = (1.0 / 2 + r * (1.0 / 6)) + r2 * (1.0 / 24 + r * (1.0 / 120));
    const double high = (1.0 / 720 + r * (1.0 / 5040)) + r2 * (1.0 / 40320 + r * (1.0 / 362880));
    return r + r2 * (low + (r2 * r2) * high);
}
} // namespace detail

namespace detail
{
// The tables of the quick forms, worked out once with the routines above (so
// the same on every platform): 2^(j/32), and for the 128 mantissa intervals
// [1 + i/128, 1 + (i+1)/128) the reciprocal of their centre c and log2 c.
struct QuickTables
{
    double powers[32];
    double reciprocals[128];
    double logarithms[128];

    QuickTables() noexcept
    {
        for (int j = 0; j < 32; ++j)
            powers[j] = exp2 (j / 32.0);
        for (int i = 0; i < 128; ++i)
        {
            // The first interval is taken from 1 itself, so that powers of two come out exact.
            const double centre = i == 0 ? 1.0 : 1.0 + (i + 0.5) / 128.0;
            reciprocals[i] = 1.0 / centre;
            logarithms[i] = -log2 (reciprocals[i]);
        }
    }
};
inline const QuickTables quickTables;
} // namespace detail

// 2^x in double from a table of 32 steps and a short series: within 3e-15
// relative (about 24 ulp) for |x| up to 1000, where it rounds to single precision
// as the nearest float bar rare cases, or feeds a filter design. Gains in
// decibels become 2^(dB log2 (10) / 20) this way.
inline double quickExp2 (double x) noexcept
{
    const double clamped = std::min (std::max (x, -1000.0), 1000.0);
    const double shifted = clamped * 32.0 + bits::roundingShift;
    const auto n = static_cast<std::int64_t> (bits::of (shifted) - bits::of (bits::roundingShift));
    const double r = (clamped - (shifted - bits::roundingShift) / 32.0) * detail::ln2;  // |r| <= ln2 / 64
    const double series = r + r * r * (1.0 / 2 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120))));
    const double scale = bits::powerOfTwo (static_cast<int> (n >> 5)) * detail::quickTables.powers[n & 31];
    return scale + scale * series;
}

// log2 x in double for a positive normal x (every positive float is one), from
// the table of mantissa intervals and a short series: within 2.5e-16 absolute
// plus 4e-14 relative, exact at powers of two. Levels in decibels come from it.
inline double quickLog2 (double x) noexcept
{
    const auto b = bits::of (x);
    const auto exponent = static_cast<int> (b >> 52) - 1023;
    const auto i = static_cast<int> ((b >> 45) & 127u);
    const double m = bits::toDouble ((b & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    const double r = m * detail::quickTables.reciprocals[i] - 1.0;  // |r| < 1/128
    const double lnOnePlusR = r - r * r * (1.0 / 2 - r * (1.0 / 3 - r * (1.0 / 4 - r * (1.0 / 5 - r * (1.0 / 6)))));
    return exponent + (detail::quickTables.logarithms[i] + lnOnePlusR * detail::log2e);
}

// quickExp2 with its series in two halves that are worked out side by side: the
// same terms, about half the chain of operations that wait on each other, for
// loops whose every sample waits on the power (a feedback detector's gain).
// Within 3e-15 relative for |x| up to 1000, like quickExp2 (not the same bits).
inline double quickExp2Parallel (double x) noexcept
{
    const double clamped = std::min (std::max (x, -1000.0), 1000.0);
    const double shifted = clamped * 32.0 + bits::roundingShift;
    const auto n = static_cast<std::int64_t> (bits::of (shifted) - bits::of (bits::roundingShift));
    const double r = (clamped - (shifted - bits::roundingShift) / 32.0) * detail::ln2;  // |r| <= ln2 / 64
    const double r2 = r * r;
    const double series = r + r2 * ((1.0 / 2 + r * (1.0 / 6)) + r2 * (1.0 / 24 + r * (1.0 / 120)));
    const double scale = bits::powerOfTwo (static_cast<int> (n >> 5)) * detail::quickTables.powers[n & 31];
    return scale + scale * series;
}

// log2 x in double of a positive normal float x (a detector's level), from the
// tables of quickLog2 and its series in two halves worked out side by side:
// within 2.5e-16 absolute plus 4e-14 relative, like quickLog2 (not the same
// bits), exact at powers of two.
inline double quickLog2Parallel (float x) noexcept
{
    const auto b = bits::of (x);
    const auto exponent = static_cast<std::int32_t> (b >> 23) - 127;
    const auto i = static_cast<int> ((b >> 16) & 127u);
    const double m = bits::toFloat ((b & 0x007fffffu) | 0x3f800000u);
    const double r = m * detail::quickTables.reciprocals[i] - 1.0;  // |r| < 1/128
    const double r2 = r * r;
    const double lnOnePlusR = r - r2 * ((1.0 / 2 - r * (1.0 / 3)) + r2 * ((1.0 / 4 - r * (1.0 / 5)) + r2 * (1.0 / 6)));
    return exponent + (detail::quickTables.logarithms[i] + lnOnePlusR * detail::log2e);
}

// tanh x in double with a shorter series and no branch, for saturating loops
// whose chains of tanh set their speed: within 2e-11 of tanh x relative
// (about 2e5 ulp), far below what a single-precision output can show. Past
// |x| = 22 it is 1; the sign of x is kept. Finite x only.
inline double quickTanh (double x) noexcept
{
    const double u = std::min (2.0 * std::fabs (x), 44.0);
    const double shifted = u * detail::log2e + bits::roundingShift;
    const double k = shifted - bits::roundingShift;
    const double r = u - k * detail::ln2;
    const double scale = bits::toDouble (((bits::of (shifted) - bits::of (bits::roundingShift)) + 1023u) << 52);
    const double e = scale * detail::shortExpm1Series (r) + (scale - 1.0);
    return bits::copySign (e / (e + 2.0), x);
}

#if VESK_VECTOR_SSE2
// quickTanh of two lanes, bit for bit what the scalar form gives for each.
inline __m128d quickTanh (__m128d x) noexcept
{
    const __m128d signBit = _mm_set1_pd (-0.0);
    const __m128d shift = _mm_set1_pd (bits::roundingShift);
    const __m128d u = _mm_min_pd (_mm_set1_pd (44.0), _mm_mul_pd (_mm_set1_pd (2.0), _mm_andnot_pd (signBit, x)));
    const __m128d shifted = _mm_add_pd (_mm_mul_pd (u, _mm_set1_pd (detail::log2e)), shift);
    const __m128d k = _mm_sub_pd (shifted, shift);
    const __m128d r = _mm_sub_pd (u, _mm_mul_pd (k, _mm_set1_pd (detail::ln2)));
    const __m128i exponent = _mm_add_epi64 (_mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (shift)),
                                            _mm_set1_epi64x (1023));
    const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (exponent, 52));

    const __m128d r2 = _mm_mul_pd (r, r);
    const auto pair = [r] (double a, double b) { return _mm_add_pd (_mm_set1_pd (a), _mm_mul_pd (r, _mm_set1_pd (b))); };
    const __m128d low = _mm_add_pd (pair (1.0 / 2, 1.0 / 6), _mm_mul_pd (r2, pair (1.0 / 24, 1.0 / 120)));
    const __m128d high = _mm_add_pd (pair (1.0 / 720, 1.0 / 5040), _mm_mul_pd (r2, pair (1.0 / 40320, 1.0 / 362880)));
    const __m128d series = _mm_add_pd (r, _mm_mul_pd (r2, _mm_add_pd (low, _mm_mul_pd (_mm_mul_pd (r2, r2), high))));

    const __m128d e = _mm_add_pd (_mm_mul_pd (scale, series), _mm_sub_pd (scale, _mm_set1_pd (1.0)));
    const __m128d magnitude = _mm_div_pd (e, _mm_add_pd (e, _mm_set1_pd (2.0)));
    return _mm_or_pd (magnitude, _mm_and_pd (signBit, x));
}
#endif

} // namespace vesksuite::maths
