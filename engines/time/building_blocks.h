#pragma once

#include "delay_line.h"
#include "engines/single_precision_tanh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// Small pieces shared by the Time engine's product routines. Every routine uses
// these exact forms, so two products that filter, diffuse or modulate the same way
// also round the same way. Signals are single precision; phases, delay positions
// and coefficients are double precision.

// The few routines whose every call must be unrolled in place: a loop over frames
// that calls one otherwise waits on a call in its one long chain of steps.
#if defined(__GNUC__) || defined(__clang__)
 #define VESK_ALWAYS_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
 #define VESK_ALWAYS_INLINE __forceinline
#else
 #define VESK_ALWAYS_INLINE inline
#endif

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

#if VESK_TANH_LANES_SSE2
// Two doubles side by side, for the series below.
struct DoublePair
{
    __m128d v;
    explicit DoublePair (double x) noexcept : v (_mm_set1_pd (x)) {}
    DoublePair (__m128d x) noexcept : v (x) {}
};
inline DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return _mm_add_pd (a.v, b.v); }
inline DoublePair operator- (DoublePair a, DoublePair b) noexcept { return _mm_sub_pd (a.v, b.v); }
inline DoublePair operator* (DoublePair a, DoublePair b) noexcept { return _mm_mul_pd (a.v, b.v); }
inline DoublePair operator/ (DoublePair a, DoublePair b) noexcept { return _mm_div_pd (a.v, b.v); }
#endif

// A constant stored twice, as a double or as a pair of lanes.
template <typename Real>
inline Real constantLanes (const double* twice) noexcept
{
    return twice[0];
}

#if VESK_TANH_LANES_SSE2
template <>
inline DoublePair constantLanes<DoublePair> (const double* twice) noexcept
{
    return _mm_load_pd (twice);
}
#endif

// The tangent's sine and cosine series at the angles `w` (a double, or a pair of
// them where the processor has vector registers), good to about 1e-15 up to 0.4 pi.
// Both are nestings 1 - (w2 * (1 / n)) * inner, innermost first; each is taken as
// 1 + (w2 * (-1 / n)) * inner, which gives the same double (negating is exact and
// rounding symmetric) without a copy of the 1 at every step. The nestings can be
// taken in parts (`nest`), so that a loop can spread one angle's long chain of
// dependent steps over several of its rounds.
template <typename Real>
struct AllpassTangentSeries
{
    static constexpr int nestings = 10; // the cosine's; the sine has one fewer

    Real w;
    Real sine = constantLanes<Real> (one);
    Real cosine = constantLanes<Real> (one);

    explicit AllpassTangentSeries (Real angle) noexcept : w (angle) {}

    // Takes the nestings from `first` up to (not including) `last`.
    void nest (int first, int last) noexcept
    {
        const auto w2 = w * w;
        for (int i = first; i < last; ++i)
        {
            if (i < nestings - 1)
                sine = constantLanes<Real> (one) + (w2 * constantLanes<Real> (sineSteps[i])) * sine;
            cosine = constantLanes<Real> (one) + (w2 * constantLanes<Real> (cosineSteps[i])) * cosine;
        }
    }

    Real tangent() const noexcept { return (w * sine) / cosine; }

    // 1 and the -1 / n of the nestings, innermost first, each written twice so a
    // pair of lanes can load it at once.
    alignas (16) static constexpr double one[2] = { 1.0, 1.0 };
    alignas (16) static constexpr double sineSteps[nestings - 1][2] = {
        { -1.0 / 342.0, -1.0 / 342.0 }, { -1.0 / 272.0, -1.0 / 272.0 }, { -1.0 / 210.0, -1.0 / 210.0 },
        { -1.0 / 156.0, -1.0 / 156.0 }, { -1.0 / 110.0, -1.0 / 110.0 }, { -1.0 / 72.0, -1.0 / 72.0 },
        { -1.0 / 42.0, -1.0 / 42.0 },   { -1.0 / 20.0, -1.0 / 20.0 },   { -1.0 / 6.0, -1.0 / 6.0 }
    };
    alignas (16) static constexpr double cosineSteps[nestings][2] = {
        { -1.0 / 380.0, -1.0 / 380.0 }, { -1.0 / 306.0, -1.0 / 306.0 }, { -1.0 / 240.0, -1.0 / 240.0 },
        { -1.0 / 182.0, -1.0 / 182.0 }, { -1.0 / 132.0, -1.0 / 132.0 }, { -1.0 / 90.0, -1.0 / 90.0 },
        { -1.0 / 56.0, -1.0 / 56.0 },   { -1.0 / 30.0, -1.0 / 30.0 },   { -1.0 / 12.0, -1.0 / 12.0 },
        { -0.5, -0.5 }
    };
};

