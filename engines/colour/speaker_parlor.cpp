#include "colour_engine.h"

namespace vesksuite
{

// Speaker cabinet (id 53): the response convolved with the input, a one-pole
// high-pass at "lowcut" and low-pass at "highcut", then early reflections without
// feedback: 23 ms left or 31 ms right at 0.4 and a common 47 ms tap at 0.2, both
// scaled by "room".
colourblocks::StereoFrame ColourEngine::processSpeakerParlor (const float* p, StereoFrame in)
{
    const auto lowCut = tuning.prePole[0];
    const auto highCut = tuning.prePole[1];
    // Both lines have the same length, so the late tap falls alike on each.
    const auto length = roomLines[0].size();
    const colourblocks::DelayPosition early[2] {
        colourblocks::delayPosition (length, roomWrite, static_cast<float> (0.023 * sampleRate)),
        colourblocks::delayPosition (length, roomWrite, static_cast<float> (0.031 * sampleRate))
    };
    const auto late = colourblocks::delayPosition (length, roomWrite, 0.047 * sampleRate);

    float out[2];
    const float x[2] { in.left, in.right };
    for (int c = 0; c < 2; ++c)
    {
        const auto yf = static_cast<float> (cabinetConvolvers[c].process (x[c]));
        const auto h = yf - colourblocks::onePole (channelState[0].value[c], lowCut, yf);
        const auto s = colourblocks::onePole (channelState[2].value[c], highCut, h);

        auto& line = roomLines[c];
        line[roomWrite] = s;
        const auto e1 = colourblocks::readAt (line, early[c]);
        const auto e2 = colourblocks::readAt (line, late);
        out[c] = (0.2f * e2 + 0.4f * e1) * p[2] + s;
    }

    roomWrite = colourblocks::advance (roomWrite, roomLines[0].size());
    return { out[0], out[1] };
}

void ColourEngine::speakerParlorStretch (float* left, float* right, int count, const float* p)
{
    runStretch (left, right, count, p, [&] (StereoFrame in, StereoFrame&) { return processSpeakerParlor (p, in); });
}

} // namespace vesksuite
