#pragma once

#include "delay_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// 2^k for a whole k from -1022 to 1023, straight from the bits of the double.
inline double twoToThe (double k) noexcept
{
    const auto bits = static_cast<std::uint64_t> (static_cast<std::int64_t> (k) + 1023) << 52;
    double result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

// e^y - 1 in double precision, within a few units in the last place of the exact
// value for |y| below 700: y = k ln 2 + r with |r| <= ln 2 / 2, the Taylor series
// of e^r - 1 to r^14 (its remainder is below 1e-19), then scaled by 2^k. Inline
// and free of tables, so the two channels of a frame overlap in the pipeline,
// where two calls into the library would run one after the other.
inline double exponentialMinusOne (double y) noexcept
{
    constexpr double ln2High = 0x1.62e42fefa3800p-1; // its low bits are clear, so k ln2High is exact
    constexpr double ln2Low = 0x1.ef35793c76730p-45;
    constexpr double roundingShifter = 0x1.8p52; // adding and taking it away rounds to an integer
    const auto k = (y * 0x1.71547652b82fep0 + roundingShifter) - roundingShifter;
    const auto r = (y - k * ln2High) - k * ln2Low;
    const auto p = 0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0 + r * (1.0 / 720.0 + r * (1.0 / 5040.0
                   + r * (1.0 / 40320.0 + r * (1.0 / 362880.0 + r * (1.0 / 3628800.0 + r * (1.0 / 39916800.0
                   + r * (1.0 / 479001600.0 + r * (1.0 / 6227020800.0 + r * (1.0 / 87178291200.0))))))))))));
    const auto nearOne = r + r * r * p;
    if (k == 0.0)
        return nearOne;
    const auto scale = twoToThe (k);
    return scale * nearOne + (scale - 1.0);
}

// 2^z in double precision for |z| below 1000, from the same series.
inline double powerOfTwo (double z) noexcept
{
    constexpr double roundingShifter = 0x1.8p52;
    const auto k = (z + roundingShifter) - roundingShifter;
    return (exponentialMinusOne ((z - k) * 0.693147180559945309417232121458) + 1.0) * twoToThe (k);
}

// tan(pi/4 - a) for a in [0, pi/2): the pole (1 - t) / (1 + t) of a first-order
// all-pass with t = tan a, without the library's tangent. sin and cos of the
// difference, |b| <= pi/4, from Taylor series that stop below 1e-18.
inline double allpassPole (double a) noexcept
{
    const auto b = 0.78539816339744830961566084581988 - a;
    const auto b2 = b * b;
    const auto s = 1.0 / 6.0 - b2 * (1.0 / 120.0 - b2 * (1.0 / 5040.0 - b2 * (1.0 / 362880.0 - b2 * (1.0 / 39916800.0
                   - b2 * (1.0 / 6227020800.0 - b2 * (1.0 / 1307674368000.0 - b2 * (1.0 / 355687428096000.0
                   - b2 * (1.0 / 121645100408832000.0))))))));
    const auto c = 0.5 - b2 * (1.0 / 24.0 - b2 * (1.0 / 720.0 - b2 * (1.0 / 40320.0 - b2 * (1.0 / 3628800.0
                   - b2 * (1.0 / 479001600.0 - b2 * (1.0 / 87178291200.0 - b2 * (1.0 / 20922789888000.0
                   - b2 * (1.0 / 6402373705728000.0))))))));
    return b * (1.0 - b2 * s) / (1.0 - b2 * c);
}

// tanh in single precision, from the double-precision e^(2|x|) - 1 above: the
// correctly rounded value nearly always. The C library's single-precision tanh
// goes through a single-precision expm1 and lands a unit in the last place away
// on a few floats in a hundred; either is far inside the tolerance of the sound.
inline float saturate (float x) noexcept
{
    const auto magnitude = std::fabs (x);
    float y = 1.0f;
    if (magnitude < 22.0f)
    {
        const auto t = exponentialMinusOne (2.0 * static_cast<double> (magnitude));
        y = static_cast<float> (t / (t + 2.0));
    }
    else if (std::isnan (x))
    {
        return x;
    }
    return std::signbit (x) ? -y : y;
}

// Drive-normalised saturation: small signals keep unit gain whatever the drive.
inline float saturate (float x, float drive) noexcept
{
    return saturate (drive * x) / drive;
}

// Linear congruential generator; gives a uniform sample in [-1, 1) from the top
// 24 bits of the state.
inline float nextNoise (std::uint32_t& state) noexcept
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float> (state >> 8) * 0x1.0p-23f - 1.0f;
}

// A turn of the unit circle by `cycles`: its cosine and sine. Small turns (every
// oscillator step below a few hundred hertz) come from their Taylor series, exact
// to the last bit of a double at these angles; larger ones from the library.
struct Rotation
{
    double cosine = 1.0;
    double sine = 0.0;

    static Rotation of (double cycles) noexcept
    {
        const auto a = twoPi * cycles;
        if (! (std::fabs (a) < 0.05))
            return { std::cos (a), std::sin (a) };
        const auto a2 = a * a;
        return { 1.0 - a2 / 2.0 * (1.0 - a2 / 12.0 * (1.0 - a2 / 30.0 * (1.0 - a2 / 56.0 * (1.0 - a2 / 90.0)))),
                 a * (1.0 - a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 * (1.0 - a2 / 72.0)))) };
    }
};

// The sine and cosine of 2 pi times a phase in cycles that moves on a little every
// frame. Instead of asking the library every frame, the unit vector is turned by
// the phase's step; every `syncInterval` frames (and on the first frame after
// `forget`) it is taken afresh from the library at the phase itself, so rounding
// never builds up: the values stay within 1e-13 of the library's.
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
        const auto angle = twoPi * phase;
        cosine = std::cos (angle);
        sine = std::sin (angle);
        framesToSync = syncInterval;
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