// When the series' coefficient lies so near the middle between two floats that its
// error could round it the other way (within 2^16 of the half-way pattern in the
// 29 bits a double loses on its way to a float, against a few hundred units of
// error), or so near 0 that it is all rounding, or the angle lies outside the
// series' range, the library decides.
constexpr std::uint64_t allpassDroppedBits = (std::uint64_t { 1 } << 29) - 1;
constexpr std::uint64_t allpassHalfWay = std::uint64_t { 1 } << 28;
constexpr std::uint64_t allpassMargin = std::uint64_t { 1 } << 16;
constexpr double allpassSmallest = 1.0 / 64.0;
constexpr double allpassWidestAngle = 1.3;

inline bool allpassSeriesUnsure (double angle, double coefficient) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &coefficient, sizeof bits);
    const auto low = bits & allpassDroppedBits;
    const auto nearHalfWay = low + allpassMargin > allpassHalfWay && low < allpassHalfWay + allpassMargin;
    return nearHalfWay || ! (std::fabs (coefficient) >= allpassSmallest) || ! (std::fabs (angle) <= allpassWidestAngle);
}

inline float allpassCoefficientFromLibrary (double angle) noexcept
{
    const auto tangent = std::tan (angle);
    return static_cast<float> ((1.0 - tangent) / (1.0 + tangent));
}

// The first-order all-pass coefficients (1 - t) / (1 + t), t = tan (angle), rounded
// to float, for one frame's two cut-offs (both channels): the floats the library's
// tan gives, without its cost (the series above, and the library where the series
// is unsure). They come in three steps, so that a loop can take each for another
// frame: `start` takes the angles and the first half of the series' nestings,
// `nest` the rest, and `finish` hands out the coefficients. Where the processor has vector registers
// both series run side by side, and one test of the pair finds the rare angles the
// library decides.
class AllpassCoefficientPair
{
public:
    static constexpr int firstHalf = 5;

    // Starts on the cut-offs `ratios[c] * centre` in hertz, each held between 20 Hz
    // and 0.4 of the rate, as angles pi * cut-off / rate.
    void start (const double* ratios, double centre, double sampleRate) noexcept
    {
#if VESK_TANH_LANES_SSE2
        // Both channels' angles in one register: the series waits on them.
        const auto hertz = _mm_mul_pd (_mm_loadu_pd (ratios), _mm_set1_pd (centre));
        const auto held = _mm_min_pd (_mm_max_pd (hertz, _mm_set1_pd (20.0)), _mm_set1_pd (0.4 * sampleRate));
        series = AllpassTangentSeries<DoublePair> (_mm_div_pd (_mm_mul_pd (held, _mm_set1_pd (pi)), _mm_set1_pd (sampleRate)));
        series.nest (0, firstHalf);
#else
        for (int c = 0; c < 2; ++c)
        {
            series[c] = AllpassTangentSeries<double> (std::min (0.4 * sampleRate, std::max (20.0, ratios[c] * centre)) * pi
                                                      / sampleRate);
            series[c].nest (0, firstHalf);
        }
#endif
    }

    void nest() noexcept
    {
#if VESK_TANH_LANES_SSE2
        series.nest (firstHalf, series.nestings);
#else
        for (auto& channel : series)
            channel.nest (firstHalf, channel.nestings);
#endif
    }

