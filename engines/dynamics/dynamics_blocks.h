#pragma once

#include "engines/maths/maths.h"
#include "engines/vector_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Building blocks shared by every routine of the Dynamics and EQ engine and by the
// equaliser display, which draws its curves from the very same filter designs.
// Each routine uses these exact forms, so two products that detect, compress or
// filter the same way also round the same way. Signals, levels and gains are single
// precision; filter coefficients and states and the ballistics exponent are double.
namespace vesksuite::dynamicsblocks
{

// Envelope, gain and filter states this small are set to exactly 0, so silence
// leads to exactly silent tails instead of a slow slide through denormals.
constexpr float flushThreshold = 1.0e-25f;

inline float flushTiny (float x) noexcept
{
    return std::fabs (x) < flushThreshold ? 0.0f : x;
}

inline double flushTiny (double x) noexcept
{
    return std::fabs (x) < 1.0e-25 ? 0.0 : x;
}

//==============================================================================
// Ballistics: a one-pole move toward a target once per sample, with the time
// constant in milliseconds. Times at or below 0.001 ms count as 0.001 ms. The
// step is worked out in double precision and rounded to the single-precision
// state: state - expm1(-1 / (rate t 0.001)) (target - state).
// Times of a few samples or more (the step below 1/32) take the series of
// expm1 to its eighth power, exact to double precision there, which costs a
// fraction of the general form: a time that moves on every sample, like the
// programme-dependent release, is worked out again on every sample.
inline double smoothingCoefficient (float milliseconds, double sampleRate) noexcept
{
    const auto t = milliseconds <= 0.001f ? 0.001f : milliseconds;
    const double x = -1.0 / (sampleRate * static_cast<double> (t) * 0.001);
    if (x > -1.0 / 32.0)
        return -(x + x * x * (1.0 / 2 + x * (1.0 / 6 + x * (1.0 / 24 + x * (1.0 / 120 + x * (1.0 / 720 + x * (1.0 / 5040 + x * (1.0 / 40320))))))));
    return -maths::expm1 (x);
}

// One ballistics step with a coefficient from smoothingCoefficient; the state is
// not flushed (gain smoothers that must keep their last value use this form).
inline float followWith (float& state, float target, double coefficient) noexcept
{
    const auto s = static_cast<double> (state);
    state = static_cast<float> (s + coefficient * (static_cast<double> (target) - s));
    return state;
}

// One ballistics step of an envelope, flushed to 0 below the denormal guard.
inline float followFlushedWith (float& state, float target, double coefficient) noexcept
{
    followWith (state, target, coefficient);
    state = flushTiny (state);
    return state;
}

inline float follow (float& state, float target, float milliseconds, double sampleRate) noexcept
{
    return followWith (state, target, smoothingCoefficient (milliseconds, sampleRate));
}

inline float followFlushed (float& state, float target, float milliseconds, double sampleRate) noexcept
{
    return followFlushedWith (state, target, smoothingCoefficient (milliseconds, sampleRate));
}

//==============================================================================
// Levels and gains. An envelope of 0 reads -240 dB.
// The logarithm is worked out in double and rounded once (the nearest float bar
// rare cases), then scaled in single precision as written: compressors multiply
// the level by up to ratio - 1, so a level one ulp off moves their gain. The
// parallel forms keep the chain from the envelope to the gain short, which a
// feedback detector waits on from sample to sample.
inline float levelDb (float envelope) noexcept
{
    constexpr double log10Of2 = 0.30102999566398119521373889472449;
    return 20.0f * static_cast<float> (maths::quickLog2Parallel (std::max (envelope, 1.0e-12f)) * log10Of2);
}

// 10^(0.05 dB) as written: the exponent 0.05 dB rounded to single precision, the
// power worked out in double and rounded once, so the gain is the nearest float
// to that power (a limiter's ceiling never lands an ulp above the level set).
inline float decibelsToGain (float decibels) noexcept
{
    constexpr double log2Of10 = 3.321928094887362347870319429489;
    return static_cast<float> (maths::quickExp2Parallel (static_cast<double> (0.05f * decibels) * log2Of10));
}

// A gain of 0 dB is exactly 1, so a detector that asks for no reduction skips
// the power (the result is the same bits).
inline float decibelsToGainOrUnity (float decibels) noexcept
{
    return decibels == 0.0f ? 1.0f : decibelsToGain (decibels);
}

// Where the knee of a gain computer starts, in dB above the threshold: below it
// there is no reduction. A width of 0 or less is a hard knee, starting at 0.
inline float kneeStart (float width) noexcept
{
    return width <= 0.0f ? 0.0f : -(width / 2.0f);
}

// The margin by which an envelope must lie below a level in dB, as a gain worked
// out with decibelsToGain, for levelDb certainly to read below that level: it
// covers both conversions' rounding (below 1e-4 dB together) many times over.
// Detectors that sit under their knee skip the logarithm this way.
constexpr float certainlyBelowMarginDb = 0.01f;

// The soft-knee gain computer: the reduction in dB for a level `over` dB above
// the threshold, with slope 1 - 1/ratio and a knee `width` dB wide centred on the
// threshold. A width of 0 or less is a hard knee.
inline float softKneeReduction (float over, float slope, float width) noexcept
{
    if (width <= 0.0f)
        return slope * std::max (over, 0.0f);
    const auto half = width / 2.0f;
    if (over <= -half)
        return 0.0f;
    if (over < half)
    {
        const auto into = over + half;
        return slope * (into * into) / (2.0f * width);
    }
    return slope * over;
}

//==============================================================================
// The last argument and result of a costly function of one value. Parameters and
// the times made from them hardly ever move between samples, so the gains and
// coefficients derived from them are worked out again only when they do, with
// the same expressions: the output does not change by a single bit. (The
// functions memoised give the same result for +0 and -0, which compare equal.)
class ValueMemo
{
public:
    template <typename Function>
    double operator() (float argument, Function&& function) noexcept
    {
        if (! (argument == lastArgument))
        {
            lastArgument = argument;
            lastResult = static_cast<double> (function (argument));
        }
        return lastResult;
    }

