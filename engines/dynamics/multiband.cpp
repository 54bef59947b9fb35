#include "dynamics_engine.h"

#include "engines/maths/maths.h"

#include "equaliser_bands.h"

#include <algorithm>
#include <cmath>

// The frequency-dependent dynamics: the three-band compressor (id 10) and the
// dynamic equaliser (id 17).
namespace vesksuite
{

using namespace dynamicsblocks;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

struct BandBallistics
{
    float attack;  // ms
    float release; // ms
};

// Low band slow, so its gain does not follow the waveform of the bass; mid and
// high band fast.
constexpr BandBallistics threeBandBallistics[3] { { 20.0f, 200.0f }, { 3.0f, 80.0f }, { 3.0f, 80.0f } };
constexpr float threeBandKnee = 6.0f;

constexpr float bellAttack = 5.0f;   // ms
constexpr float bellRelease = 100.0f; // ms
constexpr float bellDepthSpan = 18.0f; // dB above the threshold for the full range
} // namespace

DynamicsEngine::Wet DynamicsEngine::processThreeBandCompressor (const Frame& in)
{
    enum Slot { lowPoleSlot, midPoleSlot, lowAttackSlot, lowReleaseSlot, attackSlot, releaseSlot, makeupSlot };
    const float* p = in.p;
    const auto pole = [this] (float frequency) { return static_cast<float> (1.0 - maths::exp (-twoPi * frequency / sampleRate)); };
    const auto lowPole = memoised (lowPoleSlot, p[0], pole);
    const auto midPole = memoised (midPoleSlot, p[1], pole);

    // Complementary split: each band is what the one below left over, so the three
    // add up to the input exactly.
    const auto split = [&] (float x, float& low, float& mid, float out[3])
    {
        low = low + (x - low) * lowPole;
        const auto rest = x - low;
        mid = mid + (rest - mid) * midPole;
        out[0] = low;
        out[1] = mid;
        out[2] = rest - mid;
    };
    float left[3], right[3];
    split (in.left, crossoverState[0], crossoverState[1], left);
    split (in.right, crossoverState[2], crossoverState[3], right);

    const float slope = 1.0f - 1.0f / p[5];
    float sumLeft = 0.0f, sumRight = 0.0f, largest = 0.0f;
    for (int band = 0; band < 3; ++band)
    {
        const float target = std::max (std::fabs (left[band]), std::fabs (right[band]));
        const auto& times = threeBandBallistics[band];
        const bool low = band == 0;
        followFlushedWith (envelope[band], target,
                           target > envelope[band] ? coefficient (low ? lowAttackSlot : attackSlot, times.attack)
                                                   : coefficient (low ? lowReleaseSlot : releaseSlot, times.release));
        const float over = levelDb (envelope[band]) - p[2 + band];
        const float reduction = softKneeReduction (over, slope, threeBandKnee);
        const float gain = decibelsToGain (-reduction);
        sumLeft += left[band] * gain;
        sumRight += right[band] * gain;
        bandGainDb[band] = -reduction; // each band's own gain, as the dynamic bells publish theirs
        largest = band == 0 ? reduction : std::max (largest, reduction);
    }

    const float makeup = gainOf (makeupSlot, p[6]);
    return { sumLeft * makeup, sumRight * makeup, p[7] / 100.0f, largest };
}

DynamicsEngine::Wet DynamicsEngine::processDynamicEqualiser (const Frame& in)
{
    enum Slot { attackSlot, releaseSlot };
    const float* p = in.p;
    float left = in.left, right = in.right;
    float largestCut = 0.0f;
    for (int bell = 0; bell < 4; ++bell)
    {
        const auto design = dynamicBell (bell, p, 0.0);

        // Every detector listens to the unprocessed input, not to the bells before it.
        // Both channels share each design; the bell keeps its angle while only its
        // gain moves.
        auto& detector = bands[12 + bell];
        designBoth (detector, FilterType::bandPass, design.frequency, design.q, 0.0, sampleRate, detectorAngles[bell]);
        float detectLeft = in.left, detectRight = in.right;
        processBand (detector, detectLeft, detectRight);
        const float target = std::max (std::fabs (detectLeft), std::fabs (detectRight));
        followFlushedWith (envelope[bell], target,
                           target > envelope[bell] ? coefficient (attackSlot, bellAttack) : coefficient (releaseSlot, bellRelease));

        const float depth = std::clamp ((levelDb (envelope[bell]) - p[6]) / bellDepthSpan, 0.0f, 1.0f);
        const float gain = depth * p[bell];
        bandGainDb[bell] = gain;
        designBoth (bands[bell], FilterType::peak, design.frequency, design.q, gain, sampleRate, bandAngles[bell]);
        processBand (bands[bell], left, right);
        largestCut = std::max (largestCut, -gain);
    }
    return { left, right, p[7] / 100.0f, largestCut };
}

} // namespace vesksuite
