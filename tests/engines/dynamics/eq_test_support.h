#pragma once

#include "dynamics_test_signals.h"
#include "literal_blocks.h"

#include "engines/dynamics/equaliser_bands.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

// Measurements shared by the tests of the equalisers, the multiband processors
// and the filters, on top of the Dynamics engine's test signals.
namespace vesktest::dynamics
{

// The defaults with some entries replaced, from a table of { index, value } pairs.
inline std::vector<float> valuesWithChanges (int productId, const std::vector<std::pair<int, float>>& changes)
{
    auto values = defaultValues (productId);
    for (const auto& [index, value] : changes)
        values[static_cast<std::size_t> (index)] = value;
    return values;
}

inline StereoSignal render (int productId, double sampleRate, const StereoSignal& input, const std::vector<float>& values)
{
    return render (productId, sampleRate, input, values.data());
}

// A sine on both channels, the right one scaled by `rightScale` (-1: a pure side signal).
inline StereoSignal stereoSine (std::size_t frames, double frequency, double sampleRate, float amplitude,
                                float rightScale)
{
    auto signal = sine (frames, frequency, sampleRate, amplitude);
    for (auto& frame : signal)
        frame.right *= rightScale;
    return signal;
}

// Amplitude of the component at `frequency` over whole periods from frame `from`
// on, of the left or the right channel, by projection on a sine and a cosine.
inline double amplitudeAt (const StereoSignal& signal, bool right, double frequency, double rate, std::size_t from)
{
    const double periods = std::floor ((double) (signal.size() - from) * frequency / rate);
    const auto end = std::min (signal.size(), from + (std::size_t) std::lround (periods * rate / frequency));
    double s = 0.0, c = 0.0;
    for (std::size_t i = from; i < end; ++i)
    {
        const double x = right ? signal[i].right : signal[i].left;
        const double phase = 2.0 * pi * frequency * (double) i / rate;
        s += x * std::sin (phase);
        c += x * std::cos (phase);
    }
    return 2.0 * std::sqrt (s * s + c * c) / (double) (end - from);
}

// The engine's steady-state gain in dB for a quiet sine of `frequency` (the right
// channel scaled by `rightScale`), measured on the left channel.
inline double measuredGainDb (int productId, double rate, const std::vector<float>& values, double frequency,
                              float rightScale = 1.0f)
{
    const float amplitude = 0.01f; // quiet, so that no detector or saturation wakes up
    const auto frames = (std::size_t) (0.6 * rate);
    const auto output = render (productId, rate, stereoSine (frames, frequency, rate, amplitude, rightScale), values.data());
    return toDb (amplitudeAt (output, false, frequency, rate, frames / 3) / amplitude);
}

// Gain in dB at `frequency` of bands designed as the engine designs them.
inline double designedGainDb (const vesksuite::BandDesign* bands, int count, double frequency, double rate)
{
    std::complex<double> h = 1.0;
    for (int k = 0; k < count; ++k)
        h *= vesksuite::bandResponse (vesksuite::designBand (bands[k], rate), frequency, rate);
    return toDb (std::abs (h));
}

inline bool allFinite (const StereoSignal& signal)
{
    for (const auto& frame : signal)
        if (! std::isfinite (frame.left) || ! std::isfinite (frame.right))
            return false;
    return true;
}

// The rates every literal comparison runs at.
constexpr double literalRates[] { 44100.0, 48000.0, 96000.0 };

// Feeds `input` to the engine and to a literal routine of the product while the
// values glide from `from` to `to` over its first half and then hold, so that every
// design is redone on every frame before it settles: the two agree within the
// literal tolerance, and the engine's meter shows `expectedMeter (reference)`
// after every frame.
template <typename Reference, typename Meter>
void expectLiteralWhileGliding (int productId, Reference& reference, const StereoSignal& input,
                                const std::vector<float>& from, const std::vector<float>& to, Meter expectedMeter)
{
    vesksuite::DynamicsEngine engine (productId);
    engine.prepare (reference.rate);
    LargestDifference largest ("At" + std::to_string (static_cast<int> (reference.rate)));
    const auto glide = static_cast<float> (input.size() / 2);
    std::vector<float> values (from.size());
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const float t = std::min (1.0f, (float) i / glide);
        for (std::size_t n = 0; n < values.size(); ++n)
            values[n] = from[n] + (to[n] - from[n]) * t;
        float l = input[i].left, r = input[i].right;
        engine.process (l, r, values.data());
        const auto expected = reference.run (values.data(), input[i]);
        ASSERT_NEAR (l, expected.left, literalTolerance) << "frame " << i;
        ASSERT_NEAR (r, expected.right, literalTolerance) << "frame " << i;
        ASSERT_NEAR (engine.gainReduction(), expectedMeter (reference), literalMeterTolerance) << "frame " << i;
        largest.add (l, expected.left);
        largest.add (r, expected.right);
    }
}

} // namespace vesktest::dynamics
