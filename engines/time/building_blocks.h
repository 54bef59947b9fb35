#pragma once

#include "delay_line.h"
#include "engines/maths/maths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

#if defined(__GNUC__) || defined(__clang__)
 #define VESK_RARELY(condition) __builtin_expect (static_cast<bool> (condition), 0)
 #define VESK_OUT_OF_LINE __attribute__ ((noinline, cold))
#elif defined(_MSC_VER)
 #define VESK_RARELY(condition) (condition)
 #define VESK_OUT_OF_LINE __declspec (noinline)
#else
 #define VESK_RARELY(condition) (condition)
 #define VESK_OUT_OF_LINE
#endif

// The flushed value, out of line: a call cannot be turned into a selection, so the
// test stays a branch, which the processor predicts and runs beside a filter's
// chain of steps instead of in it.
VESK_OUT_OF_LINE inline float flushedToZero() noexcept
{
    return 0.0f;
}

inline float flushTiny (float y) noexcept
{
    if (VESK_RARELY (std::fabs (y) < flushThreshold))
        return flushedToZero();
    return y;
}

inline double millisecondsToSamples (double milliseconds, double sampleRate) noexcept
{
    return milliseconds * 0.001 * sampleRate;
}

// Pole of the one-pole low-pass; the cut-off stays below 0.45 of the rate.
inline double onePoleCoefficient (double cutoff, double sampleRate) noexcept
{
    return maths::exp (-twoPi * std::min (cutoff, 0.45 * sampleRate) / sampleRate);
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
    return std::min (0.9995, maths::pow (10.0, -3.0 * delaySamples / (decaySeconds * sampleRate)));
}

// Schroeder all-pass on `line`: v = read(D) - g x; write(x + g v); output v.
inline float schroederAllpass (DelayLine& line, double delaySamples, float gain, float x) noexcept
{
    const auto v = line.read (delaySamples) - gain * x;
    line.write (x + gain * v);
    return v;
}

// The same all-pass at a delay fixed for the stretch (see DelayLine::Tap).
inline float schroederAllpass (DelayLine& line, DelayLine::Tap tap, float gain, float x) noexcept
{
    const auto v = line.read (tap) - gain * x;
    line.write (x + gain * v);
    return v;
}

// The most frames a run of the run-wise blocks below takes at once.
constexpr int maxRun = 64;

// The all-pass over a run of frames in place, each x turned into its v: what
// schroederAllpass gives frame by frame, for runs of at most maxRun frames and
// DelayLine::longestRun (tap).
inline void schroederAllpassRun (DelayLine& line, DelayLine::Tap tap, float gain, float* x, int count) noexcept
{
    float delayed[maxRun];
    line.readRun (tap, delayed, count);
    for (int t = 0; t < count; ++t)
    {
        const auto v = delayed[t] - gain * x[t];
        delayed[t] = x[t] + gain * v;
        x[t] = v;
    }
    line.writeRun (delayed, count);
}

// The low-pass on `lines` independent states, each over its own run of `count`
// frames from x[k] into y[k]: frame by frame across the states, so that the
// independent steps overlap. Each state steps exactly as lowPass steps it.
inline void lowPassRuns (float* state, const float (*x)[maxRun], float (*y)[maxRun], int lines, int count,
                         double coefficient) noexcept
{
    const auto feed = static_cast<float> (1.0 - coefficient);
    for (int t = 0; t < count; ++t)
        for (int k = 0; k < lines; ++k)
        {
            y[k][t] = state[k] = flushTiny (state[k] + (x[k][t] - state[k]) * feed);
        }
}

// Keeps a phase in cycles within [0, 1) for either sign of travel.
inline double wrapPhase (double phase) noexcept
{
    return phase - std::floor (phase);
}

// Keeps a phase within [0, 1) after a step of less than one cycle: the same result
// as wrapPhase for such steps, without the floor.
inline double wrapStep (double phase) noexcept
{
    return phase >= 1.0 ? phase - 1.0 : phase < 0.0 ? phase + 1.0 : phase;
}

// Advances a phase in cycles by one frame at `frequency` Hz and returns it.
inline double advancePhase (double& phase, double frequency, double sampleRate) noexcept
{
    phase = wrapPhase (phase + frequency / sampleRate);
    return phase;
}

// tanh in single precision.
inline float saturate (float x) noexcept
{
    return maths::tanh (x);
}

// Drive-normalised saturation: small signals keep unit gain whatever the drive.
inline float saturate (float x, float drive) noexcept
{
    return saturate (drive * x) / drive;
}

// saturate (x, drive) over a run in place. The tanh has no branch, so the
// compiler takes several frames to a step.
inline void saturateRun (float* x, int count, float drive) noexcept
{
    for (int t = 0; t < count; ++t)
        x[t] = saturate (x[t], drive);
}

// Linear congruential generator; gives a uniform sample in [-1, 1) from the top
// 24 bits of the state.
inline float nextNoise (std::uint32_t& state) noexcept
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float> (state >> 8) * 0x1.0p-23f - 1.0f;
}

