#include "dynamics_engine.h"

#include <algorithm>
#include <cmath>

// The transient shaper, the gate and expander, and the de-esser.
namespace vesksuite
{

using namespace dynamicsblocks;

// Id 6. A fast and a slow envelope of the input peak: where the fast one leads, an
// attack is under way; where the slow one leads, the sound is sustaining.
DynamicsEngine::Wet DynamicsEngine::processTransientShaper (const Frame& in)
{
    enum Slot { fastRiseSlot, fastFallSlot, slowRiseSlot, slowFallSlot, floorSlot, outputSlot };
    const auto* p = in.p;
    const auto fast = followFlushedWith (envelope[0], in.peak,
                                         in.peak > envelope[0] ? coefficient (fastRiseSlot, 0.3f) : coefficient (fastFallSlot, 20.0f));
    const auto slow = followFlushedWith (envelope[1], in.peak,
                                         in.peak > envelope[1] ? coefficient (slowRiseSlot, 15.0f) : coefficient (slowFallSlot, p[3]));

    // From -55 dB at 0 % sensitivity to -30 dB at 100 %.
    const auto noiseFloor = gainOf (floorSlot, 0.25f * p[2] - 55.0f);
    const auto attackWeight = std::min (std::max ((fast - slow) / (noiseFloor + slow), 0.0f), 1.0f);
    const auto sustainWeight = std::min (std::max ((slow - fast) / (noiseFloor + slow), 0.0f), 1.0f)
                               * std::min (slow / noiseFloor, 1.0f);

    const auto gain = attackWeight * p[0] + sustainWeight * p[1];
    const auto shape = decibelsToGainOrUnity (gain);
    const auto outputGain = gainOf (outputSlot, p[4]);
    return { in.left * shape * outputGain, in.right * shape * outputGain, p[5] / 100.0f, gain < 0.0f ? -gain : 0.0f };
}

// Id 7. Opens at the threshold; closes only once the level has stayed below the
// threshold minus the hysteresis for the hold time. While closed, the level below
// the threshold is expanded down by the ratio, at most by the range.
DynamicsEngine::Wet DynamicsEngine::processGate (const Frame& in)
{
    enum Slot { detectorRiseSlot, detectorFallSlot, attackSlot, releaseSlot, closedGainSlot, meterSlot };
    const auto* p = in.p;
    followFlushedWith (envelope[0], in.peak,
                       in.peak > envelope[0] ? coefficient (detectorRiseSlot, 0.1f) : coefficient (detectorFallSlot, 5.0f));
    const auto level = levelDb (envelope[0]);
    const auto holdSamples = static_cast<std::int32_t> (static_cast<double> (p[2]) * sampleRate * 0.001);

    auto target = 1.0f;
    auto closed = false;
    if (level >= p[0])
    {
        gateOpen = true;
        holdCounter = holdSamples;
    }
    else if (gateOpen)
    {
        if (level >= p[0] - p[5])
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
        const auto reduction = std::min (std::max ((p[6] - 1.0f) * (p[0] - level), 0.0f), p[1]);
        target = gainOf (closedGainSlot, -reduction);
    }

    const auto gain = followWith (gainState[0], target,
                                  target > gainState[0] ? coefficient (attackSlot, p[4]) : coefficient (releaseSlot, p[3]));
    const auto shown = memoised (meterSlot, gain, [] (float g) { return -levelDb (g); });
    return { in.left * gain, in.right * gain, p[7] / 100.0f, shown };
}

// Id 8. A band-pass picks out the sibilance; the detector compresses it 8:1 with
// a 6 dB knee, and only that band is turned down. Listen hears the band alone.
DynamicsEngine::Wet DynamicsEngine::processDeEsser (const Frame& in)
{
    enum Slot { attackSlot, releaseSlot, kneeSlot };
    constexpr float knee = 6.0f;
    const auto* p = in.p;
    auto bL = in.left;
    auto bR = in.right;
    designAndProcessBand (0, FilterType::bandPass, p[0], p[4], 0.0, bL, bR);

    const auto target = std::max (std::fabs (bL), std::fabs (bR));
    followFlushedWith (envelope[0], target,
                       envelope[0] < target ? coefficient (attackSlot, 0.25f) : coefficient (releaseSlot, p[5]));
    // Sibilance under the knee is left alone whatever its exact level.
    const auto underKnee = envelope[0] < gainOf (kneeSlot, p[1] + kneeStart (knee) - certainlyBelowMarginDb);
    const auto curve = underKnee ? 0.0f : softKneeReduction (levelDb (envelope[0]) - p[1], 0.875f, knee);
    const auto reduction = std::min (curve, p[2]);

    const auto g = decibelsToGainOrUnity (-reduction);
    const auto keptL = in.left - (1.0f - g) * bL;
    const auto keptR = in.right - (1.0f - g) * bR;
    const auto listen = p[3];
    return { keptL + listen * (bL - keptL), keptR + listen * (bR - keptR), p[6] / 100.0f, reduction };
}

} // namespace vesksuite
