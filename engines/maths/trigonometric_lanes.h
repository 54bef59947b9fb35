#pragma once

#include "engines/maths/trigonometric.h"
#include "engines/vector_paths.h"

// The branch-free arcsine over four floats at a time, for loops that shape
// several points per frame. Each lane takes the same operations in the same order
// as the scalar asinFast of trigonometric.h, so each gives that routine's bits,
// and a build with the vector forms compiled out renders the same.
namespace vesksuite::maths
{

#if VESK_VECTOR_SSE2
inline __m128 asinFast (__m128 x) noexcept
{
    const auto floats = [] (float v) { return _mm_set1_ps (v); };
    const auto signBit = _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (0x80000000u)));
    const auto a = _mm_andnot_ps (signBit, x);
    const auto folded = _mm_cmpgt_ps (a, floats (0.5f));
    const auto z = _mm_or_ps (_mm_and_ps (folded, _mm_mul_ps (floats (0.5f), _mm_sub_ps (floats (1.0f), a))),
                              _mm_andnot_ps (folded, _mm_mul_ps (a, a)));
    const auto r = _mm_or_ps (_mm_and_ps (folded, _mm_sqrt_ps (z)), _mm_andnot_ps (folded, a));
    const auto step = [&] (float c, __m128 acc) { return _mm_add_ps (floats (c), _mm_mul_ps (z, acc)); };
    auto tail = step (0.0171492383577f, floats (0.0336908472028f));
    tail = step (0.0311006627355f, tail);
    tail = step (0.0445994015285f, tail);
    tail = step (0.075000945435f, tail);
    tail = step (0.166666663374f, tail);
    const auto p = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, z), tail));
    const auto unfolded = _mm_add_ps (_mm_sub_ps (floats (1.57079637f), _mm_mul_ps (floats (2.0f), p)), floats (-4.37113883e-8f));
    const auto y = _mm_or_ps (_mm_and_ps (folded, unfolded), _mm_andnot_ps (folded, p));
    return _mm_or_ps (_mm_andnot_ps (signBit, y), _mm_and_ps (signBit, x));
}
#endif

// out[i] = asinFast (in[i]) for i from 0 to 3; `out` may be `in`.
inline void asinFast4 (const float* in, float* out) noexcept
{
#if VESK_VECTOR_SSE2
    _mm_storeu_ps (out, asinFast (_mm_loadu_ps (in)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = asinFast (in[i]);
#endif
}

} // namespace vesksuite::maths
