#pragma once

#include <cmath>

namespace vesksuite
{

// The shaper's curves of the saturation family, evaluated in single precision;
// `b` is the interpolated input, `g` the drive gain, `p` the product's values.
inline float saturationCurve (int productId, float b, float g, const float* p) noexcept
{
    switch (productId)
    {
        case 21: return (std::tanh (g * b + 0.2f * p[2]) - std::tanh (0.2f * p[2])) / std::sqrt (g);
        case 22: return std::tanh (g * b * p[3]) / (p[3] * std::sqrt (g));
        case 23: return std::tanh (g * b * (1.0f + p[1])) / std::sqrt (g);
        case 24: return (std::tanh (g * b + p[1]) - std::tanh (p[1])) / std::sqrt (g);
        case 26: return std::atan (g * b) / std::sqrt (g);
        case 27:
        {
            const auto d = g * b;
            const auto y = d >= 0.0f ? 1.0f - std::exp (-d) : -p[1] * (1.0f - std::exp (d / p[1]));
            return y / std::sqrt (g);
        }
        case 28: return 0.55f * (std::tanh (3.0f * std::tanh (g * b + p[1])) - std::tanh (3.0f * std::tanh (p[1])));
        case 29:
        {
            auto c = p[0] * (b + p[2]);
            if (c < 0.0f)
                c *= p[1];
            return 0.63661975f * std::asin (std::sin (1.5707964f * c));
        }
        case 52: return 0.55f * std::tanh (1.5f * (std::tanh (2.0f * std::tanh (0.4f * g * b) + 0.08f) - 0.0798297673f));
        default: return std::tanh (g * b) / std::sqrt (g); // 25 and 54
    }
}

} // namespace vesksuite
