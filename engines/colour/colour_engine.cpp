/*
 * Runs one stereo colour product, picked by id, over single frames or whole blocks. Input is
 * bounded, parameter values are clamped, derived values are refreshed if a value moved, the
 * product's routine gives a wet pair, and a shared stage applies output gain and mix. Blocks go
 * frame by frame while the values glide, then as one stretch on the same tuning, lines and filter
 * states. Prepare has to run first; until then input is only bounded and passed on. The cabinet
 * response is kept as taps plus two convolvers that have to change together.
 */
#include "colour_engine.h"

#include "engines/engine_rate.h"
#include "engines/maths/maths.h"
#include "engines/smoothing_step.h"
#include "pitch_detector.h"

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
    // The product is cut to whole samples: at 44100 the tape's 176.4 becomes 176, and the pitch
    // products get 1323.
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

// Decides whether retune works out a curve. The ids have to match the saturation cases in
// processStretch and runProduct, or a product would run on a default shape.
bool isSaturationProduct (int productId) noexcept
{
    return (productId >= 21 && productId <= 29) || productId == 52 || productId == 54;
}

} // namespace

// The last two of the product's parameters are read as output and mix, so a descriptor needs at
// least two.
ColourEngine::ColourEngine (int id) : productId (id)
{
    const auto descriptor = describeColourProduct (id);
    parameterCount = descriptor.parameterCount;
    std::copy (std::begin (descriptor.parameters), std::end (descriptor.parameters), std::begin (ranges));
    cabinetResponse.reserve (maxResponseLength);
}

// The wow and flutter, the degrader's sample clock and noise, and the pitch
// products' tracked pitch, grains and detector schedule (what they heard last
// would otherwise bend the start of the next take); the noise takes its first
// seed again, which a prepare leaves running.
void ColourEngine::restartModulators() noexcept
{
    tapeTime = 0.0;
    decimationPhase = 0.0;
    // The seed has to be non-zero: the generator's shifts and xors turn 0 into 0, which would give
    // a constant -1 instead of noise.
    noiseState = noiseSeed;
    grainPhase = 0.0;
    voicePhases[0] = voicePhases[1] = 0.0;
    voiceRatios[0] = voiceRatios[1] = 1.0f;
    detectedFrequency = 0.0f;
    correctionRatio = 1.0f;
    decimationCounter = blockCounter = 0;
}

