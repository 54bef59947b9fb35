#pragma once

#include "delay_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Small pieces shared by the Time engine's product routines. Every routine uses
// these exact forms, so two products that filter, diffuse or modulate the same way
// also round the same way. Signals are single precision; phases, delay positions
// and coefficients are double precision.
namespace vesksuite::timeblocks
{

constexpr double twoPi = 6.283185307179586476925286766559;

// Filter and envelope states this small are set to exactly 0, so silent input
// leads to exactly silent tails instead of a slow slide through denormals.
constexpr float flushThreshold = 1.0e-25f;

struct StereoFrame
{
    float left;
    float right;
};

inline float flushTiny (float y) noexcept
{
    return std::fabs (y) < flushThreshold ? 0.0f : y;
}

inline double millisecondsToSamples (double milliseconds, double sampleRate) noexcept
{
    return milliseconds * 0.001 * sampleRate;
}

// Pole of the one-pole low-pass; the cut-off stays below 0.45 of the rate.
inline double onePoleCoefficient (double cutoff, double sampleRate) noexcept
{
    return std::exp (-twoPi * std::min (cutoff, 0.45 * sampleRate) / sampleRate);
}

// One step of the one-pole low-pass y += (x - y) * (1 - a), flushed. Returns the
// new state.
inline float lowPass (float& state, float x, double coefficient) noexcept
{
    state = flushTiny (state + (x - state) * static_cast<float> (1.0 - coefficient));
    return state;
}

// Gain of a recirculating path of `delaySamples` so that it falls by 60 dB in
// `decaySeconds`; held below 1 so no loop can grow.
inline double decayGain (double delaySamples, double decaySeconds, double sampleRate) noexcept
{
    return std::min (0.9995, std::pow (10.0, -3.0 * delaySamples / (decaySeconds * sampleRate)));
}

// Schroeder all-pass on `line`: v = read(D) - g x; write(x + g v); output v.
inline float schroederAllpass (DelayLine& line, double delaySamples, float gain, float x) noexcept
{
    const auto v = line.read (delaySamples) - gain * x;
    line.write (x + gain * v);
    return v;
}

// Keeps a phase in cycles within [0, 1) for either sign of travel.
inline double wrapPhase (double phase) noexcept
{
    return phase - std::floor (phase);
}

// Advances a phase in cycles by one frame at `frequency` Hz and returns it.
inline double advancePhase (double& phase, double frequency, double sampleRate) noexcept
{
    phase = wrapPhase (phase + frequency / sampleRate);
    return phase;
}

inline float saturate (float x) noexcept
{
    return std::tanh (x);
}

// Drive-normalised saturation: small signals keep unit gain whatever the drive.
inline float saturate (float x, float drive) noexcept
{
    return std::tanh (drive * x) / drive;
}

// Linear congruential generator; gives a uniform sample in [-1, 1) from the top
// 24 bits of the state.
inline float nextNoise (std::uint32_t& state) noexcept
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float> (state >> 8) * 0x1.0p-23f - 1.0f;
}

// Mid/side width: 0 folds to mono, 1 leaves the pair, 2 doubles the side signal.
inline StereoFrame applyWidth (StereoFrame in, float width) noexcept
{
    const auto mid = (in.left + in.right) * 0.5f;
    const auto side = (in.left - in.right) * 0.5f * width;
    return { mid + side, mid - side };
}

} // namespace vesksuite::timeblocks