    void finish (float* out) noexcept
    {
#if VESK_TANH_LANES_SSE2
        const auto tangent = series.tangent();
        const DoublePair one (1.0);
        const auto coefficient = ((one - tangent) / (one + tangent)).v;
        _mm_storel_pi (reinterpret_cast<__m64*> (out), _mm_cvtpd_ps (coefficient));
        // The dropped bits are the low 29 of each double's low half: near the
        // half-way pattern when strictly between it less and plus the margin.
        const auto low = _mm_and_si128 (_mm_castpd_si128 (coefficient), _mm_set1_epi32 (static_cast<int> (allpassDroppedBits)));
        const auto nearHalfWay = _mm_and_si128 (
            _mm_cmpgt_epi32 (low, _mm_set1_epi32 (static_cast<int> (allpassHalfWay - allpassMargin))),
            _mm_cmplt_epi32 (low, _mm_set1_epi32 (static_cast<int> (allpassHalfWay + allpassMargin))));
        const auto magnitude = _mm_castsi128_pd (_mm_set_epi32 (0x7fffffff, -1, 0x7fffffff, -1));
        const auto outside = _mm_or_pd (_mm_cmpnge_pd (_mm_and_pd (coefficient, magnitude), _mm_set1_pd (allpassSmallest)),
                                        _mm_cmpnle_pd (_mm_and_pd (series.w.v, magnitude), _mm_set1_pd (allpassWidestAngle)));
        if ((_mm_movemask_ps (_mm_castsi128_ps (nearHalfWay)) & 0x5) == 0 && _mm_movemask_pd (outside) == 0)
            return;
        double angles[2], coefficients[2];
        _mm_storeu_pd (angles, series.w.v);
        _mm_storeu_pd (coefficients, coefficient);
        for (int t = 0; t < 2; ++t)
            if (allpassSeriesUnsure (angles[t], coefficients[t]))
                out[t] = allpassCoefficientFromLibrary (angles[t]);
#else
        for (int c = 0; c < 2; ++c)
        {
            const auto tangent = series[c].tangent();
            const auto coefficient = (1.0 - tangent) / (1.0 + tangent);
            out[c] = allpassSeriesUnsure (series[c].w, coefficient) ? allpassCoefficientFromLibrary (series[c].w)
                                                                    : static_cast<float> (coefficient);
        }
#endif
    }

private:
    static constexpr double pi = twoPi / 2.0;
#if VESK_TANH_LANES_SSE2
    AllpassTangentSeries<DoublePair> series { DoublePair (0.0) };
#else
    AllpassTangentSeries<double> series[2] { AllpassTangentSeries<double> (0.0), AllpassTangentSeries<double> (0.0) };
#endif
};

// First-order all-pass stages on two channels side by side, in place on `x`: in
// each stage y = z - k x, the state z becomes x + k y (flushed) and y goes on. The
// two channels' states sit in pairs, and where the processor has vector registers
// both channels take each step in one instruction, the same floats as one by one.
#if VESK_TANH_LANES_SSE2
namespace allpasslanes
{
// A pair of floats to and from the low lanes, in one 8-byte move (through memcpy,
// so that the floats' memory is never read or written as another type).
inline __m128 loadPair (const float* p) noexcept
{
    double pair;
    std::memcpy (&pair, p, sizeof pair);
    return _mm_castpd_ps (_mm_set_sd (pair));
}

inline void storePair (float* p, __m128 v) noexcept
{
    const auto pair = _mm_cvtsd_f64 (_mm_castps_pd (v));
    std::memcpy (p, &pair, sizeof pair);
}

inline __m128 flushTiny (__m128 z) noexcept
{
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    return _mm_andnot_ps (_mm_cmplt_ps (_mm_and_ps (z, magnitude), _mm_set1_ps (flushThreshold)), z);
}

// `Stages` stages on the pair in the low lanes of `v`, unrolled. Two stages' state
// updates share one instruction each: their states lie side by side, so the low
// lanes carry the first stage and the high lanes the second. The states are
// stored as they come and flushed when they are next loaded, where nothing waits
// on them, instead of at the end of the chain of steps the frame waits on;
// flushStates leaves them as the stepwise form would.
template <int Stages>
VESK_ALWAYS_INLINE __m128 stages (float (*states)[2], __m128 pole, __m128 v) noexcept
{
    const auto poles = _mm_movelh_ps (pole, pole);
    for (int i = 0; i + 1 < Stages; i += 2)
    {
        const auto z = flushTiny (_mm_loadu_ps (states[i]));
        const auto first = _mm_sub_ps (z, _mm_mul_ps (poles, v));
        const auto second = _mm_sub_ps (_mm_movehl_ps (z, z), _mm_mul_ps (poles, first));
        _mm_storeu_ps (states[i], _mm_add_ps (_mm_movelh_ps (v, first), _mm_mul_ps (poles, _mm_movelh_ps (first, second))));
        v = second;
    }
    if (Stages % 2 != 0)
    {
        const auto y = _mm_sub_ps (flushTiny (loadPair (states[Stages - 1])), _mm_mul_ps (pole, v));
        storePair (states[Stages - 1], _mm_add_ps (v, _mm_mul_ps (pole, y)));
        v = y;
    }
    return v;
}

template <int Stages>
inline void flushStates (float (*states)[2]) noexcept
{
    for (int i = 0; i + 1 < Stages; i += 2)
        _mm_storeu_ps (states[i], flushTiny (_mm_loadu_ps (states[i])));
    if (Stages % 2 != 0)
        storePair (states[Stages - 1], flushTiny (loadPair (states[Stages - 1])));
}

} // namespace allpasslanes
#endif

