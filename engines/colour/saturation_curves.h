#pragma once

#include "engines/maths/exponential_lanes.h"
#include "engines/maths/hyperbolic_lanes.h"
#include "engines/maths/maths.h"
#include "engines/maths/trigonometric_lanes.h"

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
        shape.offset = maths::tanh (0.2f * p[2]);
    else if (productId == 24)
        shape.offset = maths::tanh (p[1]);
    else if (productId == 28)
        shape.offset = maths::tanh (3.0f * maths::tanh (p[1]));
    return shape;
}

// The shaper's curve of the saturation family at one input b, in single
// precision; `p` holds the product's values. Written without branches on b (but
// for the diode's two halves), so that a loop over the oversampled points
// becomes vector code.
inline float saturationCurve (int productId, float b, const CurveShape& shape, const float* p) noexcept
{
    const auto g = shape.g;
    switch (productId)
    {
        case 21: return (maths::tanh (g * b + 0.2f * p[2]) - shape.offset) / shape.rootG;
        case 22: return maths::tanh (g * b * p[3]) / (p[3] * shape.rootG);
        case 23: return maths::tanh (g * b * (1.0f + p[1])) / shape.rootG;
        case 24: return (maths::tanh (g * b + p[1]) - shape.offset) / shape.rootG;
        case 26: return maths::atan (g * b) / shape.rootG;
        case 27:
        {
            const auto d = g * b;
            const auto y = d >= 0.0f ? 1.0f - maths::exp (-d) : -p[1] * (1.0f - maths::exp (d / p[1]));
            return y / shape.rootG;
        }
        case 28: return 0.55f * (maths::tanh (3.0f * maths::tanh (g * b + p[1])) - shape.offset);
        case 29:
        {
            auto c = p[0] * (b + p[2]);
            if (c < 0.0f)
                c *= p[1];
            // The sine nearest the true one: near the folds asin magnifies any
            // error of its input hundreds of times.
            return 0.63661975f * maths::asinFast (maths::sinNearest (1.5707964f * c));
        }
        case 52: return 0.55f * maths::tanh (1.5f * (maths::tanh (2.0f * maths::tanh (0.4f * g * b) + 0.08f) - 0.0798297673f));
        default: return maths::tanh (g * b) / shape.rootG; // 25 and 54
    }
}

// The curve at the eight points of a frame (four per channel), in place: the
// steps of saturationCurve on every point, the tanh, the exponential and the
// fold's arcsine taken four points at a time.
// Each point comes out with the bits saturationCurve gives it.
inline void saturationCurves (int productId, float* x, const CurveShape& shape, const float* p) noexcept
{
    constexpr int n = 8;
    const auto each = [&] (auto step) {
        for (int i = 0; i < n; ++i)
            x[i] = step (x[i]);
    };
    const auto tanhOfEach = [&] {
        for (int i = 0; i < n; i += 4)
            maths::tanh4 (x + i, x + i);
    };
    const auto g = shape.g;
    switch (productId)
    {
        case 21:
            each ([&] (float b) { return g * b + 0.2f * p[2]; });
            tanhOfEach();
            each ([&] (float t) { return (t - shape.offset) / shape.rootG; });
            return;
        case 22:
            each ([&] (float b) { return g * b * p[3]; });
            tanhOfEach();
            each ([&] (float t) { return t / (p[3] * shape.rootG); });
            return;
        case 23:
            each ([&] (float b) { return g * b * (1.0f + p[1]); });
            tanhOfEach();
            each ([&] (float t) { return t / shape.rootG; });
            return;
        case 24:
            each ([&] (float b) { return g * b + p[1]; });
            tanhOfEach();
            each ([&] (float t) { return (t - shape.offset) / shape.rootG; });
            return;
        case 25: case 54:
            each ([&] (float b) { return g * b; });
            tanhOfEach();
            each ([&] (float t) { return t / shape.rootG; });
            return;
        case 28:
            each ([&] (float b) { return g * b + p[1]; });
            tanhOfEach();
            each ([] (float t) { return 3.0f * t; });
            tanhOfEach();
            each ([&] (float t) { return 0.55f * (t - shape.offset); });
            return;
        case 52:
            each ([&] (float b) { return 0.4f * g * b; });
            tanhOfEach();
            each ([] (float t) { return 2.0f * t + 0.08f; });
            tanhOfEach();
            each ([] (float t) { return 1.5f * (t - 0.0798297673f); });
            tanhOfEach();
            each ([] (float t) { return 0.55f * t; });
            return;
        case 29:
        {
            each ([&] (float b) {
                auto c = p[0] * (b + p[2]);
                if (c < 0.0f)
                    c *= p[1];
                return 1.5707964f * c;
            });
            each ([] (float angle) { return maths::sinNearest (angle); });
            for (int i = 0; i < n; i += 4)
                maths::asinFast4 (x + i, x + i);
            each ([] (float t) { return 0.63661975f * t; });
            return;
        }
        case 27:
        {
            // Each point's half takes its own exponential; all four at once.
            float d[n];
            for (int i = 0; i < n; ++i)
            {
                d[i] = g * x[i];
                x[i] = d[i] >= 0.0f ? -d[i] : d[i] / p[1];
            }
            for (int i = 0; i < n; i += 4)
                maths::exp4 (x + i, x + i);
            for (int i = 0; i < n; ++i)
                x[i] = (d[i] >= 0.0f ? 1.0f - x[i] : -p[1] * (1.0f - x[i])) / shape.rootG;
            return;
        }
        default: // 26, whose curve holds no tanh
            each ([&] (float b) { return saturationCurve (productId, b, shape, p); });
            return;
    }
}

} // namespace vesksuite
