#include "colour_engine.h"

#include "engines/engine_rate.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{
namespace
{

using colourblocks::twoPi;

// The tape products delay their signal by 4 ms so the wow can swing both ways
// around it; the pitch products by 30 ms, the detector's look-back.
int latencyFor (int productId, double sampleRate)
{
    if (productId == 50 || productId == 51)
        return static_cast<int> (0.03 * sampleRate);
    if (productId == 21 || productId == 23)
        return static_cast<int> (0.004 * sampleRate);
    return 0;
}

void resizeCleared (std::vector<float>& line, std::size_t length)
{
    line.assign (length, 0.0f);
}

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

} // namespace

ColourEngine::ColourEngine (int id) : productId (id)
{
    const auto descriptor = describeColourProduct (id);
    parameterCount = descriptor.parameterCount;
    std::copy (std::begin (descriptor.parameters), std::end (descriptor.parameters), std::begin (ranges));
    cabinetResponse.reserve (maxResponseLength);
}

void ColourEngine::prepare (double newSampleRate)
{
    voiceRatios[0] = voiceRatios[1] = 1.0f;
    tapeTime = 0.0;
    grainPhase = 0.0;
    voicePhases[0] = voicePhases[1] = 0.0;
    detectedFrequency = 0.0f;
    correctionRatio = 1.0f;
    tapeWrite = pitchWrite = 0;
    sampleRate = engineRate (newSampleRate);
    decimation = std::max (1, static_cast<int> (sampleRate / 8000.0));
    detectWrite = decimationCounter = blockCounter = 0;
    std::fill (std::begin (detectBuffer), std::end (detectBuffer), 0.0f);
    for (auto& pair : channelState)
        pair = {};
    heldSample[0] = heldSample[1] = 0.0f;
    voiceEnvelope = 0.0f;
    roomWrite = 0;
    for (auto& ring : convolutionHistory)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    historyWrite = 0;

    const auto lineLength = static_cast<std::size_t> (0.12 * sampleRate) + 4;
    const auto roomLength = static_cast<std::size_t> (0.1 * sampleRate) + 4;
    for (int c = 0; c < 2; ++c)
    {
        resizeCleared (tapeLines[c], lineLength);
        resizeCleared (pitchLines[c], lineLength);
        resizeCleared (roomLines[c], roomLength);
    }

    latencySamples = latencyFor (productId, sampleRate);

    const auto oversampledRate = 4.0 * sampleRate;
    const auto shaperCutoff = std::fmin (0.45 * oversampledRate, std::fmax (static_cast<double> (static_cast<float> (0.42 * sampleRate)), 5.0));
    shaperCoefficient = std::exp (-twoPi * shaperCutoff / oversampledRate);

    // A loaded response stays as it is; the procedural cabinet follows the rate,
    // so its resonances sit at the same frequencies whatever the host runs at.
    if (! responseLoaded && (cabinetResponse.empty() || cabinetRate != sampleRate))
        buildProceduralCabinet();

    prepared = true;
}

void ColourEngine::buildProceduralCabinet()
{
    cabinetResponse.resize (proceduralCabinetLength);
    double magnitudeSum = 0.0;
    for (std::size_t n = 0; n < proceduralCabinetLength; ++n)
    {
        const auto t = static_cast<double> (static_cast<float> (static_cast<double> (n) / sampleRate));
        const auto sines = std::sin (twoPi * 2400.0 * t) + 0.35 * std::sin (twoPi * 420.0 * t);
        const auto decay = std::exp (-1800.0f * static_cast<float> (t));
        cabinetResponse[n] = static_cast<float> (sines * decay);
        magnitudeSum += std::fabs (cabinetResponse[n]);
    }
    if (magnitudeSum > 0.0)
        for (auto& tap : cabinetResponse)
            tap = static_cast<float> (tap / (0.45 * magnitudeSum));
    cabinetRate = sampleRate;
}

void ColourEngine::setImpulseResponse (const std::vector<float>& samples)
{
    const auto n = std::min (samples.size(), maxResponseLength);
    if (n == 0)
        cabinetResponse.assign (1, 1.0f);
    else
        cabinetResponse.assign (samples.begin(), samples.begin() + static_cast<std::ptrdiff_t> (n));
    // A non-finite tap would turn every later output into silence.
    for (auto& tap : cabinetResponse)
        tap = finiteOrZero (tap);
    responseLoaded = true;

    for (auto& ring : convolutionHistory)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    historyWrite = 0;
}

void ColourEngine::process (float& left, float& right, const float* values)
{
    left = finiteOrZero (left);
    right = finiteOrZero (right);
    // Before the first prepare there are no lines to run on: the input passes.
    if (! prepared)
        return;

    // Out-of-range values are held to the range; a non-finite one (or no values
    // at all) means the default.
    float p[maxParameters];
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = ranges[i];
        const auto v = values != nullptr ? values[i] : spec.defaultValue;
        p[i] = std::isfinite (v) ? std::min (spec.maximum, std::max (spec.minimum, v)) : spec.defaultValue;
    }

    tapeTime += 1.0 / sampleRate;
    if (tapeTime > 1000.0)
        tapeTime -= 1000.0;

    const StereoFrame in { left, right };
    auto dry = in;
    const auto wet = runProduct (p, in, dry);

    const auto gain = colourblocks::dbToGain (p[parameterCount - 2]);
    const auto mix = p[parameterCount - 1];
    left = dry.left + (wet.left * gain - dry.left) * mix;
    right = dry.right + (wet.right * gain - dry.right) * mix;
}

colourblocks::StereoFrame ColourEngine::runProduct (const float* p, StereoFrame in, StereoFrame& dry)
{
    switch (productId)
    {
        case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 52: case 54:
            return processSaturation (p, in, dry);
        case 30:
            return processGritMill (p, in);
        case 49:
            return processVoiceForward (p, in);
        case 50: case 51:
            return processPitch (p, in, dry);
        case 53:
            return processSpeakerParlor (p, in);
        default: // not a Colour product: the catalogue's fallback has only output and mix
            return in;
    }
}

} // namespace vesksuite
