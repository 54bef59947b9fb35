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

// v = tanh (argument (b)) at the four inputs, one at a time or in four lanes; `b`
// may be `v` itself. A single tanh of the drive runs faster one at a time: at
// ordinary levels its arguments stay small and the library's route through
// expm1 takes the same short branch every time, where the lanes work out every
// branch. A tanh of a tanh lands anywhere, and there the lanes win.
template <typename Argument>
inline void tanhEach (const float* b, float* v, Argument argument) noexcept
{
    for (int i = 0; i < 4; ++i)
        v[i] = singlePrecisionTanh (argument (b[i]));
}

template <typename Argument>
inline void tanhInLanes (const float* b, float* v, Argument argument) noexcept
{
    for (int i = 0; i < 4; ++i)
        v[i] = argument (b[i]);
    singlePrecisionTanh4 (v);
}

// The shaper's curves of the saturation family at four inputs `b` at once (the
// four oversampled points of a frame), evaluated in single precision into `v`;
// `p` holds the product's values.
inline void saturationCurves (int productId, const float* b, float* v, const CurveShape& shape, const float* p) noexcept
{
    const auto g = shape.g;
    switch (productId)
    {
        case 21:
            tanhEach (b, v, [&] (float x) { return g * x + 0.2f * p[2]; });
            for (int i = 0; i < 4; ++i)
                v[i] = (v[i] - shape.offset) / shape.rootG;
            return;
        case 22:
            tanhEach (b, v, [&] (float x) { return g * x * p[3]; });
            for (int i = 0; i < 4; ++i)
                v[i] = v[i] / (p[3] * shape.rootG);
            return;
        case 23:
            tanhEach (b, v, [&] (float x) { return g * x * (1.0f + p[1]); });
            for (int i = 0; i < 4; ++i)
                v[i] = v[i] / shape.rootG;
            return;
        case 24:
            tanhEach (b, v, [&] (float x) { return g * x + p[1]; });
            for (int i = 0; i < 4; ++i)
                v[i] = (v[i] - shape.offset) / shape.rootG;
            return;
        case 26:
            for (int i = 0; i < 4; ++i)
                v[i] = std::atan (g * b[i]) / shape.rootG;
            return;
        case 27:
            for (int i = 0; i < 4; ++i)
            {
                const auto d = g * b[i];
                const auto y = d >= 0.0f ? 1.0f - std::exp (-d) : -p[1] * (1.0f - std::exp (d / p[1]));
                v[i] = y / shape.rootG;
            }
            return;
        case 28:
            tanhInLanes (b, v, [&] (float x) { return g * x + p[1]; });
            tanhInLanes (v, v, [] (float x) { return 3.0f * x; });
            for (int i = 0; i < 4; ++i)
                v[i] = 0.55f * (v[i] - shape.offset);
            return;
        case 29:
            for (int i = 0; i < 4; ++i)
            {
                auto c = p[0] * (b[i] + p[2]);
                if (c < 0.0f)
                    c *= p[1];
                v[i] = 0.63661975f * std::asin (std::sin (1.5707964f * c));
            }
            return;
        case 52:
            tanhInLanes (b, v, [&] (float x) { return 0.4f * g * x; });
            tanhInLanes (v, v, [] (float x) { return 2.0f * x + 0.08f; });
            tanhInLanes (v, v, [] (float x) { return 1.5f * (x - 0.0798297673f); });
            for (int i = 0; i < 4; ++i)
                v[i] = 0.55f * v[i];
            return;
        default: // 25 and 54
            tanhEach (b, v, [&] (float x) { return g * x; });
            for (int i = 0; i < 4; ++i)
                v[i] = v[i] / shape.rootG;
            return;
    }
}

} // namespace vesksuite
