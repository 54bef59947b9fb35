#include "colour_engine.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{

// Voice presence (id 49): a level follower pulls loud passages down above a
// threshold that "front" lowers to -24 dBFS, with up to 3 dB of make-up; "weight"
// raises the band below "body" and "clarity" everything above 3500 Hz.
colourblocks::StereoFrame ColourEngine::processVoiceForward (const float* p, StereoFrame in)
{
    const auto peak = std::max (std::fabs (in.left), std::fabs (in.right));
    const auto follow = peak > voiceEnvelope ? followRise : followFall; // 6 ms rise, 180 ms fall
    voiceEnvelope += (peak - voiceEnvelope) * follow;

    const auto level = 20.0f * maths::log10 (std::max (1.0e-9f, voiceEnvelope));
    const auto over = level + 24.0f * p[0];
    auto gainDb = 3.0f * p[0];
    if (over > 0.0f)
        gainDb -= 0.6f * over * p[0];
    const auto gain = colourblocks::dbToGain (gainDb);

    const auto bodyPole = tuning.prePole[0];
    const auto presencePole = tuning.prePole[1]; // 3500 Hz
    const auto weight = tuning.gain[0];
    const auto clarity = tuning.gain[1];

    float out[2];
    const float x[2] { in.left, in.right };
    for (int c = 0; c < 2; ++c)
    {
        const auto low = colourblocks::onePole (channelState[0].value[c], bodyPole, x[c]);
        const auto lp = colourblocks::onePole (channelState[1].value[c], presencePole, x[c]);
        out[c] = (weight * low + x[c] + (x[c] - lp) * clarity) * gain;
    }
    return { out[0], out[1] };
}

void ColourEngine::voiceForwardStretch (float* left, float* right, int count, const float* p)
{
    runStretch (left, right, count, p, [&] (StereoFrame in, StereoFrame&) { return processVoiceForward (p, in); });
}

} // namespace vesksuite
