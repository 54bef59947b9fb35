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

void DynamicsEngine::processThreeBandCompressor (const float* p, float* left, float* right, int count)
{
    enum Slot { lowPoleSlot, midPoleSlot, lowAttackSlot, lowReleaseSlot, attackSlot, releaseSlot, makeupSlot };
    const auto pole = [this] (float frequency) { return static_cast<float> (1.0 - maths::exp (-twoPi * frequency / sampleRate)); };
    const auto lowPole = memoised (lowPoleSlot, p[0], pole);
    const auto midPole = memoised (midPoleSlot, p[1], pole);
    // Low band slow, so its gain does not follow the waveform of the bass; mid and
    // high band fast.
    const double rise[3] { coefficient (lowAttackSlot, threeBandBallistics[0].attack), coefficient (attackSlot, threeBandBallistics[1].attack),
                           coefficient (attackSlot, threeBandBallistics[2].attack) };
    const double fall[3] { coefficient (lowReleaseSlot, threeBandBallistics[0].release), coefficient (releaseSlot, threeBandBallistics[1].release),
                           coefficient (releaseSlot, threeBandBallistics[2].release) };
    const float slope = 1.0f - 1.0f / p[5];
    const float* thresholds = p + 2;
    const float makeup = gainOf (makeupSlot, p[6]);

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
    runFrames (left, right, count, p[7] / 100.0f, [&] (const Input& in)
    {
        float bandsLeft[3], bandsRight[3];
        split (in.left, crossoverState[0], crossoverState[1], bandsLeft);
        split (in.right, crossoverState[2], crossoverState[3], bandsRight);

        float sumLeft = 0.0f, sumRight = 0.0f, largest = 0.0f;
        for (int band = 0; band < 3; ++band)
        {
            const float target = std::max (std::fabs (bandsLeft[band]), std::fabs (bandsRight[band]));
            followFlushedWith (envelope[band], target, target > envelope[band] ? rise[band] : fall[band]);
            const float over = levelDb (envelope[band]) - thresholds[band];
            const float reduction = softKneeReduction (over, slope, threeBandKnee);
            const float gain = decibelsToGain (-reduction);
            sumLeft += bandsLeft[band] * gain;
            sumRight += bandsRight[band] * gain;
            bandGainDb[band] = -reduction; // each band's own gain, as the dynamic bells publish theirs
            largest = band == 0 ? reduction : std::max (largest, reduction);
        }
        return Wet { sumLeft * makeup, sumRight * makeup, largest };
    });
}

void DynamicsEngine::processDynamicEqualiser (const float* p, float* left, float* right, int count)
{
    enum Slot { attackSlot, releaseSlot };
    const auto attack = coefficient (attackSlot, bellAttack);
    const auto release = coefficient (releaseSlot, bellRelease);
    const auto threshold = p[6];
    BandDesign bells[4];
    for (int bell = 0; bell < 4; ++bell)
    {
        // Every detector listens to the unprocessed input, not to the bells before it;
        // both channels share each design.
        bells[bell] = dynamicBell (bell, p, 0.0);
        designBoth (bands[12 + bell], FilterType::bandPass, bells[bell].frequency, bells[bell].q, 0.0, sampleRate,
                    detectorAngles[bell]);
    }
    HeldBand detectors[4] { HeldBand (bands[12]), HeldBand (bands[13]), HeldBand (bands[14]), HeldBand (bands[15]) };
    runFrames (left, right, count, p[7] / 100.0f, [&] (const Input& in)
    {
        float wetLeft = in.left, wetRight = in.right;
        float largestCut = 0.0f;
        for (int bell = 0; bell < 4; ++bell)
        {
            float detectLeft = in.left, detectRight = in.right;
            detectors[bell].process (detectLeft, detectRight);
            const float target = std::max (std::fabs (detectLeft), std::fabs (detectRight));
            followFlushedWith (envelope[bell], target, target > envelope[bell] ? attack : release);

            const float depth = std::clamp ((levelDb (envelope[bell]) - threshold) / bellDepthSpan, 0.0f, 1.0f);
            const float gain = depth * p[bell];
            bandGainDb[bell] = gain;
            // The bell keeps its angle while only its gain moves.
            dynamicsblocks::designSection (bands[bell].left, FilterType::peak, bells[bell].frequency, bells[bell].q, gain, sampleRate,
                           bandAngles[bell]);
            processSharedBand (bands[bell], wetLeft, wetRight);
            largestCut = std::max (largestCut, -gain);
        }
        return Wet { wetLeft, wetRight, largestCut };
    });
    for (int bell = 0; bell < 4; ++bell)
        shareLeftDesign (bands[bell]);
}

} // namespace vesksuite
