#pragma once

#include <cmath>

namespace vesksuite
{

// The input sample an engine takes in. Non-finite samples are silence. A finite
// one beyond 100 dB over full scale is no signal anyone means to process, and a
// single such sample (a float file or a host buffer full of garbage) overflows
// curves, quantisers and detectors into infinities that then stay in their state:
// it is held to that bound. Everything within it passes untouched.
constexpr float inputBound = 1.0e5f;

inline float boundedInput (float x) noexcept
{
    if (std::abs (x) <= inputBound)
        return x;
    return std::isfinite (x) ? std::copysign (inputBound, x) : 0.0f;
}

} // namespace vesksuite
