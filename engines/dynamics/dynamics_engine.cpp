#include "dynamics_engine.h"

#include "engines/engine_rate.h"
#include "engines/smoothing_step.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vesksuite
{
namespace
{

// The smallest power of two that is at least `n` (and at least 2).
std::uint64_t treeLeavesFor (std::uint64_t n) noexcept
{
    std::uint64_t leaves = 2;
    while (leaves < n)
        leaves *= 2;
    return leaves;
}

} // namespace

DynamicsEngine::DynamicsEngine (int id) : productId (id), descriptor (describeDynamicsProduct (id)) {}

void DynamicsEngine::restartModulators() noexcept
{
    lfoPhase = 0.0;
    // The gate's gain creeps toward its closed level for as long as silence
    // lasts, so where a take starts from depends on how long the host stood: it
    // starts again as after a prepare, shut, with its detector at rest.
    if (productId == 7)
    {
        gateOpen = false;
        holdCounter = 0;
        gainState[0] = 1.0f;
        envelope[0] = 0.0f;
    }
}

void DynamicsEngine::prepare (double rate)
{
    sampleRate = engineRate (rate);

    restartModulators();
    holdCounter = 0;
    gateOpen = false;
    writeCounter = 0;
    ringPosition = 0;
    peakTreeStale = false;
    gainReductionDb = 0.0f;
    feedbackPeak = 0.0f;
    std::fill (std::begin (bandGainDb), std::end (bandGainDb), 0.0f);
    for (auto& band : bands)
        band = {};
    std::fill (std::begin (envelope), std::end (envelope), 0.0f);
    std::fill (std::begin (gainState), std::end (gainState), 1.0f);
    std::fill (std::begin (crossoverState), std::end (crossoverState), 0.0f);
    for (auto& channel : ladderState)
        std::fill (std::begin (channel), std::end (channel), 0.0);
    std::fill (std::begin (previousInput), std::end (previousInput), 0.0f);
    std::fill (std::begin (smootherState), std::end (smootherState), 0.0);
    for (auto& memo : memos)
        memo.forget();
    for (auto& angle : detectorAngles)
        angle = {};
    for (auto& angle : bandAngles)
        angle = {};
    lfoAngle = {};
    equaliserDesigned = false;

    if (productId == 9)
    {
        // 10 ms of lookahead; the ring holds one frame more so the frame read out is
        // exactly `latencySamples` old.
        latencySamples = static_cast<std::int32_t> (std::ceil (0.01 * sampleRate));
        const auto ringLength = static_cast<std::size_t> (latencySamples) + 1;
        lookaheadDelay.assign (ringLength, StereoFrame { 0.0f, 0.0f });
        peakTreeLeaves = treeLeavesFor (ringLength);
        peakTree.assign (static_cast<std::size_t> (2 * peakTreeLeaves), 0.0f);
        windowFrames.assign (static_cast<std::size_t> (peakTreeLeaves), 0);
        windowPeaks.assign (static_cast<std::size_t> (peakTreeLeaves), 0.0f);
    }
    else
    {
        latencySamples = 0;
        lookaheadDelay.clear();
        peakTree.clear();
        windowFrames.clear();
        windowPeaks.clear();
        peakTreeLeaves = 1;
    }
}

float DynamicsEngine::bandValue (int band) const noexcept
{
    // An index out of range reads the nearest meter: 7 gives band 3.
    return bandGainDb[std::clamp (band, 0, 3)];
}

void DynamicsEngine::clampParameters (const float* values, float* parameters) const noexcept
{
    // A non-null `values` must hold at least parameterCount entries; slots beyond that keep the
    // zeros the callers initialised.
    for (int i = 0; i < descriptor.parameterCount; ++i)
    {
        const auto& spec = descriptor.parameters[i];
        const auto v = values != nullptr ? values[i] : spec.defaultValue;
        // The finite test comes first because a NaN would pass through both std::max and std::min
        // unchanged. An infinity also becomes the default, not the nearest limit.
        parameters[i] = std::isfinite (v) ? std::min (std::max (v, spec.minimum), spec.maximum) : spec.defaultValue;
    }
}

void DynamicsEngine::process (float& left, float& right, const float* values)
{
    float parameters[maxParameters] {};
    clampParameters (values, parameters);
    processStretch (&left, &right, 1, parameters);
}

void DynamicsEngine::processBlock (float* left, float* right, int count, const float* targets, float* values,
                                   int valueCount, float coefficient)
{
    for (int i = 0; i < count; ++i)
    {
        const auto moved = smoothEachToward (values, targets, valueCount, coefficient);
        float parameters[maxParameters] {};
        clampParameters (values, parameters);
        if (moved)
        {
            processStretch (left + i, right + i, 1, parameters);
            continue;
        }
        // The same step from the same values leaves them put again on every frame
        // that follows: the rest of the block runs with them as they are.
        processStretch (left + i, right + i, count - i, parameters);
        return;
    }
}

void DynamicsEngine::processStretch (float* left, float* right, int count, const float* p)
{
    switch (productId)
    {
        case 2: processFeedbackCompressor (p, left, right, count); break;
        case 3: processBusCompressor (p, left, right, count); break;
        case 4: processVariableMu (p, left, right, count); break;
        case 5: processParallelCompressor (p, left, right, count); break;
        case 6: processTransientShaper (p, left, right, count); break;
        case 7: processGate (p, left, right, count); break;
        case 8: processDeEsser (p, left, right, count); break;
        case 9: processLimiter (p, left, right, count); break;
        case 10: processThreeBandCompressor (p, left, right, count); break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16: processStaticEqualiser (p, left, right, count); break;
        case 17: processDynamicEqualiser (p, left, right, count); break;
        case 18: processMidSideEqualiser (p, left, right, count); break;
        case 19: processLadderFilter (p, left, right, count); break;
        case 20: processFormantFilter (p, left, right, count); break;
        default: // ids 0, 1 and unknown ones pass the cleaned input through
            runFrames (left, right, count, 1.0f, [] (const Input& in) { return Wet { in.left, in.right, 0.0f }; });
            break;
    }
}

} // namespace vesksuite
