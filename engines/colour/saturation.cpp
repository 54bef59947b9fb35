#include "colour_engine.h"
#include "saturation_curves.h"

#include <cmath>

namespace vesksuite
{
namespace
{
using colourblocks::onePole;
} // namespace

// Four-times oversampled shaper: the input is interpolated linearly from the
// previous one, shaped, and decimated through two one-poles at 0.42 of the rate
// running at the oversampled rate.
float ColourEngine::saturate (int channel, float u, const float* p)
{
    auto& prev = channelState[5].value[channel];
    auto& first = channelState[3].value[channel];
    auto& second = channelState[4].value[channel];
    // The four curve values do not depend on each other or on the filters, so
    // they are taken first, which lets the processor overlap them.
    float v[4];
    for (int i = 1; i <= 4; ++i)
        v[i - 1] = saturationCurve (productId, prev + (u - prev) * static_cast<float> (i) / 4.0f, tuning.shape, p);
    for (int i = 0; i < 4; ++i)
    {
        onePole (first, shaperCoefficient, v[i]);
        onePole (second, shaperCoefficient, first);
    }
    prev = u;
    return second;
}

// Tape stage of ids 21 and 23: the input goes through the tape line and is read
// back 4 ms later, swung by wow and flutter; the dry signal is read at exactly
// 4 ms so it lines up.
float ColourEngine::tapeSource (int channel, float x, float modulation, const float* p, float& dry)
{
    auto& line = tapeLines[channel];
    line[tapeWrite] = x;
    dry = colourblocks::readDelay (line, tapeWrite, latencySamples);
    const auto depth = productId == 21 ? p[3] : (0.3f + p[1]) * p[3];
    return colourblocks::readDelay (line, tapeWrite, latencySamples + 0.001 * sampleRate * depth * modulation);
}

colourblocks::StereoFrame ColourEngine::processSaturation (const float* p, StereoFrame in, StereoFrame& dry)
{
    const auto tape = productId == 21 || productId == 23;
    float modulation = 0.0f;
    if (tape)
    {
        const auto theta = colourblocks::twoPi * tapeTime;
        modulation = std::sin (static_cast<float> (0.8 * theta)) + 0.15f * std::sin (static_cast<float> (7.3 * theta));
    }

    const float x[2] { in.left, in.right };
    float* dryOut[2] { &dry.left, &dry.right };
    float out[2];
    for (int c = 0; c < 2; ++c)
    {
        const auto source = tape ? tapeSource (c, x[c], modulation, p, *dryOut[c]) : x[c];

        auto u = source;
        switch (productId)
        {
            case 25:
            {
                const auto low = onePole (channelState[0].value[c], tuning.prePole[0], source); // 180 Hz
                u = source + tuning.gain[0] * low;
                break;
            }
            case 26:
            {
                const auto driven = source * tuning.gain[0];
                const auto w = onePole (channelState[0].value[c], tuning.prePole[0], driven); // 1500 Hz
                u = driven + tuning.gain[1] * (driven - w);
                break;
            }
            case 52:
            case 54:
            {
                // Tone stack: bands below the split, up to 2200 Hz and above.
                const auto lows = onePole (channelState[0].value[c], tuning.prePole[0], source);
                const auto mids = onePole (channelState[1].value[c], tuning.prePole[1], source);
                u = tuning.gain[0] * lows + tuning.gain[1] * (mids - lows) + tuning.gain[2] * (source - mids);
                break;
            }
            default:
                break;
        }

        const auto s = saturate (c, u, p);

        auto d = s;
        auto& post = channelState[2].value[c];
        switch (productId)
        {
            case 21:
            {
                const auto m = onePole (post, tuning.postPole[0], s);
                d = m + tuning.gain[0] * (s - m);
                break;
            }
            case 22:
            {
                const auto z = onePole (channelState[0].value[c], tuning.postPole[0], s); // 90 Hz head bump
                const auto m = onePole (post, tuning.postPole[1], s);                     // 6500 Hz
                d = s + tuning.gain[0] * (s - m) + tuning.gain[1] * z;
                break;
            }
            case 23:
            {
                const auto m = onePole (post, tuning.postPole[0], s);
                d = static_cast<float> (m + 0.003 * p[2] * nextNoise());
                break;
            }
            case 24:
            {
                const auto m = onePole (post, tuning.postPole[0], s); // 3000 Hz
                d = s + 0.75f * p[2] * (s - m);
                break;
            }
            case 25: case 27: case 28: case 52:
                d = onePole (post, tuning.postPole[0], s);
                break;
            default: // 26, 29 and 54 have no post-filter
                break;
        }

        // DC blocker: asymmetric curves leave an offset.
        auto& previousIn = channelState[6].value[c];
        auto& previousOut = channelState[7].value[c];
        auto y = d - previousIn + 0.995f * previousOut;
        if (std::fabs (y) < colourblocks::flushThreshold)
            y = 0.0f;
        previousIn = d;
        previousOut = y;
        out[c] = y;
    }

    if (tape)
        tapeWrite = colourblocks::advance (tapeWrite, tapeLines[0].size());
    return { out[0], out[1] };
}

} // namespace vesksuite
