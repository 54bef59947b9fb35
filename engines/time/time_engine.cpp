#include "time_engine.h"

#include "engines/smoothing_step.h"

#include "engines/engine_rate.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{
namespace
{

// Pool lengths: enough for the longest read of any product at any rate, plus a
// margin for modulation and interpolation.
std::int32_t poolLength (double seconds, std::int32_t margin, double sampleRate)
{
    return std::max<std::int32_t> (8, static_cast<std::int32_t> (seconds * sampleRate) + margin);
}

// The through-zero flanger delays its dry path by 12 ms so its sweep can pass
// in front of the dry signal; the sideband shifter by its Hilbert centre.
std::int32_t latencyFor (int productId, double sampleRate)
{
    if (productId == 42)
        return static_cast<std::int32_t> (std::ceil (0.012 * sampleRate));
    if (productId == 48)
        return TimeEngine::hilbertCentre;
    return 0;
}

} // namespace

TimeEngine::TimeEngine (int id) : productId (id), descriptor (describeTimeProduct (id)) {}

void TimeEngine::prepare (double newSampleRate)
{
    sampleRate = engineRate (newSampleRate);

    for (auto& line : longLines)
        line.setLength (poolLength (2.2, 256, sampleRate));
    for (auto& line : midLines)
        line.setLength (poolLength (0.3, 16, sampleRate));
    for (auto& line : tankLines)
        line.setLength (poolLength (0.4, 256, sampleRate));
    for (auto& line : shortLines)
        line.setLength (poolLength (0.06, 16, sampleRate));

    std::fill (std::begin (filterState), std::end (filterState), 0.0f);
    for (auto& stage : allpassState)
        std::fill (std::begin (stage), std::end (stage), 0.0f);
    std::fill (std::begin (feedbackState), std::end (feedbackState), 0.0f);
    std::fill (std::begin (heldSample), std::end (heldSample), 0.0f);
    restartModulators();
    tuning.forget();

    prepareSidebandShifter();

    latencySamples = latencyFor (productId, sampleRate);
    prepared = true;
}

void TimeEngine::restartModulators() noexcept
{
    // The rotor's speed belongs with its phases: it spins up as after a prepare.
    lfoPhase = rotorPhase = rotorSpeed = clockPhase = 0.0;
    std::fill (std::begin (voicePhase), std::end (voicePhase), 0.0);
    noiseState = 1;
    for (auto* sweep : { &lfoSweep, &rotorSweep, &voiceSweep[0], &voiceSweep[1] })
        sweep->forget();
}

void TimeEngine::process (float& left, float& right, const float* values)
{
    runFrames (values, &left, &right, 1);
}

void TimeEngine::processBlock (float* left, float* right, int count, const float* targets, float* values, int valueCount,
                               float coefficient)
{
    for (int i = 0; i < count; ++i)
    {
        const auto moved = smoothEachToward (values, targets, valueCount, coefficient);
        if (moved)
        {
            runFrames (values, left + i, right + i, 1);
            continue;
        }
        // The same step from the same values leaves them put again on every frame
        // that follows: the rest of the block runs with them as they are.
        runFrames (values, left + i, right + i, count - i);
        return;
    }
}

void TimeEngine::runFrames (const float* values, float* left, float* right, int count)
{
    if (! prepared || productId < firstProduct || productId > lastProduct || count <= 0)
        return;

    // Out-of-range values are held to the range; a non-finite one (or no values at
    // all) means the default. Routines read only the product's own entries, so the
    // rest of the array is left unset rather than cleared.
    float parameters[maxParameters];
    for (int i = 0; i < descriptor.parameterCount; ++i)
    {
        const auto& spec = descriptor.parameters[i];
        const auto v = values != nullptr ? values[i] : spec.defaultValue;
        parameters[i] = std::isfinite (v) ? std::min (spec.maximum, std::max (spec.minimum, v)) : spec.defaultValue;
    }
    runProduct (parameters, { left, right, count, parameters[descriptor.parameterCount - 1] });
}

void TimeEngine::Tuning::forget() noexcept
{
    lineMemo.forget();
    poleMemo.forget();
    extraMemo.forget();
}

double TimeEngine::onePolePole (float cutoff)
{
    if (tuning.poleMemo.changed ({ cutoff }))
        tuning.pole = timeblocks::onePoleCoefficient (cutoff, sampleRate);
    return tuning.pole;
}

void TimeEngine::runProduct (const float* parameters, const FrameRun& run)
{
    switch (productId)
    {
        case 31: case 32: case 33: case 34: case 35: case 40:
            return processReverb (parameters, run);
        case 36: case 37: case 38: case 39:
            return processEcho (parameters, run);
        case 48:
            return processSidebandShifter (parameters, run);
        default: // 41 to 47
            return processModulation (parameters, run);
    }
}

} // namespace vesksuite
