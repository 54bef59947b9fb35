#pragma once

#include "engines/maths/exponential.h"

#include <algorithm>
#include <cmath>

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