    void forget() noexcept { lastArgument = std::numeric_limits<float>::quiet_NaN(); }

private:
    float lastArgument = std::numeric_limits<float>::quiet_NaN();
    double lastResult = 0.0; // a float result is held exactly
};

//==============================================================================
// Biquads after the well-known audio EQ cookbook formulas, normalised by a0 and
// run in transposed direct form II.
enum class FilterType : std::int32_t { lowPass = 0, highPass = 1, bandPass = 2, peak = 3, lowShelf = 4, highShelf = 5 };

// One channel of one band: coefficients, states and the (clamped) design inputs the
// coefficients were made from. The initial state passes audio unchanged, and since
// no real rate equals -1 the first design call always computes coefficients.
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
    double cachedFrequency = -1.0;
    double cachedQ = -1.0;
    double cachedGain = -999.0;
    double cachedSampleRate = -1.0;
    std::int32_t cachedType = 0;
};

// The left channel's section first, then the right channel's.
struct StereoBiquad
{
    BiquadSection left;
    BiquadSection right;
};

// Frequencies are kept between 5 Hz and 0.45 of the rate and Q between 0.2 and
// 20, so every design is stable at every rate. (Written so that a NaN lands on
// the lower limit.)
inline double clampFrequency (double frequency, double sampleRate) noexcept
{
    return std::min (0.45 * sampleRate, std::max (5.0, frequency));
}

inline double clampQ (double q) noexcept
{
    return std::min (20.0, std::max (0.2, q));
}

// The cosine and sine of an angle that moves on by a little at a time (a swept
// formant's design angle, an LFO's phase): on a small move the pair is turned on
// by that move, and worked out afresh on every 32nd move and on any larger one,
// so the turns never add up to more than a few units of the last place (within
// 1e-15 of the exact pair over glides across the whole audio range). Which moves
// are turns depends on the moves alone, not on how the frames come in blocks.
struct TurningAngle
{
    double angle = 0.0;
    double cosW = 1.0;
    double sinW = 0.0;
    int turnsSinceExact = turnsBetweenExact; // the first move is worked out afresh

