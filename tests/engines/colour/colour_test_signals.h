#pragma once

#include "engines/colour/colour_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

// Signals and measurements shared by the Colour engine's tests.
namespace colourtest
{

constexpr double pi = 3.14159265358979323846;

// Every product the Colour engine serves.
inline const std::vector<int>& colourProducts()
{
    static const std::vector<int> ids { 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 49, 50, 51, 52, 53, 54 };
    return ids;
}

struct StereoSample
{
    float left;
    float right;
};

using StereoSignal = std::vector<StereoSample>;

inline std::vector<float> defaultValues (int productId)
{
    const auto descriptor = vesksuite::describeColourProduct (productId);
    std::vector<float> values;
    for (int i = 0; i < descriptor.parameterCount; ++i)
        values.push_back (descriptor.parameters[i].defaultValue);
    return values;
}

// The descriptor defaults with some entries replaced: { index, value } pairs.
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

inline StereoSignal sine (std::size_t frames, double frequency, double sampleRate, float amplitude = 0.5f)
{
    StereoSignal signal (frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const auto x = amplitude * static_cast<float> (std::sin (2.0 * pi * frequency * double (i) / sampleRate));
        signal[i] = { x, x };
    }
    return signal;
}

inline StereoSignal impulse (std::size_t frames, float left, float right)
{
    StereoSignal signal (frames, StereoSample { 0.0f, 0.0f });
    signal[0] = { left, right };
    return signal;
}

inline StereoSignal render (vesksuite::ColourEngine& engine, const StereoSignal& input, const float* values)
{
    auto output = input;
    for (auto& frame : output)
        engine.process (frame.left, frame.right, values);
    return output;
}

inline StereoSignal render (int productId, double sampleRate, const StereoSignal& input, const float* values)
{
    vesksuite::ColourEngine engine (productId);
    engine.prepare (sampleRate);
    return render (engine, input, values);
}

inline bool bitIdentical (const StereoSignal& a, const StereoSignal& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (StereoSample)) == 0;
}

inline double peak (const StereoSignal& signal, std::size_t first = 0)
{
    double m = 0.0;
    for (std::size_t i = first; i < signal.size(); ++i)
        m = std::max ({ m, double (std::fabs (signal[i].left)), double (std::fabs (signal[i].right)) });
    return m;
}

// Amplitude of the component at `frequency` in frames [first, first + count) of
// one channel (Goertzel). Exact for components that complete whole cycles in the
// window.
inline double amplitudeAt (const StereoSignal& signal, bool right, std::size_t first, std::size_t count,
                           double frequency, double sampleRate)
{
    const auto coefficient = 2.0 * std::cos (2.0 * pi * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = first; i < first + count; ++i)
    {
        const auto s0 = (right ? signal[i].right : signal[i].left) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const auto power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / double (count);
}

} // namespace colourtest