// Calls `body` with std::integral_constant<int, n> for a count n of stages from 1
// to 12 (any other count does nothing), so that the stages run unrolled.
template <typename Body>
VESK_ALWAYS_INLINE void withStageCount (int count, Body&& body)
{
    switch (count)
    {
        case 1: return body (std::integral_constant<int, 1> {});
        case 2: return body (std::integral_constant<int, 2> {});
        case 3: return body (std::integral_constant<int, 3> {});
        case 4: return body (std::integral_constant<int, 4> {});
        case 5: return body (std::integral_constant<int, 5> {});
        case 6: return body (std::integral_constant<int, 6> {});
        case 7: return body (std::integral_constant<int, 7> {});
        case 8: return body (std::integral_constant<int, 8> {});
        case 9: return body (std::integral_constant<int, 9> {});
        case 10: return body (std::integral_constant<int, 10> {});
        case 11: return body (std::integral_constant<int, 11> {});
        case 12: return body (std::integral_constant<int, 12> {});
        default: return;
    }
}

template <int Stages>
VESK_ALWAYS_INLINE void allpassStagesPair (float (*states)[2], const float* k, float* x) noexcept
{
#if VESK_TANH_LANES_SSE2
    const auto v = allpasslanes::stages<Stages> (states, allpasslanes::loadPair (k), _mm_setr_ps (x[0], x[1], 0.0f, 0.0f));
    allpasslanes::flushStates<Stages> (states);
    x[0] = _mm_cvtss_f32 (v);
    x[1] = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
#else
    for (int i = 0; i < Stages; ++i)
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

VESK_ALWAYS_INLINE void allpassStagesPair (float (*states)[2], int stages, const float* k, float* x) noexcept
{
    withStageCount (stages, [&] (auto count) { allpassStagesPair<decltype (count)::value> (states, k, x); });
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
        if (! smallTurns (cycles, cosines, sines, count))
            return;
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

private:
    // The series for every step; whether any step was large (or not a number) is
    // gathered on the way, so that a stretch of small ones, the rule, skips the
    // library's pass. Four steps to an instruction where the processor has AVX2.
    static bool smallTurns (const double* cycles, double* cosines, double* sines, int count) noexcept
    {
#if VESK_TANH_LANES_AVX2
        if (widelanes::hasAvx2())
            return smallTurnsWide (cycles, cosines, sines, count);
#endif
        return smallTurnsOf (cycles, cosines, sines, count);
    }

#if VESK_TANH_LANES_AVX2
    __attribute__ ((target ("avx2"))) static bool smallTurnsWide (const double* cycles, double* cosines, double* sines,
                                                                  int count) noexcept
    {
        return smallTurnsOf (cycles, cosines, sines, count);
    }
#endif

    VESK_ALWAYS_INLINE static bool smallTurnsOf (const double* cycles, double* cosines, double* sines, int count) noexcept
    {
        auto large = 0.0;
        for (int t = 0; t < count; ++t)
        {
            const auto a = twoPi * cycles[t];
            const auto turn = ofSmallAngle (a);
            cosines[t] = turn.cosine;
            sines[t] = turn.sine;
            large = std::fabs (a) < 0.05 ? large : 1.0;
        }
        return large != 0.0;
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

    // Follows two stretches of `count` phases (at most maxRun), each `steps[t]` on from
    // the one before, as `follow (phases[t], Rotation::ofStep (steps[t]))` frame by
    // frame does, and gives each frame's sine: for oscillators whose speed moves
    // every frame, with the turns of the whole stretch worked out first. Each frame's
    // turn waits on the one before, so the two chains run side by side rather than
    // one after the other.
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

// A chain of all-pass stages on both channels whose output is fed back to its
// input, x = in + feedback * (the last output), the output flushed: the phaser's
// core. The fed-back pair stays in a register from frame to frame, as it is the
// one value each frame waits on, and where the processor has vector registers the
// frame's input and mix take both channels at once too.
class AllpassFeedbackPair
{
public:
    AllpassFeedbackPair (float (*allpassStates)[2], int stageCount, float feedbackGain, const float* fedBack) noexcept
        : states (allpassStates), stages (stageCount)
    {
#if VESK_TANH_LANES_SSE2
        gain = _mm_set1_ps (feedbackGain);
        fed = allpasslanes::loadPair (fedBack);
#else
        gain = feedbackGain;
        fed = { fedBack[0], fedBack[1] };
#endif
    }

    // Frame `f` of the run through the chain with the pair of coefficients `k`,
    // in place: the run's input (a non-finite sample counts as silence) in, and the
    // run's mix of it with the output out.
    VESK_ALWAYS_INLINE void process (const FrameRun& run, int f, const float* k) noexcept
    {
#if VESK_TANH_LANES_SSE2
        const auto raw = _mm_unpacklo_ps (_mm_load_ss (run.left + f), _mm_load_ss (run.right + f));
        const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const auto finite = _mm_cmplt_ps (_mm_and_ps (raw, magnitude), _mm_set1_ps (std::numeric_limits<float>::infinity()));
        const auto in = _mm_and_ps (raw, finite);
        const auto x = _mm_add_ps (in, _mm_mul_ps (gain, fed));
        const auto pole = allpasslanes::loadPair (k);
        auto y = x;
        withStageCount (stages, [&] (auto count) { y = allpasslanes::stages<decltype (count)::value> (states, pole, x); });
        fed = allpasslanes::flushTiny (y);
        const auto out = _mm_add_ps (in, _mm_mul_ps (_mm_sub_ps (fed, in), _mm_set1_ps (run.mix)));
        _mm_store_ss (run.left + f, out);
        _mm_store_ss (run.right + f, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
#else
        const auto in = run.input (f);
        float x[2] = { in.left + gain * fed.left, in.right + gain * fed.right };
        allpassStagesPair (states, stages, k, x);
        fed = { flushTiny (x[0]), flushTiny (x[1]) };
        run.output (f, in, fed);
#endif
    }

    // Leaves the fed-back pair in `fedBack`, and the states as the stepwise form
    // leaves them.
    void save (float* fedBack) const noexcept
    {
#if VESK_TANH_LANES_SSE2
        withStageCount (stages, [&] (auto count) { allpasslanes::flushStates<decltype (count)::value> (states); });
        allpasslanes::storePair (fedBack, fed);
#else
        fedBack[0] = fed.left;
        fedBack[1] = fed.right;
#endif
    }

private:
    float (*states)[2];
    int stages;
#if VESK_TANH_LANES_SSE2
    __m128 gain, fed;
#else
    float gain;
    StereoFrame fed;
#endif
};

// Mid/side width: 0 folds to mono, 1 leaves the pair, 2 doubles the side signal.
inline StereoFrame applyWidth (StereoFrame in, float width) noexcept
{
    const auto mid = (in.left + in.right) * 0.5f;
    const auto side = (in.left - in.right) * 0.5f * width;
    return { mid + side, mid - side };
}

} // namespace vesksuite::timeblocks
