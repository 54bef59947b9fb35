#pragma once

#include "engines/maths/exponential.h"
#include "engines/vector_paths.h"

// e^x in single precision over four floats at a time, for the loops that shape
// several points per frame. Each lane takes the same operations in the same order
// as the scalar exp (float) of exponential.h, so each gives that routine's float
// to the bit (within its stated error of the C library's), and a build with the
// vector forms compiled out renders the same.
namespace vesksuite::maths
{

#if VESK_VECTOR_SSE2
inline __m128 exp (__m128 x) noexcept
{
    const auto floats = [] (float v) { return _mm_set1_ps (v); };

    // min (max (x, -104), 89), NaN kept: maxps and minps return their second
    // operand where either is NaN, as std::max (x, -104) and std::min (x, 89) return x.
    const auto clamped = _mm_min_ps (floats (89.0f), _mm_max_ps (floats (-104.0f), x));

    // x = k ln2 + r (detail::reduceByLn2).
    const auto shift = floats (bits::roundingShiftFloat);
    const auto shifted = _mm_add_ps (_mm_mul_ps (clamped, floats (detail::log2eFloat)), shift);
    const auto k = _mm_sub_epi32 (_mm_castps_si128 (shifted), _mm_castps_si128 (shift));
    const auto whole = _mm_sub_ps (shifted, shift);
    const auto r = _mm_sub_ps (_mm_sub_ps (clamped, _mm_mul_ps (whole, floats (detail::ln2HiFloat))),
                               _mm_mul_ps (whole, floats (detail::ln2LoFloat)));

    // e^r - 1 (detail::expm1Series).
    auto series = _mm_add_ps (floats (1.0f / 720), _mm_mul_ps (r, floats (1.0f / 5040)));
    series = _mm_add_ps (floats (1.0f / 120), _mm_mul_ps (r, series));
    series = _mm_add_ps (floats (1.0f / 24), _mm_mul_ps (r, series));
    series = _mm_add_ps (floats (1.0f / 6), _mm_mul_ps (r, series));
    series = _mm_add_ps (floats (1.0f / 2), _mm_mul_ps (r, series));
    const auto expm1r = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, r), series));

    // (1 + (e^r - 1)) 2^half 2^(k - half), half = k / 2 rounded toward zero
    // (bits::scaleByPowerOfTwo).
    const auto half = _mm_srai_epi32 (_mm_add_epi32 (k, _mm_srli_epi32 (k, 31)), 1);
    const auto powerOf = [] (__m128i e) { return _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (e, _mm_set1_epi32 (127)), 23)); };
    return _mm_mul_ps (_mm_mul_ps (_mm_add_ps (floats (1.0f), expm1r), powerOf (half)), powerOf (_mm_sub_epi32 (k, half)));
}
#endif

// out[i] = exp (in[i]) for i from 0 to 3; `out` may be `in`.
inline void exp4 (const float* in, float* out) noexcept
{
#if VESK_VECTOR_SSE2
    _mm_storeu_ps (out, exp (_mm_loadu_ps (in)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = exp (in[i]);
#endif
}

} // namespace vesksuite::maths
