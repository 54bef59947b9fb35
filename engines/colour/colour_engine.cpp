#include "colour_engine.h"

#include "catalog/product_descriptor.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{

namespace
{
constexpr std::size_t maxResponseLength = 2048;
}

ColourEngine::ColourEngine (int id)
    : productId (id), parameterCount (describeColourProduct (id).parameterCount)
{
    cabinetResponse.reserve (maxResponseLength);
    cabinetResponse.assign (1, 1.0f);
}

void ColourEngine::prepare (double rate)
{
    sampleRate = std::isfinite (rate) ? std::clamp (rate, 8000.0, 384000.0) : 48000.0;
    latencySamples = 0;
}

void ColourEngine::process (float&, float&, const float*)
{
}

void ColourEngine::setImpulseResponse (const std::vector<float>& samples)
{
    // At most 2048 taps are kept; an empty response means a unit impulse.
    const auto n = std::min (samples.size(), maxResponseLength);
    if (n == 0)
        cabinetResponse.assign (1, 1.0f);
    else
        cabinetResponse.assign (samples.begin(), samples.begin() + static_cast<std::ptrdiff_t> (n));
}

} // namespace vesksuite
