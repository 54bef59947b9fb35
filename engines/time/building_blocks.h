#pragma once

#include "delay_line.h"
#include "engines/single_precision_tanh.h"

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

// The first-order all-pass coefficient (1 - t) / (1 + t), t = tan (angle), rounded
// to float, for each of `count` angles: the float the library's tan gives, without
// its cost. The tangent comes from its sine and cosine series (good to about 1e-15
// up to 0.4 pi, which moves the double coefficient by a few hundred units in its
// last place at most); when the coefficient lies so near the middle between two
// floats that this could round it the other way, or so near 0 that it is all
// rounding, or the angle lies outside the series' range, the library decides.
inline void allpassCoefficients (const double* angles, float* out, int count) noexcept
{
    constexpr int most = 128;
    const auto n = std::min (count, most);
    double coefficient[most];
    for (int t = 0; t < n; ++t)
    {
        const auto w = angles[t];
        const auto w2 = w * w;
        const auto sine = w * (1.0 - w2 * (1.0 / 6.0) * (1.0 - w2 * (1.0 / 20.0) * (1.0 - w2 * (1.0 / 42.0)
                          * (1.0 - w2 * (1.0 / 72.0) * (1.0 - w2 * (1.0 / 110.0) * (1.0 - w2 * (1.0 / 156.0)
                          * (1.0 - w2 * (1.0 / 210.0) * (1.0 - w2 * (1.0 / 272.0) * (1.0 - w2 * (1.0 / 342.0))))))))));
        const auto cosine = 1.0 - w2 * 0.5 * (1.0 - w2 * (1.0 / 12.0) * (1.0 - w2 * (1.0 / 30.0) * (1.0 - w2 * (1.0 / 56.0)
                            * (1.0 - w2 * (1.0 / 90.0) * (1.0 - w2 * (1.0 / 132.0) * (1.0 - w2 * (1.0 / 182.0)
                            * (1.0 - w2 * (1.0 / 240.0) * (1.0 - w2 * (1.0 / 306.0) * (1.0 - w2 * (1.0 / 380.0))))))))));
        const auto tangent = sine / cosine;
        coefficient[t] = (1.0 - tangent) / (1.0 + tangent);
        out[t] = static_cast<float> (coefficient[t]);
    }
    // The 29 bits a double loses on its way to a float: within 2^16 of the half-way
    // pattern, a few hundred units of error could tip the rounding.
    constexpr std::uint64_t dropped = (std::uint64_t { 1 } << 29) - 1;
    constexpr std::uint64_t halfWay = std::uint64_t { 1 } << 28;
    constexpr std::uint64_t margin = std::uint64_t { 1 } << 16;
    for (int t = 0; t < n; ++t)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &coefficient[t], sizeof bits);
        const auto low = bits & dropped;
        const auto nearHalfWay = low + margin > halfWay && low < halfWay + margin;
        if (nearHalfWay || ! (std::fabs (coefficient[t]) >= 1.0 / 64.0) || ! (std::fabs (angles[t]) <= 1.3))
        {
            const auto tangent = std::tan (angles[t]);
            out[t] = static_cast<float> ((1.0 - tangent) / (1.0 + tangent));
        }
    }
}

// First-order all-pass stages on two channels side by side, in place on `x`: in
// each stage y = z - k x, the state z becomes x + k y (flushed) and y goes on. The
// two channels' states sit in pairs, and where the processor has vector registers
// both channels take each step in one instruction, the same floats as one by one.
inline void allpassStagesPair (float (*states)[2], int stages, const float* k, float* x) noexcept
{
#if VESK_TANH_LANES_SSE2
    const auto pair = [] (const float* p) { return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)); };
    const auto store = [] (float* p, __m128 v) { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); };
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto threshold = _mm_set1_ps (flushThreshold);
    const auto pole = pair (k);
    // The signal pair goes in and out lane by lane: it has just been worked out one
    // float at a time, and a wide load of two narrow stores would stall the chain.
    auto v = _mm_setr_ps (x[0], x[1], 0.0f, 0.0f);
    for (int i = 0; i < stages; ++i)
    {
        const auto y = _mm_sub_ps (pair (states[i]), _mm_mul_ps (pole, v));
        const auto z = _mm_add_ps (v, _mm_mul_ps (pole, y));
        const auto tiny = _mm_cmplt_ps (_mm_and_ps (z, magnitude), threshold);
        store (states[i], _mm_andnot_ps (tiny, z));
        v = y;
    }
    x[0] = _mm_cvtss_f32 (v);
    x[1] = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
#else
    for (int i = 0; i < stages; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto y = states[i][c] - k[c] * x[c];
            states[i][c] = flushTiny (x[c] + k[c] * y);
            x[c] = y;
        }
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

// tanh in single precision, the same on every float as the C library's.
inline float saturate (float x) noexcept
{
    return singlePrecisionTanh (x);
}

// Drive-normalised saturation: small signals keep unit gain whatever the drive.
inline float saturate (float x, float drive) noexcept
{
    return saturate (drive * x) / drive;
}

