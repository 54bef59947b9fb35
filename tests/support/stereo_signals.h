#pragma once

#include "catalog/product_descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Stereo test signals, parameter sets and measurements shared by the engines'
// tests. Each engine's own header adds what only its products need.
namespace vesktest
{

constexpr double pi = 3.14159265358979323846;

struct StereoSample
{
    float left;
    float right;
};

using StereoSignal = std::vector<StereoSample>;

// A named set of parameter values, for tables of settings.
struct Setting
{
    std::string name;
    std::vector<float> values;
};

inline std::vector<float> defaultsOf (const vesksuite::ProductDescriptor& descriptor)
{
    std::vector<float> values;
    for (int i = 0; i < descriptor.parameterCount; ++i)
        values.push_back (descriptor.parameters[i].defaultValue);
    return values;
}

// Every parameter at the bottom, or at the top, of its range.
inline std::vector<float> rangeEndsOf (const vesksuite::ProductDescriptor& descriptor, bool maximum)
{
    std::vector<float> values;
    for (int i = 0; i < descriptor.parameterCount; ++i)
        values.push_back (maximum ? descriptor.parameters[i].maximum : descriptor.parameters[i].minimum);
    return values;
}

// `values` with some entries replaced: { index, value } pairs.
inline std::vector<float> changed (std::vector<float> values, std::initializer_list<std::pair<int, float>> changes)
{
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

// Full-scale noise for `noiseFrames`, then silence up to `frames`.
inline StereoSignal noiseBurst (std::size_t frames, std::size_t noiseFrames, unsigned seed)
{
    auto signal = testNoise (frames, seed);
    for (std::size_t i = noiseFrames; i < frames; ++i)
        signal[i] = { 0.0f, 0.0f };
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

// A single frame at frame 0, then silence.
inline StereoSignal impulse (std::size_t frames, float left, float right)
{
    StereoSignal signal (frames, StereoSample { 0.0f, 0.0f });
    signal[0] = { left, right };
    return signal;
}

// Runs `input` through an engine frame by frame with the same values throughout.
template <typename Engine>
StereoSignal renderThrough (Engine& engine, const StereoSignal& input, const float* values)
{
    auto output = input;
    for (auto& frame : output)
        engine.process (frame.left, frame.right, values);
    return output;
}

// The same through a fresh engine of the product, prepared at `sampleRate`.
template <typename Engine>
StereoSignal renderFresh (int productId, double sampleRate, const StereoSignal& input, const float* values)
{
    Engine engine (productId);
    engine.prepare (sampleRate);
    return renderThrough (engine, input, values);
}

inline bool bitIdentical (const StereoSignal& a, const StereoSignal& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (StereoSample)) == 0;
}

// Whether `output` is `input` delayed by `delay` frames (silence before), to the
// bit; names the first frame that is not.
inline ::testing::AssertionResult isDelayedCopy (const StereoSignal& output, const StereoSignal& input, std::size_t delay)
{
    for (std::size_t i = 0; i < output.size(); ++i)
    {
        const auto expected = i < delay ? StereoSample { 0.0f, 0.0f } : input[i - delay];
        if (output[i].left != expected.left || output[i].right != expected.right)
            return ::testing::AssertionFailure() << "frame " << i << " is " << output[i].left << ", " << output[i].right
                                                 << " instead of " << expected.left << ", " << expected.right;
    }
    return ::testing::AssertionSuccess();
}

// Sum of squares of both channels over frames [first, first + count).
inline double energy (const StereoSignal& signal, std::size_t first, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = first; i < first + count && i < signal.size(); ++i)
        sum += double (signal[i].left) * signal[i].left + double (signal[i].right) * signal[i].right;
    return sum;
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

} // namespace vesktest
