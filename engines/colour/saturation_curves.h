#pragma once

#include "engines/single_precision_tanh.h"

#include <cmath>

namespace vesksuite
{

// What a curve needs besides its input, fixed while the values stay put: the
// drive gain g, its square root, and the curve's value at zero input where the
// curve subtracts it.
struct CurveShape
{
    float g;
    float rootG;
    float offset;
};

inline CurveShape curveShape (int productId, float g, const float* p) noexcept
{
    CurveShape shape { g, std::sqrt (g), 0.0f };
    if (productId == 21)
        shape.offset = singlePrecisionTanh (0.2f * p[2]);
    else if (productId == 24)
        shape.offset = singlePrecisionTanh (p[1]);
    else if (productId == 28)
        shape.offset = singlePrecisionTanh (3.0f * singlePrecisionTanh (p[1]));
    return shape;
}

// The shaper's curves of the saturation family, evaluated in single precision;
// `b` is the interpolated input, `p` the product's values.
inline float saturationCurve (int productId, float b, const CurveShape& shape, const float* p) noexcept
{
    const auto g = shape.g;
    switch (productId)
    {
        case 21: return (singlePrecisionTanh (g * b + 0.2f * p[2]) - shape.offset) / shape.rootG;
        case 22: return singlePrecisionTanh (g * b * p[3]) / (p[3] * shape.rootG);
        case 23: return singlePrecisionTanh (g * b * (1.0f + p[1])) / shape.rootG;
        case 24: return (singlePrecisionTanh (g * b + p[1]) - shape.offset) / shape.rootG;
        case 26: return std::atan (g * b) / shape.rootG;
        case 27:
        {
            const auto d = g * b;
            const auto y = d >= 0.0f ? 1.0f - std::exp (-d) : -p[1] * (1.0f - std::exp (d / p[1]));
            return y / shape.rootG;
        }
        case 28: return 0.55f * (singlePrecisionTanh (3.0f * singlePrecisionTanh (g * b + p[1])) - shape.offset);
        case 29:
        {
            auto c = p[0] * (b + p[2]);
            if (c < 0.0f)
                c *= p[1];
            return 0.63661975f * std::asin (std::sin (1.5707964f * c));
        }
        case 52: return 0.55f * singlePrecisionTanh (1.5f * (singlePrecisionTanh (2.0f * singlePrecisionTanh (0.4f * g * b) + 0.08f) - 0.0798297673f));
        default: return singlePrecisionTanh (g * b) / shape.rootG; // 25 and 54
    }
}

} // namespace vesksuite