    static constexpr int turnsBetweenExact = 31;
    static constexpr double largestTurn = 1.0 / 64.0;

    void moveTo (double next) noexcept
    {
        const auto turn = next - angle;
        angle = next;
        if (turnsSinceExact < turnsBetweenExact && std::fabs (turn) < largestTurn)
        {
            // cos and sin of the turn less its first term, to the term below 1e-22.
            const auto t2 = turn * turn;
            const auto cosLessOne = -0.5 * t2 * (1.0 - t2 * (1.0 / 12 - t2 * (1.0 / 360 - t2 * (1.0 / 20160))));
            const auto sinTurn = turn * (1.0 - t2 * (1.0 / 6 - t2 * (1.0 / 120 - t2 * (1.0 / 5040))));
            const auto c = cosW, s = sinW;
            cosW = c + (c * cosLessOne - s * sinTurn);
            sinW = s + (s * cosLessOne + c * sinTurn);
            ++turnsSinceExact;
            return;
        }
        const auto exact = maths::sinCos (next);
        cosW = exact.cos;
        sinW = exact.sin;
        turnsSinceExact = 0;
    }

    // The next move is worked out afresh, whatever its size.
    void forget() noexcept { turnsSinceExact = turnsBetweenExact; }
};

// The cosine and sine of a design's angle 2 pi f / rate, remembered for the
// frequency and rate they were made from: a band whose gain moves on every
// sample while its frequency stands still needs them only once, and one whose
// frequency glides turns them on.
struct DesignAngle
{
    double frequency = -1.0;
    double sampleRate = -1.0;
    TurningAngle w;

    void update (double f, double rate) noexcept
    {
        if (f == frequency && rate == sampleRate)
            return;
        constexpr double twoPi = 6.283185307179586476925286766559;
        if (rate != sampleRate)
            w.forget();
        frequency = f;
        sampleRate = rate;
        w.moveTo (twoPi * f / rate);
    }
};

