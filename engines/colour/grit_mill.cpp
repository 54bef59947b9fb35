#include "colour_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    const GritMillTuning t { std::min (sampleRate, static_cast<double> (p[1])) / sampleRate, p[2], tuning.gain[0],
                             1.0f / tuning.gain[0], tuning.postPole[0] };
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

void ColourEngine::gritMillStretch (float* left, float* right, int count, const float* p)
{
    runGritMill (p, [&] (auto frame) {
        runStretch (left, right, count, p, [&] (StereoFrame in, StereoFrame&) { return frame (in); });
    });
}

} // namespace vesksuite
