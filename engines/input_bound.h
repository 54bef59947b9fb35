#pragma once

#include <cmath>

namespace vesksuite
{

// The input sample an engine takes in. Non-finite samples are silence. A finite
// one near the float limit (a float file or a host buffer full of garbage) would
// overflow squares, quantisers and curves into infinities that then stay in the
// engine's state, silencing the product until the next prepare: it is held to a
// bound whose square, times any gain an engine applies, is still a float. Every
// signal below it, 300 dB over full scale, passes untouched.
constexpr float inputBound = 1.0e15f;

inline float boundedInput (float x) noexcept
{
    if (std::abs (x) <= inputBound)
        return x;
    return std::isfinite (x) ? std::copysign (inputBound, x) : 0.0f;
}

} // namespace vesksuite
