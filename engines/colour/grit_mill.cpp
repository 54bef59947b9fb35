#include "colour_engine.h"

#include "engines/vector_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vesksuite
{
namespace
{

using colourblocks::StereoFrame;

// round (v) with halves away from zero, as the C library rounds, without its call
// or a branch on the data: v plus the float just below 0.5, truncated, is exact
// for every float below 2^23 (from there up every float is whole already).
inline float roundHalfAway (float v) noexcept
{
    if (! (std::fabs (v) < 8388608.0f))
        return v;
    const auto shifted = v + maths::bits::copySign (0.49999997f, v);
    return maths::bits::copySign (static_cast<float> (static_cast<std::int32_t> (shifted)), v);
}

// The degrader's running state, taken into locals for a stretch: the stores to
// the output buffers could otherwise alias the engine's own float fields, and
// every frame would take its state through memory.
struct GritMillState
{
    double phase;
    std::uint32_t noise;
    float held[2];
    float filter[2];
};

struct GritMillTuning
{
    double step;    // the hold clock's advance per frame, min (fs, rate) / fs
    float jitter;
    float levels;   // 2 to the power (bits - 1)
    float quantum;  // 1 / levels, exact: levels is a power of two
    double pole;
};

inline GritMillTuning gritMillTuning (double sampleRate, const float* p, float levels, double pole) noexcept
{
    return { std::min (sampleRate, static_cast<double> (p[1])) / sampleRate, p[2], levels, 1.0f / levels, pole };
}

// One frame: a sample and hold at "rate" with a jittered clock, quantisation to
// "bits", and a one-pole low-pass at "filter".
inline StereoFrame gritMillFrame (GritMillState& s, StereoFrame in, const GritMillTuning& t) noexcept
{
    s.phase += t.step;
    if (s.phase >= 1.0)
    {
        const auto n = colourblocks::nextNoise (s.noise);
        s.phase = (s.phase - 1.0) + static_cast<double> (static_cast<float> (n) * t.jitter) * 0.05;
        s.held[0] = roundHalfAway (in.left * t.levels) * t.quantum;
        s.held[1] = roundHalfAway (in.right * t.levels) * t.quantum;
    }
    return { colourblocks::onePole (s.filter[0], t.pole, s.held[0]), colourblocks::onePole (s.filter[1], t.pole, s.held[1]) };
}

} // namespace

// Digital degradation (id 30).
template <typename Run>
void ColourEngine::runGritMill (const float* p, Run&& run)
{
    const auto t = gritMillTuning (sampleRate, p, tuning.gain[0], tuning.postPole[0]);
    GritMillState s { decimationPhase, noiseState, { heldSample[0], heldSample[1] },
                      { channelState[2].value[0], channelState[2].value[1] } };
    run ([&] (StereoFrame in) { return gritMillFrame (s, in, t); });
    decimationPhase = s.phase;
    noiseState = s.noise;
    heldSample[0] = s.held[0];
    heldSample[1] = s.held[1];
    channelState[2].value[0] = s.filter[0];
    channelState[2].value[1] = s.filter[1];
}

colourblocks::StereoFrame ColourEngine::processGritMill (const float* p, StereoFrame in)
{
    StereoFrame wet {};
    runGritMill (p, [&] (auto frame) { wet = frame (in); });
    return wet;
}

#if VESK_VECTOR_SSE2
namespace
{
// The stretch's frame with both channels in the two low lanes of a register: each
// lane takes the steps of the scalar frame (cleaning, quantising, the low-pass,
// the output stage) in the same order, so it gives the same bits.
struct GritMillLanes
{
    __m128 held, filter;

    static __m128 magnitude (__m128 x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
    static __m128 sign (__m128 x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (0x80000000u)))); }

    // roundHalfAway of each lane.
    static __m128 roundHalfAway (__m128 v) noexcept
    {
        const auto inRange = _mm_cmplt_ps (magnitude (v), _mm_set1_ps (8388608.0f));
        const auto shifted = _mm_add_ps (v, _mm_or_ps (sign (v), _mm_set1_ps (0.49999997f)));
        const auto whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (shifted));
        const auto rounded = _mm_or_ps (magnitude (whole), sign (v));
        return _mm_or_ps (_mm_and_ps (inRange, rounded), _mm_andnot_ps (inRange, v));
    }

    __m128 frame (GritMillState& s, __m128 in, const GritMillTuning& t, __m128 k) noexcept
    {
        s.phase += t.step;
        if (s.phase >= 1.0)
        {
            const auto n = colourblocks::nextNoise (s.noise);
            s.phase = (s.phase - 1.0) + static_cast<double> (static_cast<float> (n) * t.jitter) * 0.05;
            held = _mm_mul_ps (roundHalfAway (_mm_mul_ps (in, _mm_set1_ps (t.levels))), _mm_set1_ps (t.quantum));
        }
        const auto next = _mm_add_ps (filter, _mm_mul_ps (k, _mm_sub_ps (held, filter)));
        filter = _mm_andnot_ps (_mm_cmplt_ps (magnitude (next), _mm_set1_ps (colourblocks::flushThreshold)), next);
        return filter;
    }
};
} // namespace
#endif

void ColourEngine::gritMillStretch (float* left, float* right, int count, const float* p)
{
#if VESK_VECTOR_SSE2
    const auto t = gritMillTuning (sampleRate, p, tuning.gain[0], tuning.postPole[0]);
    GritMillState s { decimationPhase, noiseState, {}, {} };
    GritMillLanes lanes { _mm_setr_ps (heldSample[0], heldSample[1], 0.0f, 0.0f),
                          _mm_setr_ps (channelState[2].value[0], channelState[2].value[1], 0.0f, 0.0f) };
    const auto k = _mm_set1_ps (static_cast<float> (1.0 - t.pole));
    const auto gain = _mm_set1_ps (tuning.output);
    const auto mix = _mm_set1_ps (p[parameterCount - 1]);
    for (int i = 0; i < count; ++i)
    {
        auto x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
        x = boundedInput (x);
        const auto wet = lanes.frame (s, x, t, k);
        const auto out = _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (wet, gain), x), mix));
        _mm_store_ss (left + i, out);
        _mm_store_ss (right + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    decimationPhase = s.phase;
    noiseState = s.noise;
    float held[4], filter[4];
    _mm_storeu_ps (held, lanes.held);
    _mm_storeu_ps (filter, lanes.filter);
    heldSample[0] = held[0];
    heldSample[1] = held[1];
    channelState[2].value[0] = filter[0];
    channelState[2].value[1] = filter[1];
#else
    runGritMill (p, [&] (auto frame) {
        runStretch (left, right, count, p, [&] (StereoFrame in, StereoFrame&) { return frame (in); });
    });
#endif
}

} // namespace vesksuite
