#pragma once

#include "engines/dynamics/dynamics_engine.h"
#include "support/stereo_signals.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

// What the Dynamics engine's tests add to the shared signals.
namespace vesktest::dynamics
{

using namespace vesktest;

inline std::vector<float> defaultValues (int productId)
{
    return defaultsOf (vesksuite::describeDynamicsProduct (productId));
}

// The defaults with some entries replaced: { index, value } pairs.
inline std::vector<float> valuesWith (int productId, std::initializer_list<std::pair<int, float>> changes)
{
    return changed (defaultValues (productId), changes);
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
    return renderThrough (engine, input, values);
}

inline StereoSignal render (int productId, double sampleRate, const StereoSignal& input, const float* values)
{
    return renderFresh<vesksuite::DynamicsEngine> (productId, sampleRate, input, values);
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