void ColourEngine::prepare (double newSampleRate)
{
    voiceRatios[0] = voiceRatios[1] = 1.0f;
    tapeTime = 0.0;
    grainPhase = 0.0;
    voicePhases[0] = voicePhases[1] = 0.0;
    detectedFrequency = 0.0f;
    correctionRatio = 1.0f;
    // Positions return to 0 because the lines may come back shorter; an index kept from a higher
    // rate could lie past the new end.
    tapeWrite = pitchWrite = 0;
    // Set before the steps below, since decimation, line lengths, latency, poles and the cabinet
    // all derive from it.
    sampleRate = engineRate (newSampleRate);
    decimation = pitchblocks::detectorDecimation (sampleRate);
    detectWrite = decimationCounter = blockCounter = 0;
    std::fill (std::begin (detectBuffer), std::end (detectBuffer), 0.0f);
    for (auto& pair : channelState)
        pair = {};
    heldSample[0] = heldSample[1] = 0.0f;
    voiceEnvelope = 0.0f;
    roomWrite = 0;
    for (auto& convolver : cabinetConvolvers)
        convolver.clear();

    // At 48000 this is 5764 samples. Interpolated reads may reach back length - 2, here 5762, so
    // the 4 spare samples keep a full 120 ms readable.
    const auto lineLength = static_cast<std::size_t> (0.12 * sampleRate) + 4;
    const auto roomLength = static_cast<std::size_t> (0.1 * sampleRate) + 4;
    for (int c = 0; c < 2; ++c)
    {
        resizeCleared (tapeLines[c], lineLength);
        resizeCleared (pitchLines[c], lineLength);
        resizeCleared (roomLines[c], roomLength);
    }

    latencySamples = latencyFor (productId, sampleRate);
    pitchState.prepare (sampleRate);

    const auto oversampledRate = 4.0 * sampleRate;
    // The same limits as coefficientFor, but against the four-times rate. At 48000 the cutoff is
    // 20160 Hz at a rate of 192000, which gives a pole of about 0.517.
    const auto shaperCutoff = std::fmin (0.45 * oversampledRate, std::fmax (static_cast<double> (static_cast<float> (0.42 * sampleRate)), 5.0));
    shaperCoefficient = maths::exp (-twoPi * shaperCutoff / oversampledRate);

    // A loaded response stays as it is; the procedural cabinet follows the rate,
    // so its resonances sit at the same frequencies whatever the host runs at.
    if (! responseLoaded && (cabinetResponse.empty() || cabinetRate != sampleRate))
        buildProceduralCabinet();

    // Shares of the remaining gap per sample, for time constants of 6 ms and 180 ms. At 48000 they
    // are about 0.00347 and 0.000116; the first covers some 63 % of a step in 288 samples.
    followRise = static_cast<float> (1.0 - maths::exp (-1.0 / (0.006 * sampleRate)));
    followFall = static_cast<float> (1.0 - maths::exp (-1.0 / (0.18 * sampleRate)));
    // The poles depend on the rate, but retuneIfMoved compares only parameter values. Without
    // this, unchanged values would keep the old rate's poles.
    tuned = false;
    prepared = true;
}

// Expects clamped values and a current sampleRate. The copy in tunedValues is what later frames
// are compared with.
void ColourEngine::retune (const float* p)
{
    using colourblocks::dbToGain;
    std::copy (p, p + parameterCount, tunedValues);
    tuned = true;
    tuning = {};
    tuning.output = dbToGain (p[parameterCount - 2]);
    // What a pole or gain slot holds differs by product, so a case here and the routine that reads
    // it have to change together.
    switch (productId)
    {
        case 21:
            tuning.postPole[0] = coefficientFor (250.0f * p[1] + 7000.0f);
            // Stored less one, so 0 dB gives exactly 0 and +6 dB about 0.995.
            tuning.gain[0] = dbToGain (p[4]) - 1.0f;
            break;
        case 22:
            tuning.postPole[0] = coefficientFor (90.0);
            tuning.postPole[1] = coefficientFor (6500.0);
            tuning.gain[0] = dbToGain (p[2]) - 1.0f;
            tuning.gain[1] = dbToGain (p[1]) - 1.0f;
            break;
        // Raising p[1] pulls the cutoff down: with p[4] at 10000, a p[1] of 0.5 gives 8000 Hz.
        case 23: tuning.postPole[0] = coefficientFor ((1.0f - 0.4f * p[1]) * p[4]); break;
        case 24: tuning.postPole[0] = coefficientFor (3000.0); break;
        case 25:
            tuning.prePole[0] = coefficientFor (180.0);
            tuning.gain[0] = dbToGain (p[1]) - 1.0f;
            tuning.postPole[0] = coefficientFor (p[2]);
            break;
        case 26:
            tuning.gain[0] = dbToGain (p[0]);
            tuning.prePole[0] = coefficientFor (1500.0);
            tuning.gain[1] = dbToGain (p[1]) - 1.0f;
            break;
        case 27: case 28: tuning.postPole[0] = coefficientFor (p[2]); break;
        case 52: case 54:
            tuning.prePole[0] = coefficientFor (productId == 52 ? 180.0 : 120.0);
            tuning.prePole[1] = coefficientFor (2200.0);
            tuning.gain[0] = dbToGain (p[1]);
            tuning.gain[1] = dbToGain (p[2]);
            tuning.gain[2] = dbToGain (p[3]);
            // Only 52 has this pole, at 7000 Hz for a p[4] of 0.5; for 54 it stays 0.
            if (productId == 52)
                tuning.postPole[0] = coefficientFor (5000.0f * p[4] + 4500.0f);
            break;
        case 30:
            tuning.postPole[0] = coefficientFor (p[3]);
            // Rounding comes first so a gliding value jumps between whole powers: 11.4 gives 1024,
            // 11.6 gives 2048.
            tuning.gain[0] = maths::exp2 (std::round (p[0]) - 1.0f); // exact: a whole power of two
            break;
        case 49:
            tuning.prePole[0] = coefficientFor (p[3]);
            tuning.prePole[1] = maths::exp (-twoPi * std::min (0.45 * sampleRate, 3500.0) / sampleRate);
            tuning.gain[0] = dbToGain (p[2]) - 1.0f;
            tuning.gain[1] = dbToGain (p[1]) - 1.0f;
            break;
        case 53:
            tuning.prePole[0] = coefficientFor (p[0]);
            tuning.prePole[1] = coefficientFor (p[1]);
            break;
        default:
            break;
    }
    // Product 26 takes its drive from p[2], because its p[0] is already used as a gain above.
    if (isSaturationProduct (productId))
        tuning.shape = curveShape (productId, dbToGain (productId == 26 ? p[2] : p[0]), p);
}

