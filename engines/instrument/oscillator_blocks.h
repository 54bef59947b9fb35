#pragma once

#include <algorithm>

namespace vesksuite::instrumentblocks
{

// The polynomial correction of a band-limited step at the wrap of a phase t
// (cycles) that moves by dt per sample.
inline double blep (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }
    return 0.0;
}

inline double bandLimitedSaw (double p, double dt) noexcept
{
    return 2.0 * p - 1.0 - blep (p, dt);
}

inline double bandLimitedPulse (double p, double width, double dt) noexcept
{
    // p - width - floor (p - width), without the floor: p - width lies in (-1, 1).
    double q = p - width;
    if (q < 0.0)
        q = q + 1.0;
    return (p < width ? 1.0 : -1.0) + blep (p, dt) - blep (q, dt);
}

// The phase increment of an oscillator, held where the corrections still work.
inline double phaseIncrement (double frequency, double sampleRate) noexcept
{
    return std::clamp (frequency / sampleRate, 1e-7, 0.45);
}

// Advances a phase in [0, 1) by an increment below 1: p + dt - floor (p + dt).
inline void advancePhase (double& p, double dt) noexcept
{
    p = p + dt;
    if (p >= 1.0)
        p = p - 1.0;
}

} // namespace vesksuite::instrumentblocks