// Redesigns the section when any clamped input differs from the ones its
// coefficients came from; otherwise the coefficients stay bit for bit. For the
// shelves, Q is the shelf slope, held to [0.25, 1]. `angle` keeps the cosine and
// sine between calls for a caller that designs one band again and again.
inline void designSection (BiquadSection& s, FilterType type, double frequency, double q, double gainDb,
                           double sampleRate, DesignAngle& angle) noexcept
{
    const auto f = clampFrequency (frequency, sampleRate);
    q = clampQ (q);
    const auto code = static_cast<std::int32_t> (type);
    if (s.cachedType == code && s.cachedFrequency == f && s.cachedQ == q && s.cachedGain == gainDb
        && s.cachedSampleRate == sampleRate)
        return;

    s.cachedType = code;
    s.cachedFrequency = f;
    s.cachedQ = q;
    s.cachedGain = gainDb;
    s.cachedSampleRate = sampleRate;

    angle.update (f, sampleRate);
    const auto cosW = angle.w.cosW;
    const auto sinW = angle.w.sinW;
    // 10^(gain / 40), which only the bell and the shelves use.
    const bool withGain = type == FilterType::peak || type == FilterType::lowShelf || type == FilterType::highShelf;
    const auto A = withGain ? maths::quickExp2 (gainDb * (3.321928094887362347870319429489 / 40.0)) : 1.0;
    const auto alpha = sinW / (2.0 * q);

    double b0, b1, b2, a0, a1, a2;
    switch (type)
    {
        case FilterType::lowPass:
            b0 = (1.0 - cosW) / 2.0; b1 = 1.0 - cosW; b2 = (1.0 - cosW) / 2.0;
            a0 = 1.0 + alpha; a1 = -2.0 * cosW; a2 = 1.0 - alpha;
            break;
        case FilterType::highPass:
            b0 = (1.0 + cosW) / 2.0; b1 = -(1.0 + cosW); b2 = (1.0 + cosW) / 2.0;
            a0 = 1.0 + alpha; a1 = -2.0 * cosW; a2 = 1.0 - alpha;
            break;
        case FilterType::bandPass:
            b0 = alpha; b1 = 0.0; b2 = -alpha;
            a0 = 1.0 + alpha; a1 = -2.0 * cosW; a2 = 1.0 - alpha;
            break;
        case FilterType::peak:
            b0 = 1.0 + alpha * A; b1 = -2.0 * cosW; b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A; a1 = -2.0 * cosW; a2 = 1.0 - alpha / A;
            break;
        case FilterType::lowShelf:
        case FilterType::highShelf:
        {
            const auto slope = q;
            const auto e = slope < 0.25 ? 3.0 : slope > 1.0 ? 0.0 : 1.0 / slope - 1.0;
            const auto beta = 2.0 * std::sqrt (A) * (sinW / 2.0) * std::sqrt ((A + 1.0 / A) * e + 2.0);
            if (type == FilterType::lowShelf)
            {
                b0 = A * ((A + 1.0) - (A - 1.0) * cosW + beta);
                b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW);
                b2 = A * ((A + 1.0) - (A - 1.0) * cosW - beta);
                a0 = (A + 1.0) + (A - 1.0) * cosW + beta;
                a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW);
                a2 = (A + 1.0) + (A - 1.0) * cosW - beta;
            }
            else
            {
                b0 = A * ((A + 1.0) + (A - 1.0) * cosW + beta);
                b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW);
                b2 = A * ((A + 1.0) + (A - 1.0) * cosW - beta);
                a0 = (A + 1.0) - (A - 1.0) * cosW + beta;
                a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW);
                a2 = (A + 1.0) - (A - 1.0) * cosW - beta;
            }
            break;
        }
        default:
            return; // an unknown type keeps the current coefficients
    }

    // One division for the five (each within an ulp of its own quotient).
    const auto scale = 1.0 / a0;
    s.b0 = b0 * scale;
    s.b1 = b1 * scale;
    s.b2 = b2 * scale;
    s.a1 = a1 * scale;
    s.a2 = a2 * scale;
}

inline void designSection (BiquadSection& s, FilterType type, double frequency, double q, double gainDb,
                           double sampleRate) noexcept
{
    DesignAngle angle;
    designSection (s, type, frequency, q, gainDb, sampleRate, angle);
}

// Gives `to` the coefficients and design inputs of `from`, keeping its own filter
// states: exactly what designing `to` with the inputs of `from` would give, without
// working the same design out twice for the two channels of a band.
inline void copyDesign (const BiquadSection& from, BiquadSection& to) noexcept
{
    const auto z1 = to.z1, z2 = to.z2;
    to = from;
    to.z1 = z1;
    to.z2 = z2;
}

// Gives the right section of a band the left one's design where its own design
// inputs differ: what designing it with those inputs would give, without working
// the same design out twice for the two channels.
inline void shareLeftDesign (StereoBiquad& band) noexcept
{
    const auto& l = band.left;
    const auto& r = band.right;
    if (! (r.cachedType == l.cachedType && r.cachedFrequency == l.cachedFrequency && r.cachedQ == l.cachedQ
           && r.cachedGain == l.cachedGain && r.cachedSampleRate == l.cachedSampleRate))
        copyDesign (band.left, band.right);
}

// Designs both sections of a band alike: the left one against its cache, the
// right one by taking the left one's design.
inline void designBoth (StereoBiquad& band, FilterType type, double frequency, double q, double gainDb,
                        double sampleRate, DesignAngle& angle) noexcept
{
    designSection (band.left, type, frequency, q, gainDb, sampleRate, angle);
    shareLeftDesign (band);
}

// The five coefficients of a section's design, for a design worked out ahead of
// the frame that filters with it.
struct SectionDesign
{
    double b0, b1, b2, a1, a2;
};

inline SectionDesign designOf (const BiquadSection& s) noexcept
{
    return { s.b0, s.b1, s.b2, s.a1, s.a2 };
}

