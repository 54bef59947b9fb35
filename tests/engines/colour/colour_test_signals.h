#pragma once

#include "engines/colour/colour_engine.h"
#include "support/stereo_signals.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

// What the Colour engine's tests add to the shared signals.
namespace colourtest
{

using namespace vesktest;

// Every product the Colour engine serves.
inline const std::vector<int>& colourProducts()
{
    static const std::vector<int> ids { 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 49, 50, 51, 52, 53, 54 };
    return ids;
}

inline std::vector<float> defaultValues (int productId)
{
    return defaultsOf (vesksuite::describeColourProduct (productId));
}

// The descriptor defaults with some entries replaced: { index, value } pairs.
inline std::vector<float> valuesWith (int productId, std::initializer_list<std::pair<int, float>> changes)
{
    return changed (defaultValues (productId), changes);
}

inline StereoSignal render (vesksuite::ColourEngine& engine, const StereoSignal& input, const float* values)
{
    return renderThrough (engine, input, values);
}

inline StereoSignal render (int productId, double sampleRate, const StereoSignal& input, const float* values)
{
    return renderFresh<vesksuite::ColourEngine> (productId, sampleRate, input, values);
}

inline double peak (const StereoSignal& signal, std::size_t first = 0)
{
    double m = 0.0;
    for (std::size_t i = first; i < signal.size(); ++i)
        m = std::max ({ m, double (std::fabs (signal[i].left)), double (std::fabs (signal[i].right)) });
    return m;
}

} // namespace colourtest