// Two decaying sines, 2400 Hz and a weaker 420 Hz. The tap count is fixed, so a higher rate covers
// less time: the decay reaches about 0.00007 by the end at 48000, but only 0.008 at 96000.
void ColourEngine::buildProceduralCabinet()
{
    cabinetResponse.resize (proceduralCabinetLength);
    double magnitudeSum = 0.0;
    for (std::size_t n = 0; n < proceduralCabinetLength; ++n)
    {
        const auto t = static_cast<double> (static_cast<float> (static_cast<double> (n) / sampleRate));
        const auto sines = maths::sinCycles (2400.0 * t) + 0.35 * maths::sinCycles (420.0 * t);
        const auto decay = maths::exp (-1800.0f * static_cast<float> (t));
        cabinetResponse[n] = static_cast<float> (sines * decay);
        magnitudeSum += std::fabs (cabinetResponse[n]);
    }
    // Scales the taps so their magnitudes sum to 1 / 0.45, about 2.22, which bounds how far the
    // peak can grow whatever the rate.
    if (magnitudeSum > 0.0)
        for (auto& tap : cabinetResponse)
            tap = static_cast<float> (tap / (0.45 * magnitudeSum));
    cabinetRate = sampleRate;
    installResponseInConvolvers();
}

// Has to follow every in-place change of the taps, because the convolvers work from a transformed
// response.
void ColourEngine::installResponseInConvolvers()
{
    for (auto& convolver : cabinetConvolvers)
        convolver.setResponse (cabinetResponse.data(), cabinetResponse.size());
}

ColourEngine::PreparedCabinet::PreparedCabinet (const std::vector<float>& samples)
{
    const auto n = std::min (samples.size(), maxResponseLength);
    if (n == 0)
        taps.assign (1, 1.0f);
    else
        taps.assign (samples.begin(), samples.begin() + static_cast<std::ptrdiff_t> (n));
    // A non-finite tap would turn every later output into silence.
    for (auto& tap : taps)
        tap = finiteOrZero (tap);
    // Comes after the cleaning loop, so the transforms are made from finite taps.
    for (auto& convolver : convolvers)
        convolver.setResponse (taps.data(), taps.size());
}

void ColourEngine::swapCabinet (PreparedCabinet& prepared) noexcept
{
    // A new response starts without the old one's past.
    std::swap (cabinetResponse, prepared.taps);
    for (int c = 0; c < 2; ++c)
        std::swap (cabinetConvolvers[c], prepared.convolvers[c]);
    // From here on prepare keeps this response even at a new rate, so a rate change needs a
    // response made for that rate.
    responseLoaded = true;
}