// One sample through a design and a pair of states; states below the denormal
// guard become 0.
inline double stepSection (const SectionDesign& d, double& z1, double& z2, double x) noexcept
{
    const auto y = d.b0 * x + z1;
    z1 = flushTiny (d.b1 * x - d.a1 * y + z2);
    z2 = flushTiny (d.b2 * x - d.a2 * y);
    return y;
}

// One sample through the section.
inline double processSection (BiquadSection& s, double x) noexcept
{
    return stepSection (designOf (s), s.z1, s.z2, x);
}

inline float processSection (BiquadSection& s, float input) noexcept
{
    return static_cast<float> (processSection (s, static_cast<double> (input)));
}

#if VESK_VECTOR_SSE2
// The two lanes of a pair of doubles set to 0 where their magnitude is below the
// denormal guard: flushTiny on each.
inline __m128d flushTiny (__m128d x) noexcept
{
    const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), x);
    return _mm_andnot_pd (_mm_cmplt_pd (magnitude, _mm_set1_pd (1.0e-25)), x);
}

// A band's two sections in the lanes of pairs of doubles, the left channel in
// lane 0 and the right in lane 1: taken from the band once for a stretch of
// frames, stepped side by side, and handed back. Each lane steps with the bits of
// processSection on doubles, its scalar twin; a chain of bands stepped this way
// stays in double precision from section to section and rounds once, at its end
// (within 1e-7 of the rounded chain).
struct BandLanes
{
    __m128d b0, b1, b2, a1, a2, z1, z2;

    BandLanes() noexcept = default;

    // Both lanes with the design of `design`, the states of `band`.
    BandLanes (const BiquadSection& design, const StereoBiquad& band) noexcept
        : b0 (_mm_set1_pd (design.b0)),
          b1 (_mm_set1_pd (design.b1)),
          b2 (_mm_set1_pd (design.b2)),
          a1 (_mm_set1_pd (design.a1)),
          a2 (_mm_set1_pd (design.a2)),
          z1 (_mm_set_pd (band.right.z1, band.left.z1)),
          z2 (_mm_set_pd (band.right.z2, band.left.z2))
    {
    }

    // Both lanes with `design` from now on.
    void takeDesign (const SectionDesign& design) noexcept
    {
        b0 = _mm_set1_pd (design.b0);
        b1 = _mm_set1_pd (design.b1);
        b2 = _mm_set1_pd (design.b2);
        a1 = _mm_set1_pd (design.a1);
        a2 = _mm_set1_pd (design.a2);
    }

    // Each lane with its own section's design and states.
    explicit BandLanes (const StereoBiquad& band) noexcept
        : b0 (_mm_set_pd (band.right.b0, band.left.b0)),
          b1 (_mm_set_pd (band.right.b1, band.left.b1)),
          b2 (_mm_set_pd (band.right.b2, band.left.b2)),
          a1 (_mm_set_pd (band.right.a1, band.left.a1)),
          a2 (_mm_set_pd (band.right.a2, band.left.a2)),
          z1 (_mm_set_pd (band.right.z1, band.left.z1)),
          z2 (_mm_set_pd (band.right.z2, band.left.z2))
    {
    }

    __m128d step (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), z1);
        z1 = flushTiny (_mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), z2));
        z2 = flushTiny (_mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y)));
        return y;
    }

    void storeStates (StereoBiquad& band) const noexcept
    {
        _mm_storel_pd (&band.left.z1, z1);
        _mm_storeh_pd (&band.right.z1, z1);
        _mm_storel_pd (&band.left.z2, z2);
        _mm_storeh_pd (&band.right.z2, z2);
    }
};

// One step of a band held in its sections, unrounded.
inline __m128d processSectionsUnrounded (StereoBiquad& band, __m128d x) noexcept
{
    BandLanes lanes (band);
    const auto y = lanes.step (x);
    lanes.storeStates (band);
    return y;
}

// Both lanes rounded to single precision (and held as doubles). Written with the
// conversions themselves: the compiler may not drop a rounding it can see
// through, as it has been seen to do with a float taken from a lane and put back.
inline __m128d roundedToFloat (__m128d x) noexcept
{
    return _mm_cvtps_pd (_mm_cvtpd_ps (x));
}

