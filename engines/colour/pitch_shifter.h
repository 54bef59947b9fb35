#pragma once

#include "colour_blocks.h"

#include <cmath>

// The pitch shifter of correction and harmony: two grains read from a delay line
// of the input, half a grain apart, cross-faded by a raised cosine. A phase in
// cycles sweeps each grain's delay across the grain length; a phase that moves by
// (1 - ratio) / G per sample changes the delay by 1 - ratio per sample, and so
// the pitch by the factor ratio. Each grain jumps back only where its weight is 0.
namespace vesksuite::pitchblocks
{

// The grain length G and the shortest delay B, in samples: 40 ms and 10 ms, so
// the grains read between 10 and 50 ms back. At phase 0 the one grain that sounds
// reads 0.5 G + B = 30 ms back: the products' latency.
struct GrainShape
{
    double length;
    float base;

    static GrainShape at (double sampleRate) noexcept
    {
        return { 0.04 * sampleRate, static_cast<float> (0.01 * sampleRate) };
    }
};

// One sample's step of a grain phase for a pitch ratio, kept in [0, 1).
inline void advanceGrainPhase (double& phase, float ratio, double grainLength) noexcept
{
    phase += static_cast<double> (1.0f - ratio) / grainLength;
    // A step is a small part of a cycle: the phase leaves [0, 1) once in many
    // frames, and only then does its floor need working out (inside the range the
    // floor is 0 and takes nothing off).
    if (! (phase >= 0.0 && phase < 1.0))
        phase -= colourblocks::floorOf (phase);
}

// Where the two grains of one phase read and how they mix; the same for every
// channel that reads at that phase. The window is a single-precision cosine of
// the phase: it weighs two single-precision grains.
struct GrainPair
{
    double delayA;
    double delayB;
    float window; // weight of grain A; grain B has the rest

    float mix (float a, float b) const noexcept { return a * window + b * (1.0f - window); }
};

inline GrainPair grainsAt (double phase, GrainShape shape) noexcept
{
    // Half a cycle on, wrapped as the floor would: its cases spelt out, since
    // for a phase in [0, 1) it is only ever the first two.
    const auto later = phase + 0.5;
    const auto wrapped = later >= 0.0 && later < 1.0 ? later
                         : later >= 1.0 && later < 2.0 ? later - 1.0
                                                       : later - colourblocks::floorOf (later);
    return { phase * shape.length + shape.base,
             wrapped * shape.length + shape.base,
             0.5f - 0.5f * maths::cosCycles (static_cast<float> (phase)) };
}

// The weight of the plain input (delayed by the latency) against the grains.
// Pitch correction sounds the plain input when its ratio is within 1e-4 of 1; the
// two read up to 20 ms apart, so the change glides over 10 ms instead of clicking.
// Prepared to the plain side, which a ratio of exactly 1 never leaves.
class PlainFade
{
public:
    void prepare (double sampleRate) noexcept
    {
        weight = 1.0f;
        step = static_cast<float> (1.0 / (0.01 * sampleRate));
    }

    // One sample's move toward the plain side (`plain`) or the grains; returns
    // the plain signal's weight.
    float next (bool plain) noexcept
    {
        weight = plain ? std::fmin (1.0f, weight + step) : std::fmax (0.0f, weight - step);
        return weight;
    }

    float current() const noexcept { return weight; }

private:
    float weight = 1.0f;
    float step = 1.0f / 480.0f;
};

} // namespace vesksuite::pitchblocks
