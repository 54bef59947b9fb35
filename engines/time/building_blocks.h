#pragma once

#include "delay_line.h"
#include "engines/input_bound.h"
#include "engines/maths/maths.h"
#include "engines/maths/hyperbolic_lanes.h"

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

// The phaser's first-order all-pass coefficients for one frame's two cut-offs,
// 2^exponent[c] times `centre` in hertz (exponents within +-3, sweeps of up to three
// octaves), held between 20 Hz and 0.4 of the rate: k = (1 - tan w) / (1 + tan w)
// with w = pi cut-off / rate, which is tan (pi / 4 - w), rounded to float.
inline void allpassCoefficients (const double* exponent, double centre, double sampleRate, float* k) noexcept
{
    constexpr double pi = twoPi / 2.0;
#if VESK_VECTOR_SSE2
    // Both channels side by side, each lane taking maths::exp2 and maths::tan step
    // for step, so the floats are the scalar form's. On these arguments exp2's
    // scaling by 2^k is one exact product, and tan's angle needs no reduction
    // (|pi / 4 - w| <= pi / 4), so its quotient of series is all there is to it.
    const auto splat = [] (double v) { return _mm_set1_pd (v); };
    const auto shift = splat (maths::bits::roundingShift);

    const auto clamped = _mm_min_pd (splat (1030.0), _mm_max_pd (splat (-1080.0), _mm_loadu_pd (exponent)));
    const auto shifted = _mm_add_pd (clamped, shift);
    const auto whole = _mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (shift));
    const auto f = _mm_sub_pd (clamped, _mm_sub_pd (shifted, shift));
    const auto r = _mm_add_pd (_mm_mul_pd (f, splat (maths::detail::ln2)), _mm_mul_pd (f, splat (maths::detail::ln2Tail)));
    const double expm1Terms[] = { 1.0 / 479001600, 1.0 / 39916800, 1.0 / 3628800, 1.0 / 362880, 1.0 / 40320,
                                  1.0 / 5040, 1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 1.0 / 2 };
    auto inner = _mm_add_pd (splat (1.0 / 479001600), _mm_mul_pd (r, splat (1.0 / 6227020800.0)));
    for (int i = 1; i < 11; ++i)
        inner = _mm_add_pd (splat (expm1Terms[i]), _mm_mul_pd (r, inner));
    const auto series = _mm_add_pd (r, _mm_mul_pd (_mm_mul_pd (r, r), inner));
    const auto power = _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (whole, _mm_set1_epi64x (1023)), 52));
    const auto ratio = _mm_mul_pd (_mm_add_pd (splat (1.0), series), power);

    const auto cutoff = _mm_max_pd (_mm_mul_pd (ratio, splat (centre)), splat (20.0));
    const auto held = _mm_min_pd (cutoff, splat (0.4 * sampleRate));
    const auto x = _mm_sub_pd (splat (pi / 4.0), _mm_mul_pd (held, splat (pi / sampleRate)));

    const auto z = _mm_mul_pd (x, x);
    auto sinInner = _mm_add_pd (splat (-1.0 / 1307674368000.0), _mm_mul_pd (z, splat (1.0 / 355687428096000.0)));
    for (const auto term : { 1.0 / 6227020800.0, -1.0 / 39916800, 1.0 / 362880, -1.0 / 5040, 1.0 / 120, -1.0 / 6 })
        sinInner = _mm_add_pd (splat (term), _mm_mul_pd (z, sinInner));
    const auto signBit = splat (-0.0);
    const auto sineMagnitude = _mm_add_pd (x, _mm_mul_pd (_mm_mul_pd (x, z), sinInner));
    const auto sine = _mm_or_pd (_mm_andnot_pd (signBit, sineMagnitude), _mm_and_pd (signBit, x));
    auto cosInner = _mm_add_pd (splat (-1.0 / 87178291200.0), _mm_mul_pd (z, splat (1.0 / 20922789888000.0)));
    for (const auto term : { 1.0 / 479001600, -1.0 / 3628800, 1.0 / 40320, -1.0 / 720, 1.0 / 24 })
        cosInner = _mm_add_pd (splat (term), _mm_mul_pd (z, cosInner));
    const auto cosine = _mm_add_pd (_mm_sub_pd (splat (1.0), _mm_mul_pd (splat (0.5), z)), _mm_mul_pd (_mm_mul_pd (z, z), cosInner));
    const auto pair = _mm_cvtpd_ps (_mm_div_pd (sine, cosine));
    _mm_store_ss (k, pair);
    _mm_store_ss (k + 1, _mm_shuffle_ps (pair, pair, _MM_SHUFFLE (1, 1, 1, 1)));
#else
    for (int c = 0; c < 2; ++c)
    {
        const auto cutoff = std::max (20.0, maths::exp2 (exponent[c]) * centre);
        k[c] = static_cast<float> (maths::tan (pi / 4.0 - std::min (0.4 * sampleRate, cutoff) * (pi / sampleRate)));
    }