// A band's step as above, its outputs rounded to single precision as
// processSection rounds them (and held as doubles).
inline __m128d processSections (StereoBiquad& band, __m128d x) noexcept
{
    return roundedToFloat (processSectionsUnrounded (band, x));
}

inline __m128d stereoPair (float left, float right) noexcept
{
    return _mm_set_pd (static_cast<double> (right), static_cast<double> (left));
}

inline float leftOf (__m128d pair) noexcept { return static_cast<float> (_mm_cvtsd_f64 (pair)); }
inline float rightOf (__m128d pair) noexcept { return static_cast<float> (_mm_cvtsd_f64 (_mm_unpackhi_pd (pair, pair))); }
#endif

// The left sample through the band's left section and the right sample through
// its right one, side by side where the vector forms are built.
inline void processBand (StereoBiquad& band, float& left, float& right) noexcept
{
#if VESK_VECTOR_SSE2
    const auto y = processSections (band, stereoPair (left, right));
    left = leftOf (y);
    right = rightOf (y);
#else
    left = processSection (band.left, left);
    right = processSection (band.right, right);
#endif
}

// The left sample through the band's left section and the right one through
// the right section's states with the left section's design: for a band whose
// design moves from frame to frame, designed in its left section alone and handed
// to the right one (shareLeftDesign) once the frames of a stretch are done. The
// same bits as designBoth and processBand on every frame.
inline void processSharedBand (StereoBiquad& band, float& left, float& right) noexcept
{
#if VESK_VECTOR_SSE2
    BandLanes lanes (band.left, band);
    const auto y = roundedToFloat (lanes.step (stereoPair (left, right)));
    lanes.storeStates (band);
    left = leftOf (y);
    right = rightOf (y);
#else
    shareLeftDesign (band);
    processBand (band, left, right);
#endif
}

// A band whose design stands still for a stretch of frames, held for it (in
// lanes where the vector forms are built, so that its states need not go back
// to memory between frames); its states are handed back when it goes. Its
// process is processBand's, bit for bit.
class HeldBand
{
public:
    explicit HeldBand (StereoBiquad& held) noexcept : band (held)
#if VESK_VECTOR_SSE2
        , lanes (held)
#endif
    {
    }

    ~HeldBand()
    {
#if VESK_VECTOR_SSE2
        lanes.storeStates (band);
#endif
    }

    HeldBand (const HeldBand&) = delete;
    HeldBand& operator= (const HeldBand&) = delete;

    void process (float& left, float& right) noexcept
    {
#if VESK_VECTOR_SSE2
        const auto y = roundedToFloat (lanes.step (stereoPair (left, right)));
        left = leftOf (y);
        right = rightOf (y);
#else
        processBand (band, left, right);
#endif
    }

    // Both channels through `design` (one worked out for this frame) and the
    // band's states, as processSharedBand with that design in the left section.
    void process (const SectionDesign& design, float& left, float& right) noexcept
    {
#if VESK_VECTOR_SSE2
        lanes.takeDesign (design);
        process (left, right);
#else
        left = static_cast<float> (stepSection (design, band.left.z1, band.left.z2, left));
        right = static_cast<float> (stepSection (design, band.right.z1, band.right.z2, right));
#endif
    }

private:
    StereoBiquad& band;
#if VESK_VECTOR_SSE2
    BandLanes lanes;
#endif
};

//==============================================================================
// Half-step oversampling with a decimation smoother: the nonlinear `stage` runs
// on the midpoint between the previous and the current input, then on the input,
// and the smoother follows each result with 0.65. Returns the smoother; the stage
// takes the single-precision input and returns double.
template <typename Stage>
inline double halfStepOversample (float& previousInput, double& smoother, float input, Stage&& stage)
{
    smoother = smoother + 0.65 * (stage ((previousInput + input) / 2.0f) - smoother);
    smoother = smoother + 0.65 * (stage (input) - smoother);
    previousInput = input;
    return smoother;
}

} // namespace vesksuite::dynamicsblocks
