/*
 * Builds parameter arrays from a product's descriptor, runs an engine frame by frame into stereo
 * buffers and measures the pitch of the result. The array keeps the descriptor's order, so an
 * index from parameterIndex selects the entry to change before the array goes to renderFrames.
 */
#pragma once

#include "engines/instrument/instrument_engine.h"

#include <cmath>
#include <string>
#include <vector>

// Helpers shared by the Instrument engine's tests.
namespace vesktest
{

inline std::vector<float> instrumentDefaults (int productId)
{
    const auto descriptor = vesksuite::describeInstrumentProduct (productId);
    std::vector<float> values;
    for (int i = 0; i < descriptor.parameterCount; ++i)
        values.push_back (descriptor.parameters[i].defaultValue);
    return values;
}

// Index of a parameter by its id, so tests name what they set.
inline int parameterIndex (int productId, const char* id)
{
    const auto descriptor = vesksuite::describeInstrumentProduct (productId);
    for (int i = 0; i < descriptor.parameterCount; ++i)
        if (std::string (descriptor.parameters[i].id) == id)
            return i;
    // An unknown id gives -1, which must not be used as an index.
    return -1;
}

struct Stereo
{
    std::vector<float> left, right;
};

inline Stereo renderFrames (vesksuite::InstrumentEngine& engine, std::size_t frames, const float* values)
{
    Stereo out;
    out.left.resize (frames);
    out.right.resize (frames);
    for (std::size_t i = 0; i < frames; ++i)
        engine.process (out.left[i], out.right[i], values);
    return out;
}

inline bool anyVoiceSounding (const vesksuite::InstrumentEngine& engine)
{
    for (int i = 0; i < vesksuite::InstrumentEngine::voiceCount; ++i)
        if (engine.voice (i).note >= 0)
            return true;
    // Fading voices are counted apart from the voiceCount slots, so the slots can all read -1
    // while something still sounds.
    return engine.fadingVoiceCount() > 0;
}

// Frequency from the upward zero crossings of a signal, interpolated between
// samples, over everything after `skip` frames.
inline double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate, std::size_t skip)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = skip + 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // The earlier sample is negative, so the quotient is the fraction of a frame to the
            // crossing: -0.25 then 0.75 gives 0.25.
            const double t = double (i - 1) + x[i - 1] / double (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // N crossings span N - 1 periods: 11 crossings over 1000 frames at 48000 Hz give 480 Hz.
    return (crossings - 1) * sampleRate / (last - first);
}

inline double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

} // namespace vesktest