#endif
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

// saturate (x, drive) over a run in place, the same floats, four to a step where
// the processor has SSE2.
inline void saturateRun (float* x, int count, float drive) noexcept
{
    int t = 0;
#if VESK_VECTOR_SSE2
    const auto k = _mm_set1_ps (drive);
    for (; t + 4 <= count; t += 4)
        _mm_storeu_ps (x + t, _mm_div_ps (maths::tanh (_mm_mul_ps (_mm_loadu_ps (x + t), k)), k));
#endif
    for (; t < count; ++t)
        x[t] = saturate (x[t], drive);
}

// Linear congruential generator; gives a uniform sample in [-1, 1) from the top
// 24 bits of the state.
inline float noiseOf (std::uint32_t state) noexcept
{
    return static_cast<float> (state >> 8) * 0x1.0p-23f - 1.0f;
}

inline float nextNoise (std::uint32_t& state) noexcept
{
    state = state * 1664525u + 1013904223u;
    return noiseOf (state);
}

// Two steps of the generator at once, the same samples as two calls of nextNoise:
// the second state comes from the first's predecessor by the doubled step
// (a^2 and (a + 1) c, modulo 2^32), so the pair waits on one product, not two.
inline StereoFrame nextNoisePair (std::uint32_t& state) noexcept
{
    const auto first = state * 1664525u + 1013904223u;
    state = state * (1664525u * 1664525u) + (1664525u + 1u) * 1013904223u;
    return { noiseOf (first), noiseOf (state) };
}

// A turn of the unit circle by `cycles`: its cosine and sine.
struct Rotation
{
    double cosine = 1.0;
    double sine = 0.0;

    static Rotation of (double cycles) noexcept { return { maths::cosCycles (cycles), maths::sinCycles (cycles) }; }

    // The same for an oscillator's step of a few hertz, which may change every frame,
    // from the first terms of the series: for turns up to 0.01 radians the next terms
    // lie below 1e-20, so only rounding (a few units in the last place) stands
    // between these and `of`'s values. Larger turns take `of`.
    static Rotation ofSmallStep (double cycles) noexcept
    {
        const auto a = twoPi * cycles;
        if (! (std::fabs (a) <= 0.01))
            return of (cycles);
        const auto a2 = a * a;
        return { 1.0 - a2 * (0.5 - a2 * (1.0 / 24 - a2 * (1.0 / 720))),
                 a * (1.0 - a2 * (1.0 / 6 - a2 * (1.0 / 120 - a2 * (1.0 / 5040)))) };
    }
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
        if (VESK_RARELY (--framesToSync <= 0))
        {
            const auto fresh = freshAt (phase);
            cosine = fresh.cosine;
            sine = fresh.sine;
            framesToSync = syncInterval;
            return;
        }
        const auto c = cosine * step.cosine - sine * step.sine;
        sine = sine * step.cosine + cosine * step.sine;
        cosine = c;
    }

    // Moves `phase` on by `step` a frame for `count` frames (at most maxRun) and gives
    // each frame's sine and cosine. Each frame's vector is the stretch's starting one
    // turned by its number of steps, from a table of those turns kept while the step
    // stays put, so that no frame waits on the one before; the vector is taken afresh
    // at the phase once `syncInterval` frames have gone by. `phases`, unless null,
    // receives each frame's phase.
    void followRun (double& phase, double step, double* sines, double* cosines, int count,
                    double* phases = nullptr) noexcept
    {
        followRunOf<true> (phase, step, sines, cosines, count, phases);
    }

    // The same for a sweep that needs only the cosines (`sines` is not written).
    void followCosines (double& phase, double step, double* cosines, int count, double* phases) noexcept
    {
        followRunOf<false> (phase, step, nullptr, cosines, count, phases);
    }

    void forget() noexcept { framesToSync = 0; }

    // The sine and cosine `offset` further on.
    double sineAt (const Rotation& offset) const noexcept { return sine * offset.cosine + cosine * offset.sine; }
    double cosineAt (const Rotation& offset) const noexcept { return cosine * offset.cosine - sine * offset.sine; }

    double sine = 0.0;
    double cosine = 1.0;

