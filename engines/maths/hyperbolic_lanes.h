#pragma once

#include "engines/maths/hyperbolic.h"
#include "engines/vector_paths.h"

// tanh in single precision over four floats at a time, for the loops that shape
// several points per frame. Each lane takes the same operations in the same order
// as the scalar tanh (float) of hyperbolic.h, so each gives that routine's float
// to the bit (within 2.5 ulp of the C library's, as it states), and a build with
// the vector forms compiled out renders the same.
namespace vesksuite::maths
{

#if VESK_VECTOR_SSE2
inline __m128 tanh (__m128 x) noexcept
{
    const auto floats = [] (float v) { return _mm_set1_ps (v); };
    const auto signBit = _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (0x80000000u)));

    // u = min (2 |x|, 40), NaN kept: minps returns its second operand where
    // either is NaN, as std::min (u, 40) returns u.
    const auto u = _mm_min_ps (floats (40.0f), _mm_mul_ps (floats (2.0f), _mm_andnot_ps (signBit, x)));

    // u = k ln2 + r (detail::reduceByLn2).
    const auto shift = floats (bits::roundingShiftFloat);
    const auto shifted = _mm_add_ps (_mm_mul_ps (u, floats (detail::log2eFloat)), shift);
    const auto k = _mm_sub_epi32 (_mm_castps_si128 (shifted), _mm_castps_si128 (shift));
    const auto whole = _mm_sub_ps (shifted, shift);
    const auto r = _mm_sub_ps (_mm_sub_ps (u, _mm_mul_ps (whole, floats (detail::ln2HiFloat))),
                               _mm_mul_ps (whole, floats (detail::ln2LoFloat)));

    // e^r - 1 (detail::expm1Series), then e^u - 1 = 2^k (e^r - 1) + (2^k - 1).
    auto series = _mm_add_ps (floats (1.0f / 720), _mm_mul_ps (r, floats (1.0f / 5040)));
    series = _mm_add_ps (floats (1.0f / 120), _mm_mul_ps (r, series));
    series = _mm_add_ps (floats (1.0f / 24), _mm_mul_ps (r, series));
    series = _mm_add_ps (floats (1.0f / 6), _mm_mul_ps (r, series));
    series = _mm_add_ps (floats (1.0f / 2), _mm_mul_ps (r, series));
    const auto expm1r = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, r), series));
    const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (127)), 23));
    const auto e = _mm_add_ps (_mm_mul_ps (scale, expm1r), _mm_sub_ps (scale, floats (1.0f)));

    const auto magnitude = _mm_div_ps (e, _mm_add_ps (e, floats (2.0f)));
    return _mm_or_ps (_mm_andnot_ps (signBit, magnitude), _mm_and_ps (signBit, x));
}
#endif

// out[i] = tanh (in[i]) for i from 0 to 3; `out` may be `in`.
inline void tanh4 (const float* in, float* out) noexcept
{
#if VESK_VECTOR_SSE2
    _mm_storeu_ps (out, tanh (_mm_loadu_ps (in)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = tanh (in[i]);
#endif
}

} // namespace vesksuite::maths
