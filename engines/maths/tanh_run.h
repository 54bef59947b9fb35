#pragma once

#include "engines/maths/hyperbolic.h"
#include "engines/vector_paths.h"

// tanh over a run of floats in place, for saturation stages that take a stretch
// of frames at once. It gives tanh (float)'s floats element by element, so its
// error is that routine's (within 2.5 ulp): four lanes at a time where the
// processor has SSE2, each lane taking tanh's operations in tanh's order, and
// tanh itself for the rest of the run (and for every element where the vector
// form is compiled out).
namespace vesksuite::maths
{

inline void tanhRun (float* x, int count) noexcept
{
    int i = 0;
#if VESK_VECTOR_SSE2
    const auto splat = [] (float v) { return _mm_set1_ps (v); };
    const auto magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto shift = splat (bits::roundingShiftFloat);
    for (; i + 4 <= count; i += 4)
    {
        const auto v = _mm_loadu_ps (x + i);
        // u = min (2 |x|, 40): minps hands back its second operand when either is
        // NaN, so a NaN stays NaN as in std::min (u, 40).
        const auto u = _mm_min_ps (splat (40.0f), _mm_mul_ps (splat (2.0f), _mm_and_ps (v, magnitudeBits)));

        // u = k ln2 + r (detail::reduceByLn2).
        const auto shifted = _mm_add_ps (_mm_mul_ps (u, splat (detail::log2eFloat)), shift);
        const auto k = _mm_sub_epi32 (_mm_castps_si128 (shifted), _mm_castps_si128 (shift));
        const auto whole = _mm_sub_ps (shifted, shift);
        const auto r = _mm_sub_ps (_mm_sub_ps (u, _mm_mul_ps (whole, splat (detail::ln2HiFloat))),
                                   _mm_mul_ps (whole, splat (detail::ln2LoFloat)));

        // e^r - 1 (detail::expm1Series), then e = 2^k e^r - 1.
        auto p = _mm_add_ps (splat (1.0f / 720), _mm_mul_ps (r, splat (1.0f / 5040)));
        p = _mm_add_ps (splat (1.0f / 120), _mm_mul_ps (r, p));
        p = _mm_add_ps (splat (1.0f / 24), _mm_mul_ps (r, p));
        p = _mm_add_ps (splat (1.0f / 6), _mm_mul_ps (r, p));
        p = _mm_add_ps (splat (1.0f / 2), _mm_mul_ps (r, p));
        const auto series = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, r), p));
        const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (127)), 23));
        const auto e = _mm_add_ps (_mm_mul_ps (scale, series), _mm_sub_ps (scale, splat (1.0f)));

        // e / (e + 2) with the sign of x.
        const auto magnitude = _mm_div_ps (e, _mm_add_ps (e, splat (2.0f)));
        _mm_storeu_ps (x + i, _mm_or_ps (_mm_and_ps (magnitude, magnitudeBits), _mm_andnot_ps (magnitudeBits, v)));
    }
#endif
    for (; i < count; ++i)
        x[i] = tanh (x[i]);
}

} // namespace vesksuite::maths