// Allocates, transforms and frees the replaced response on the calling thread, which makes it
// unfit for the audio thread; swapCabinet alone is the part for that.
void ColourEngine::setImpulseResponse (const std::vector<float>& samples)
{
    PreparedCabinet prepared (samples);
    swapCabinet (prepared);
}

void ColourEngine::clampValues (const float* values, float* p) const noexcept
{
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& spec = ranges[i];
        const auto v = values != nullptr ? values[i] : spec.defaultValue;
        // Infinity goes to the default, not to the nearer limit.
        p[i] = std::isfinite (v) ? std::min (spec.maximum, std::max (spec.minimum, v)) : spec.defaultValue;
    }
}

void ColourEngine::retuneIfMoved (const float* p)
{
    // The comparison is exact and covers the mix too. It relies on clamped input: a NaN never
    // equals itself and would force a retune on every frame.
    if (! tuned || ! std::equal (p, p + parameterCount, tunedValues))
        retune (p);
}

void ColourEngine::process (float& left, float& right, const float* values)
{
    left = boundedInput (left);
    right = boundedInput (right);
    // Before the first prepare there are no lines to run on: the input passes.
    if (! prepared)
        return;

    // Out-of-range values are held to the range; a non-finite one (or no values
    // at all) means the default.
    float p[maxParameters];
    clampValues (values, p);
    processFrame (left, right, p);
}

void ColourEngine::processFrame (float& left, float& right, const float* p)
{
    retuneIfMoved (p);

    const StereoFrame in { left, right };
    // Starts as the undelayed input; a routine that delays its wet signal overwrites it.
    auto dry = in;
    const auto wet = runProduct (p, in, dry);
    // The output gain touches the wet side only: dry 0.2, wet 0.6, gain 0.5 and mix 0.5 give 0.25.
    colourblocks::mixOutput (left, right, dry, wet, tuning.output, p[parameterCount - 1]);
}

// The smoothed values are written back to `values` unclamped, so the next block continues the
// glide. The array needs at least parameterCount entries, since clampValues reads that many.
void ColourEngine::processBlock (float* left, float* right, int count, const float* targets, float* values,
                                 int valueCount, float coefficient)
{
    for (int i = 0; i < count; ++i)
    {
        // If the values settle at frame 100 of 512, frames 0 to 99 go through process and the
        // other 412 run as one stretch.
        const auto moved = smoothEachToward (values, targets, valueCount, coefficient);
        if (moved)
        {
            process (left[i], right[i], values);
            continue;
        }
        // The same step from the same values leaves them put on every frame that
        // follows: the rest of the block runs with them as they are.
        if (! prepared)
        {
            // Here process only bounds the samples; a stretch would run the product on lines that
            // have no length yet.
            for (; i < count; ++i)
                process (left[i], right[i], values);
            return;
        }
        float p[maxParameters];
        clampValues (values, p);
        processStretch (left + i, right + i, count - i, p);
        return;
    }
}

void ColourEngine::processStretch (float* left, float* right, int count, const float* p)
{
    // Done once before the loop, because runStretch reads the output gain a single time for the
    // whole stretch.
    retuneIfMoved (p);
    switch (productId)
    {
        case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 52: case 54:
            saturationStretch (left, right, count, p);
            return;
        case 30: gritMillStretch (left, right, count, p); return;
        case 49: voiceForwardStretch (left, right, count, p); return;
        case 50: case 51: pitchStretch (left, right, count, p); return;
        case 53: speakerParlorStretch (left, right, count, p); return;
        default: runStretch (left, right, count, p, [] (StereoFrame in, StereoFrame&) { return in; }); return;
    }
}

// The ids have to be grouped as in processStretch, or a product would sound different while its
// values glide. `dry` goes only to the two families that include products with latency.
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