// A turn of the unit circle by `cycles`: its cosine and sine.
struct Rotation
{
    double cosine = 1.0;
    double sine = 0.0;

    static Rotation of (double cycles) noexcept { return { maths::cosCycles (cycles), maths::sinCycles (cycles) }; }
};

// The sine and cosine of 2 pi times a phase in cycles that moves on a little every
// frame. Instead of evaluating both every frame, the unit vector is turned by the
// phase's step; every `syncInterval` frames (and on the first frame after
// `forget`) it is taken afresh at the phase itself, so rounding never builds up:
// the values stay within 1e-13 of the sine and cosine of the phase.
class Phasor
{
public:
    static constexpr int syncInterval = 256;

    // Follows `phase`, which has just moved on by `step` from the last call.
    void follow (double phase, const Rotation& step) noexcept
    {
        if (--framesToSync > 0)
        {
            const auto c = cosine * step.cosine - sine * step.sine;
            sine = sine * step.cosine + cosine * step.sine;
            cosine = c;
            return;
        }
        cosine = maths::cosCycles (phase);
        sine = maths::sinCycles (phase);
        framesToSync = syncInterval;
    }

    // Moves `phase` on by `step` a frame for `count` frames, following it as `follow`
    // does frame by frame, and gives each frame's sine and cosine. The phase and the
    // vector run in locals, as the arrays could be where they are kept.
    void followRun (double& phase, double step, const Rotation& turn, double* sines, double* cosines, int count) noexcept
    {
        auto p = phase;
        auto vector = *this;
        for (int t = 0; t < count; ++t)
        {
            p = wrapStep (p + step);
            vector.follow (p, turn);
            sines[t] = vector.sine;
            cosines[t] = vector.cosine;
        }
        phase = p;
        *this = vector;
    }

    void forget() noexcept { framesToSync = 0; }

    // The sine and cosine `offset` further on.
    double sineAt (const Rotation& offset) const noexcept { return sine * offset.cosine + cosine * offset.sine; }
    double cosineAt (const Rotation& offset) const noexcept { return cosine * offset.cosine - sine * offset.sine; }

    double sine = 0.0;
    double cosine = 1.0;

private:
    int framesToSync = 0;
};

// A pitch-shifting voice on `line`: two taps half a cycle apart sweep a window of
// `window` frames that starts `offset` frames back, crossfaded by a raised cosine
// so each fades out as it wraps. Over a run of frames: each frame the phase takes
// its `step` (whose turn is `turn`), the taps read, and `in` is written; for runs
// no longer than the line's longestSweptRun (offset).
inline void shiftRun (DelayLine& line, double& phase, Phasor& sweep, double step, const Rotation& turn, double window,
                      double offset, const float* in, float* out, int count) noexcept
{
    double delayP[maxRun], delayQ[maxRun];
    float fade[maxRun];
    for (int t = 0; t < count; ++t)
    {
        phase = wrapStep (phase + step);
        delayP[t] = std::max (1.0, phase * window + offset);
        delayQ[t] = std::max (1.0, wrapStep (phase + 0.5) * window + offset);
        sweep.follow (phase, turn);
        fade[t] = static_cast<float> (0.5 - 0.5 * sweep.cosine);
    }
    float tapP[maxRun], tapQ[maxRun];
    line.readRun (delayP, tapP, count);
    line.readRun (delayQ, tapQ, count);
    line.writeRun (in, count);
    for (int t = 0; t < count; ++t)
        out[t] = tapQ[t] * (1.0f - fade[t]) + tapP[t] * fade[t];
}

// A stretch of frames that runs with the same parameters, processed in place: each
// routine reads its input frame by frame and hands back the dry and wet pair, which
// are mixed here as the frame mixes them.
struct FrameRun
{
    float* left;
    float* right;
    int count;
    float mix;

    // A NaN or infinite input sample counts as silence.
    StereoFrame input (int i) const noexcept
    {
        return { std::isfinite (left[i]) ? left[i] : 0.0f, std::isfinite (right[i]) ? right[i] : 0.0f };
    }

    // The inputs of `frames` frames from `start` on, each channel into its own array.
    void inputs (int start, int frames, float* inLeft, float* inRight) const noexcept
    {
        for (int t = 0; t < frames; ++t)
        {
            const auto in = input (start + t);
            inLeft[t] = in.left;
            inRight[t] = in.right;
        }
    }

    void output (int i, StereoFrame dry, StereoFrame wet) const noexcept
    {
        left[i] = dry.left + (wet.left - dry.left) * mix;
        right[i] = dry.right + (wet.right - dry.right) * mix;
    }
};

// Mid/side width: 0 folds to mono, 1 leaves the pair, 2 doubles the side signal.
inline StereoFrame applyWidth (StereoFrame in, float width) noexcept
{
    const auto mid = (in.left + in.right) * 0.5f;
    const auto side = (in.left - in.right) * 0.5f * width;
    return { mid + side, mid - side };
}

} // namespace vesksuite::timeblocks
