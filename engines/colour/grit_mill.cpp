#include "colour_engine.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{

// Digital degradation (id 30): a sample and hold at "rate" with a jittered clock,
// quantisation to "bits", and a one-pole low-pass at "filter".
colourblocks::StereoFrame ColourEngine::processGritMill (const float* p, StereoFrame in)
{
    decimationPhase += std::min (sampleRate, static_cast<double> (p[1])) / sampleRate;
    if (decimationPhase >= 1.0)
    {
        const auto n = nextNoise();
        decimationPhase = (decimationPhase - 1.0) + static_cast<double> (static_cast<float> (n) * p[2]) * 0.05;
        const auto m = tuning.gain[0]; // 2 to the power (bits - 1)
        heldSample[0] = std::round (in.left * m) / m;
        heldSample[1] = std::round (in.right * m) / m;
    }

    const auto a = tuning.postPole[0];
    return { colourblocks::onePole (channelState[2].value[0], a, heldSample[0]),
             colourblocks::onePole (channelState[2].value[1], a, heldSample[1]) };
}

} // namespace vesksuite
