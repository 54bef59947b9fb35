#pragma once

#include "catalog/product_descriptor.h"

namespace vesksuite
{

// Engine of product ids 0 to 20. Until its product routines arrive it passes the
// audio through and reports zero meters and latency.
class DynamicsEngine
{
public:
    explicit DynamicsEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    float bandValue (int band) const;
    int latency() const { return latencySamples; }
    float gainReduction() const { return gainReductionDb; }

    const ProductDescriptor& getDescriptor() const { return descriptor; }

private:
    int productId;
    ProductDescriptor descriptor;
    double sampleRate = 48000.0;
    int latencySamples = 0;
    float gainReductionDb = 0.0f;
    float bands[4] {};
};

} // namespace vesksuite
