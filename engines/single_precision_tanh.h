#pragma once

#include <cmath>

namespace vesksuite
{

// tanh in single precision, through expm1: -expm1(-2|x|) / (expm1(-2|x|) + 2) below
// 1, 1 - 2 / (expm1(2|x|) + 2) from 1 to 22, and 1 beyond, with the sign of x.
// The C library's own single-precision tanh on Debian takes the same route, so
// the two agree on every float, NaN and the infinities included; inline, this one
// saves the library's call around the same work, which counts where curves run
// at four times the rate.
inline float singlePrecisionTanh (float x) noexcept
{
    const auto magnitude = std::fabs (x);
    float y = 1.0f;
    if (magnitude < 1.0f)
    {
        const auto t = std::expm1 (-2.0f * magnitude);
        y = -t / (t + 2.0f);
    }
    else if (magnitude < 22.0f)
    {
        y = 1.0f - 2.0f / (std::expm1 (2.0f * magnitude) + 2.0f);
    }
    else if (std::isnan (x))
    {
        return x;
    }
    return std::signbit (x) ? -y : y;
}

} // namespace vesksuite
