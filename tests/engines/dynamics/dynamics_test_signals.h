#pragma once

#include "engines/dynamics/dynamics_engine.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

// Signals and measurements shared by the Dynamics engine's tests.
namespace vesktest::dynamics
{

constexpr double pi = 3.14159265358979323846;

struct StereoSample
{
    float left;
    float right;
};

using StereoSignal = std::vector<StereoSample>;

inline std::vector<float> defaultValues (int productId)
{
    const auto descriptor = vesksuite::describeDynamicsProduct (productId);
    std::vector<float> values;
    for (int i = 0; i < descriptor.parameterCount; ++i)
        values.push_back (descriptor.parameters[i].defaultValue);
    return values;
}

// The defaults with some entries replaced: { index, value } pairs.
inline std::vector<float> valuesWith (int productId, std::initializer_list<std::pair<int, float>> changes)
{
    auto values = defaultValues (productId);
    for (const auto& change : changes)
        values[static_cast<std::size_t> (change.first)] = change.second;
    return values;
}

inline StereoSignal testNoise (std::size_t frames, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    StereoSignal signal (frames);
    for (auto& frame : signal)
        frame = { uniform (generator), uniform (generator) };
    return signal;
}

inline StereoSignal sine (std::size_t frames, double frequency, double sampleRate, float amplitude)
{
    StereoSignal signal (frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const auto x = amplitude * static_cast<float> (std::sin (2.0 * pi * frequency * double (i) / sampleRate));
        signal[i] = { x, x };
    }
    return signal;
}

inline StereoSignal constant (std::size_t frames, float left, float right)
{
    return StereoSignal (frames, StereoSample { left, right });
}

// `first` for `switchAt` frames, then `second` up to `frames`.
inline StereoSignal steps (std::size_t frames, std::size_t switchAt, float first, float second)
{
    StereoSignal signal (frames, StereoSample { second, second });
    for (std::size_t i = 0; i < switchAt && i < frames; ++i)
        signal[i] = { first, first };
    return signal;
}

inline StereoSignal render (vesksuite::DynamicsEngine& engine, const StereoSignal& input, const float* values)
{
    auto output = input;
    for (auto& frame : output)
        engine.process (frame.left, frame.right, values);
    return output;
}

inline StereoSignal render (int productId, double sampleRate, const StereoSignal& input, const float* values)
{
    vesksuite::DynamicsEngine engine (productId);
    engine.prepare (sampleRate);
    return render (engine, input, values);
}

// The meter after each frame, beside the audio.
inline std::vector<float> renderMeter (vesksuite::DynamicsEngine& engine, StereoSignal& signal, const float* values)
{
    std::vector<float> meter;
    meter.reserve (signal.size());
    for (auto& frame : signal)
    {
        engine.process (frame.left, frame.right, values);
        meter.push_back (engine.gainReduction());
    }
    return meter;
}

inline bool bitIdentical (const StereoSignal& a, const StereoSignal& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (StereoSample)) == 0;
}

inline float peakOf (const StereoSignal& signal, std::size_t first, std::size_t count)
{
    float peak = 0.0f;
    for (std::size_t i = first; i < first + count && i < signal.size(); ++i)
        peak = std::max ({ peak, std::fabs (signal[i].left), std::fabs (signal[i].right) });
    return peak;
}

// Root mean square of the left channel over frames [first, first + count).
inline double rmsOf (const StereoSignal& signal, std::size_t first, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = first; i < first + count; ++i)
        sum += double (signal[i].left) * signal[i].left;
    return std::sqrt (sum / double (count));
}

inline double toDb (double x)
{
    return 20.0 * std::log10 (x);
}

} // namespace vesktest::dynamics
