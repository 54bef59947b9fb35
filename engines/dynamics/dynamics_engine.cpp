#include "dynamics_engine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vesksuite
{

DynamicsEngine::DynamicsEngine (int id)
    : productId (id), descriptor (describeDynamicsProduct (id))
{
}

void DynamicsEngine::prepare (double rate)
{
    sampleRate = std::isfinite (rate) ? std::clamp (rate, 8000.0, 384000.0) : 48000.0;
    latencySamples = 0;
    gainReductionDb = 0.0f;
    std::fill (std::begin (bands), std::end (bands), 0.0f);
}

void DynamicsEngine::process (float&, float&, const float*)
{
}

float DynamicsEngine::bandValue (int band) const
{
    return bands[std::clamp (band, 0, 3)];
}

} // namespace vesksuite
