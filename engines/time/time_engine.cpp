#include "time_engine.h"

namespace vesksuite
{

TimeEngine::TimeEngine (int id) : productId (id), descriptor (describeTimeProduct (id)) {}

void TimeEngine::prepare (double)
{
    latencySamples = productId == 48 ? 64 : 0;
}

void TimeEngine::process (float&, float&, const float*) {}

} // namespace vesksuite
