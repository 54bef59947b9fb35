#pragma once

#include "engines/time/time_engine.h"
#include "support/stereo_signals.h"

#include <initializer_list>
#include <utility>
#include <vector>

// What the Time engine's tests add to the shared signals.
namespace vesktest
{

inline std::vector<float> defaultValues (int productId)
{
    return defaultsOf (vesksuite::describeTimeProduct (productId));
}

// The descriptor defaults with some entries replaced: { index, value } pairs.
inline std::vector<float> valuesWith (int productId, std::initializer_list<std::pair<int, float>> changes)
{
    return changed (defaultValues (productId), changes);
}

inline StereoSignal render (vesksuite::TimeEngine& engine, const StereoSignal& input, const float* values)
{
    return renderThrough (engine, input, values);
}

inline StereoSignal render (int productId, double sampleRate, const StereoSignal& input, const float* values)
{
    return renderFresh<vesksuite::TimeEngine> (productId, sampleRate, input, values);
}

} // namespace vesktest
