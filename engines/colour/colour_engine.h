#pragma once

#include <vector>

namespace vesksuite
{

// Engine of product ids 21 to 30 and 49 to 54. Until its product routines arrive
// it passes the audio through; it already keeps the cabinet response it is given.
class ColourEngine
{
public:
    explicit ColourEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    int latency() const { return latencySamples; }
    void setImpulseResponse (const std::vector<float>& samples);

    const std::vector<float>& impulseResponse() const { return cabinetResponse; }

private:
    int productId;
    int parameterCount;
    double sampleRate = 48000.0;
    int latencySamples = 0;
    std::vector<float> cabinetResponse;
};

} // namespace vesksuite
