#include "dynamics_engine.h"

#include <algorithm>
#include <cmath>

// The transient shaper, the gate and expander, and the de-esser.
namespace vesksuite
{

using namespace dynamicsblocks;

// Id 6. A fast and a slow envelope of the input peak: where the fast one leads, an
// attack is under way; where the slow one leads, the sound is sustaining.
void DynamicsEngine::processTransientShaper (const float* p, float* left, float* right, int count)
{
    enum Slot { fastRiseSlot, fastFallSlot, slowRiseSlot, slowFallSlot, floorSlot, outputSlot };
    const auto fastRise = coefficient (fastRiseSlot, 0.3f);
    const auto fastFall = coefficient (fastFallSlot, 20.0f);
    const auto slowRise = coefficient (slowRiseSlot, 15.0f);
    const auto slowFall = coefficient (slowFallSlot, p[3]);
    // From -55 dB at 0 % sensitivity to -30 dB at 100 %.
    const auto noiseFloor = gainOf (floorSlot, 0.25f * p[2] - 55.0f);
    const auto attackDb = p[0];
    const auto sustainDb = p[1];
    const auto outputGain = gainOf (outputSlot, p[4]);
    runFrames (left, right, count, p[5] / 100.0f, [&] (const Input& in)
    {
        const auto fast = followFlushedWith (envelope[0], in.peak, in.peak > envelope[0] ? fastRise : fastFall);
        const auto slow = followFlushedWith (envelope[1], in.peak, in.peak > envelope[1] ? slowRise : slowFall);

        const auto attackWeight = std::min (std::max ((fast - slow) / (noiseFloor + slow), 0.0f), 1.0f);
        const auto sustainWeight = std::min (std::max ((slow - fast) / (noiseFloor + slow), 0.0f), 1.0f)
                                   * std::min (slow / noiseFloor, 1.0f);

        const auto gain = attackWeight * attackDb + sustainWeight * sustainDb;
        const auto shape = decibelsToGainOrUnity (gain);
        return Wet { in.left * shape * outputGain, in.right * shape * outputGain, gain < 0.0f ? -gain : 0.0f };
    });
}

// Id 7. Opens at the threshold; closes only once the level has stayed below the
// threshold minus the hysteresis for the hold time. While closed, the level below
// the threshold is expanded down by the ratio, at most by the range.
void DynamicsEngine::processGate (const float* p, float* left, float* right, int count)
{
    enum Slot { detectorRiseSlot, detectorFallSlot, attackSlot, releaseSlot, closedGainSlot, meterSlot };
    const auto detectorRise = coefficient (detectorRiseSlot, 0.1f);
    const auto detectorFall = coefficient (detectorFallSlot, 5.0f);
    const auto attack = coefficient (attackSlot, p[4]);
    const auto release = coefficient (releaseSlot, p[3]);
    const auto threshold = p[0];
    const auto range = p[1];
    const auto holdSamples = static_cast<std::int32_t> (static_cast<double> (p[2]) * sampleRate * 0.001);
    const auto closing = p[0] - p[5];
    const auto expansion = p[6] - 1.0f;
    runFrames (left, right, count, p[7] / 100.0f, [&] (const Input& in)
    {
        followFlushedWith (envelope[0], in.peak, in.peak > envelope[0] ? detectorRise : detectorFall);
        const auto level = levelDb (envelope[0]);

        auto target = 1.0f;
        auto closed = false;
        if (level >= threshold)
        {
            gateOpen = true;
            holdCounter = holdSamples;
        }
        else if (gateOpen)
        {
            if (level >= closing)
                holdCounter = holdSamples;
            else if (holdCounter >= 1)
                --holdCounter;
            else
            {
                gateOpen = false;
                closed = true;
            }
        }
        else
        {
            closed = true;
        }

        if (closed)
        {
            const auto reduction = std::min (std::max (expansion * (threshold - level), 0.0f), range);
            target = gainOf (closedGainSlot, -reduction);
        }

        const auto gain = followWith (gainState[0], target, target > gainState[0] ? attack : release);
        const auto shown = memoised (meterSlot, gain, [] (float g) { return -levelDb (g); });
        return Wet { in.left * gain, in.right * gain, shown };
    });
}

// Id 8. A band-pass picks out the sibilance; the detector compresses it 8:1 with
// a 6 dB knee, and only that band is turned down. Listen hears the band alone.
void DynamicsEngine::processDeEsser (const float* p, float* left, float* right, int count)
{
    enum Slot { attackSlot, releaseSlot, kneeSlot };
    constexpr float knee = 6.0f;
    designBand (0, FilterType::bandPass, p[0], p[4], 0.0);
    HeldBand detector (bands[0]);
    const auto attack = coefficient (attackSlot, 0.25f);
    const auto release = coefficient (releaseSlot, p[5]);
    const auto threshold = p[1];
    const auto range = p[2];
    const auto listen = p[3];
    // Sibilance under the knee is left alone whatever its exact level.
    const auto kneeGain = gainOf (kneeSlot, threshold + kneeStart (knee) - certainlyBelowMarginDb);
    runFrames (left, right, count, p[6] / 100.0f, [&] (const Input& in)
    {
        auto bL = in.left;
        auto bR = in.right;
        detector.process (bL, bR);

        const auto target = std::max (std::fabs (bL), std::fabs (bR));
        followFlushedWith (envelope[0], target, envelope[0] < target ? attack : release);
        const auto underKnee = envelope[0] < kneeGain;
        const auto curve = underKnee ? 0.0f : softKneeReduction (levelDb (envelope[0]) - threshold, 0.875f, knee);
        const auto reduction = std::min (curve, range);

        const auto g = decibelsToGainOrUnity (-reduction);
        const auto keptL = in.left - (1.0f - g) * bL;
        const auto keptR = in.right - (1.0f - g) * bR;
        return Wet { keptL + listen * (bL - keptL), keptR + listen * (bR - keptR), reduction };
    });
}

} // namespace vesksuite