// saturate (x, drive) over a run in place, the same floats, several to a step.
inline void saturateRun (float* x, int count, float drive) noexcept
{
    scaledTanhRun (x, count, drive);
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

    // The same turn for a step that changes every frame (a rotor speeding up): the
    // series above with its divisions taken as products by the reciprocals, which
    // moves the result by at most a few units in the last place of a double and
    // spares nine divisions a call.
    static Rotation ofStep (double cycles) noexcept
    {
        const auto a = twoPi * cycles;
        if (! (std::fabs (a) < 0.05))
            return { std::cos (a), std::sin (a) };
        return ofSmallAngle (a);
    }

    // The series of ofStep for an angle `a` in radians below 0.05.
    static Rotation ofSmallAngle (double a) noexcept
    {
        const auto a2 = a * a;
        return { 1.0 - a2 * 0.5 * (1.0 - a2 * (1.0 / 12.0) * (1.0 - a2 * (1.0 / 30.0) * (1.0 - a2 * (1.0 / 56.0)
                 * (1.0 - a2 * (1.0 / 90.0))))),
                 a * (1.0 - a2 * (1.0 / 6.0) * (1.0 - a2 * (1.0 / 20.0) * (1.0 - a2 * (1.0 / 42.0)
                 * (1.0 - a2 * (1.0 / 72.0))))) };
    }

    // ofStep for each of `count` steps, the same values: the series runs for every
    // step side by side, and the library then only for the rare large ones.
    static void ofSteps (const double* cycles, double* cosines, double* sines, int count) noexcept
    {
        for (int t = 0; t < count; ++t)
        {
            const auto turn = ofSmallAngle (twoPi * cycles[t]);
            cosines[t] = turn.cosine;
            sines[t] = turn.sine;
        }
        for (int t = 0; t < count; ++t)
        {
            const auto a = twoPi * cycles[t];
            if (! (std::fabs (a) < 0.05))
            {
                cosines[t] = std::cos (a);
                sines[t] = std::sin (a);
            }
        }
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

    // Follows a stretch of `count` phases (at most maxRun), each `steps[t]` on from
    // the one before, as `follow (phases[t], Rotation::ofStep (steps[t]))` frame by
    // frame does, and gives each frame's sine: for an oscillator whose speed moves
    // every frame, with the turns of the whole stretch worked out first.
    void followSteps (const double* phases, const double* steps, double* sines, int count) noexcept
    {
        double turnCosine[maxRun], turnSine[maxRun];
        Rotation::ofSteps (steps, turnCosine, turnSine, count);
        // The vector is followed in locals, as `sines` could be where it is kept.
        auto s = sine, c = cosine;
        for (int t = 0; t < count; ++t)
            sines[t] = turnOrSync (c, s, turnCosine[t], turnSine[t], phases[t]);
        sine = s;
        cosine = c;
    }

    // followSteps for two phasors at once: each frame's turn waits on the one
    // before, so the two chains run side by side rather than one after the other.
    static void followSteps (Phasor& a, const double* phasesA, const double* stepsA, double* sinesA, Phasor& b,
                             const double* phasesB, const double* stepsB, double* sinesB, int count) noexcept
    {
        double turnCosine[2][maxRun], turnSine[2][maxRun];
        Rotation::ofSteps (stepsA, turnCosine[0], turnSine[0], count);
        Rotation::ofSteps (stepsB, turnCosine[1], turnSine[1], count);
        auto sa = a.sine, ca = a.cosine, sb = b.sine, cb = b.cosine;
        for (int t = 0; t < count; ++t)
        {
            sinesA[t] = a.turnOrSync (ca, sa, turnCosine[0][t], turnSine[0][t], phasesA[t]);
            sinesB[t] = b.turnOrSync (cb, sb, turnCosine[1][t], turnSine[1][t], phasesB[t]);
        }
        a.sine = sa;
        a.cosine = ca;
        b.sine = sb;
        b.cosine = cb;
    }

    void forget() noexcept { framesToSync = 0; }

    // The sine and cosine `offset` further on.
    double sineAt (const Rotation& offset) const noexcept { return sine * offset.cosine + cosine * offset.sine; }
    double cosineAt (const Rotation& offset) const noexcept { return cosine * offset.cosine - sine * offset.sine; }

    double sine = 0.0;
    double cosine = 1.0;

private:
    // One frame of followSteps on the vector (c, s): the turn, or the library's
    // values at `phase` when the vector is due to be taken afresh.
    double turnOrSync (double& c, double& s, double turnCosine, double turnSine, double phase) noexcept
    {
        if (--framesToSync > 0)
        {
            const auto turned = c * turnCosine - s * turnSine;
            s = s * turnCosine + c * turnSine;
            c = turned;
        }
        else
        {
            const auto angle = twoPi * phase;
            c = std::cos (angle);
            s = std::sin (angle);
            framesToSync = syncInterval;
        }
        return s;
    }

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
