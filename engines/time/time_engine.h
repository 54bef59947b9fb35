#pragma once

#include "catalog/product_descriptor.h"

namespace vesksuite
{

// Placeholder until the Time engine frame lands: passes audio through.
class TimeEngine
{
public:
    explicit TimeEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    int latency() const { return latencySamples; }

private:
    int productId;
    ProductDescriptor descriptor;
    int latencySamples = 0;
};

} // namespace vesksuite
