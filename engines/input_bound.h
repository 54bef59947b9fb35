#pragma once

#include "engines/vector_paths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesksuite
{

// The input sample an engine takes in. Non-finite samples are silence. A finite
// one near the float limit (a float file or a host buffer full of garbage) would
// overflow squares, quantisers and curves into infinities that then stay in the
// engine's state, silencing the product until the next prepare: it is held to a
// bound whose square, times any gain an engine applies, is still a float. Every
// signal below it, 300 dB over full scale, passes untouched.
constexpr float inputBound = 1.0e15f;

// Comparisons and selections of floats only, so the test stays among the vector
// registers (std::isfinite goes through the integer ones and back, which holds up
// every frame's work). A NaN passes the bounds and then fails the last test.
inline float boundedInput (float x) noexcept
{
    const float held = std::min (std::max (x, -inputBound), inputBound);
    return std::fabs (x) <= std::numeric_limits<float>::max() ? held : 0.0f;
}

#if VESK_VECTOR_SSE2
// The same for four samples, each lane as the scalar form: maxps and minps hand back
// their second operand where the first is NaN, so the bound goes first.
inline __m128 boundedInput (__m128 x) noexcept
{
    const auto magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    const auto finite = _mm_cmple_ps (magnitude, _mm_set1_ps (std::numeric_limits<float>::max()));
    const auto held = _mm_min_ps (_mm_set1_ps (inputBound), _mm_max_ps (_mm_set1_ps (-inputBound), x));
    return _mm_and_ps (finite, held);
}
#endif

} // namespace vesksuite