private:
    template <bool withSines>
    void followRunOf (double& phase, double step, double* sines, double* cosines, int count, double* phases) noexcept
    {
        if (step != tableStep || count > tableLength)
            fillTable (step, count);
        if (framesToSync <= 0)
        {
            const auto fresh = freshAt (phase);
            cosine = fresh.cosine;
            sine = fresh.sine;
            framesToSync = syncInterval;
        }
        const auto c = cosine, s = sine;
        auto p = phase;
        for (int t = 0; t < count; ++t)
        {
            p = wrapStep (p + step);
            if (phases != nullptr)
                phases[t] = p;
            if constexpr (withSines)
                sines[t] = s * turnCosine[t] + c * turnSine[t];
            cosines[t] = c * turnCosine[t] - s * turnSine[t];
        }
        phase = p;
        sine = s * turnCosine[count - 1] + c * turnSine[count - 1];
        cosine = cosines[count - 1];
        framesToSync -= count;
    }

    // The vector at `phase` taken afresh, out of line: it is rare, and its series
    // kept in a loop of turns would crowd the turns' registers. It sees nothing of
    // the phasor, so a loop can keep the phasor in registers.
    VESK_OUT_OF_LINE static Rotation freshAt (double phase) noexcept { return Rotation::of (phase); }

    // The turns by 1, 2, ... `count` steps.
    VESK_OUT_OF_LINE void fillTable (double step, int count) noexcept
    {
        for (int t = 0; t < count; ++t)
        {
            turnCosine[t] = maths::cosCycles ((t + 1) * step);
            turnSine[t] = maths::sinCycles ((t + 1) * step);
        }
        tableStep = step;
        tableLength = count;
    }

    int framesToSync = 0;
    double tableStep = std::numeric_limits<double>::quiet_NaN();
    int tableLength = 0;
    double turnCosine[maxRun] {}, turnSine[maxRun] {};
};

// A pitch-shifting voice on `line`: two taps half a cycle apart sweep a window of
// `window` frames that starts `offset` frames back, crossfaded by a raised cosine
// so each fades out as it wraps. Over a run of frames: each frame the phase takes
// its `step`, the taps read, and `in` is written; for runs no longer than the
// line's longestSweptRun (offset).
inline void shiftRun (DelayLine& line, double& phase, Phasor& sweep, double step, double window, double offset,
                      const float* in, float* out, int count) noexcept
{
    double phases[maxRun], cosines[maxRun];
    sweep.followCosines (phase, step, cosines, count, phases);
    double delayP[maxRun], delayQ[maxRun];
    float fade[maxRun];
    int t = 0;
#if VESK_VECTOR_SSE2
    // Two frames to a step, each lane as the scalar form below: maxpd hands back
    // its second operand, 1, where the first is NaN, as std::max (1.0, x) does, and
    // the wrap picks one of its three results by masks.
    const auto one = _mm_set1_pd (1.0), half = _mm_set1_pd (0.5);
    const auto span = _mm_set1_pd (window), start = _mm_set1_pd (offset);
    for (; t + 2 <= count; t += 2)
    {
        const auto p = _mm_loadu_pd (phases + t);
        _mm_storeu_pd (delayP + t, _mm_max_pd (_mm_add_pd (_mm_mul_pd (p, span), start), one));
        const auto q = _mm_add_pd (p, half);
        const auto over = _mm_cmpge_pd (q, one), under = _mm_cmplt_pd (q, _mm_setzero_pd());
        const auto wrapped = _mm_or_pd (_mm_or_pd (_mm_and_pd (over, _mm_sub_pd (q, one)), _mm_and_pd (under, _mm_add_pd (q, one))),
                                        _mm_andnot_pd (_mm_or_pd (over, under), q));
        _mm_storeu_pd (delayQ + t, _mm_max_pd (_mm_add_pd (_mm_mul_pd (wrapped, span), start), one));
        const auto fades = _mm_cvtpd_ps (_mm_sub_pd (half, _mm_mul_pd (half, _mm_loadu_pd (cosines + t))));
        _mm_store_ss (fade + t, fades);
        _mm_store_ss (fade + t + 1, _mm_shuffle_ps (fades, fades, _MM_SHUFFLE (1, 1, 1, 1)));
    }
#endif
    for (; t < count; ++t)
    {
        delayP[t] = std::max (1.0, phases[t] * window + offset);
        delayQ[t] = std::max (1.0, wrapStep (phases[t] + 0.5) * window + offset);
        fade[t] = static_cast<float> (0.5 - 0.5 * cosines[t]);
    }
    float tapP[maxRun], tapQ[maxRun];
    line.readRun (delayP, tapP, count);
    line.readRun (delayQ, tapQ, count);
    line.writeRun (in, count);
    for (t = 0; t < count; ++t)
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

    // A NaN or infinite input sample counts as silence; an enormous one is held to
    // the input bound.
    StereoFrame input (int i) const noexcept { return { boundedInput (left[i]), boundedInput (right[i]) }; }

    // The inputs of `frames` frames from `start` on, each channel into its own array;
    // four frames at a time where the processor has SSE2.
    void inputs (int start, int frames, float* inLeft, float* inRight) const noexcept
    {
        int t = 0;
#if VESK_VECTOR_SSE2
        for (; t + 4 <= frames; t += 4)
        {
            _mm_storeu_ps (inLeft + t, boundedInput (_mm_loadu_ps (left + start + t)));
            _mm_storeu_ps (inRight + t, boundedInput (_mm_loadu_ps (right + start + t)));
        }
#endif
        for (; t < frames; ++t)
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
