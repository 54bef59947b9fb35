#pragma once

#include "engines/maths/maths.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Small pieces shared by the Colour engine's product routines. Every routine uses
// these exact forms, so two products that filter or delay the same way also round
// the same way. Signals are single precision; delay positions and coefficients
// are double precision.
namespace vesksuite::colourblocks
{

constexpr double twoPi = 6.283185307179586476925286766559;

// Filter and shaper states this small are set to exactly 0, so silence leads to
// exactly silent tails instead of a slow slide through denormals.
constexpr float flushThreshold = 1.0e-20f;

struct StereoFrame
{
    float left;
    float right;
};

// A (left, right) pair of filter or shaper state.
struct StatePair
{
    float value[2];
};

// 10^(decibels / 20), from the exponent decibels x 0.05 in single precision: the
// power is worked out in double (within 3e-15 of it) and rounded once, so it
// lands on the float nearest to that exponent's power but for about one
// exponent in ten million. A gain a unit in its last place off can move the zero
// crossings of a heavily driven curve by far more than that.
inline float dbToGain (float decibels) noexcept
{
    constexpr double log2Of10 = 3.321928094887362;
    return static_cast<float> (maths::quickExp2 (static_cast<double> (decibels * 0.05f) * log2Of10));
}

// Pole of the one-pole low-pass at `frequency`, held between 5 Hz and 0.45 of
// the rate.
inline double coefficientFor (double frequency, double sampleRate) noexcept
{
    const auto f = std::fmin (0.45 * sampleRate, std::fmax (frequency, 5.0));
    return maths::exp (-twoPi * f / sampleRate);
}

// One step of the one-pole low-pass state += (1 - a) (x - state), flushed.
// Returns the new state.
inline float onePole (float& state, double a, float x) noexcept
{
    const auto k = static_cast<float> (1.0 - a);
    state = state + k * (x - state);
    if (std::fabs (state) < flushThreshold)
        state = 0.0f;
    return state;
}

// floor (x) for |x| below 2^63, without the library's call (which the baseline
// instruction set has no single instruction for).
inline double floorOf (double x) noexcept
{
    const auto whole = static_cast<double> (static_cast<std::int64_t> (x)); // toward zero
    return whole > x ? whole - 1.0 : whole;
}

// Where a read `delay` samples behind `write` on a circular line of `length`
// falls: the sample before, the one after, and the fraction between them. The
// callers keep `delay` within [0, length - 2], so the position wraps once and
// lands in [0, length): only the sample after it can need wrapping.
struct DelayPosition
{
    std::size_t index;
    std::size_t next;
    double fraction;
};

inline DelayPosition delayPosition (std::size_t length, std::size_t write, double delay) noexcept
{
    auto p = static_cast<double> (write) - delay;
    while (p < 0.0)
        p += static_cast<double> (length);
    // p is not negative here, so truncation is the floor.
    const auto whole = static_cast<std::int64_t> (p);
    auto index = static_cast<std::size_t> (whole);
    if (index >= length)
        index -= length;
    return { index, index + 1 == length ? 0 : index + 1, p - static_cast<double> (whole) };
}

// The line at a position, interpolated linearly.
inline float readAt (const std::vector<float>& line, DelayPosition at) noexcept
{
    const auto a = line[at.index];
    const auto b = line[at.next];
    return static_cast<float> (a + at.fraction * (b - a));
}

// Linear-interpolated read `delay` samples behind `write` on a circular line.
inline float readDelay (const std::vector<float>& line, std::size_t write, double delay) noexcept
{
    return readAt (line, delayPosition (line.size(), write, delay));
}

// The common output stage: the wet pair at the output gain, mixed with the dry.
inline void mixOutput (float& left, float& right, StereoFrame dry, StereoFrame wet, float gain, float mix) noexcept
{
    left = dry.left + (wet.left * gain - dry.left) * mix;
    right = dry.right + (wet.right * gain - dry.right) * mix;
}

// One step forward on a circular line.
inline std::size_t advance (std::size_t position, std::size_t length) noexcept
{
    return position + 1 == length ? 0 : position + 1;
}

// Xorshift generator; the value is uniform in [-1, 1).
inline double nextNoise (std::uint32_t& state) noexcept
{
    auto s = state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    state = s;
    return static_cast<double> (s) * 0x1.0p-31 - 1.0;
}

} // namespace vesksuite::colourblocks
