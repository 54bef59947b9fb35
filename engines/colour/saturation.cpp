#include "colour_engine.h"
#include "saturation_curves.h"

#include <cmath>

namespace vesksuite
{
namespace
{

using colourblocks::dbToGain;
using colourblocks::onePole;

// The drive gain of the curve: the console's sits on its third value, the
// folder has none.
float driveGain (int productId, const float* p) noexcept
{
    return dbToGain (productId == 26 ? p[2] : p[0]);
}

} // namespace

// Four-times oversampled shaper: the input is interpolated linearly from the
// previous one, shaped, and decimated through two one-poles at 0.42 of the rate
// running at the oversampled rate.
float ColourEngine::saturate (int channel, float u, const float* p)
{
    auto& prev = channelState[5].value[channel];
    auto& first = channelState[3].value[channel];
    auto& second = channelState[4].value[channel];
    const auto g = driveGain (productId, p);
    for (int i = 1; i <= 4; ++i)
    {
        const auto b = prev + (u - prev) * static_cast<float> (i) / 4.0f;
        const auto v = saturationCurve (productId, b, g, p);
        onePole (first, shaperCoefficient, v);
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
                const auto low = onePole (channelState[0].value[c], coefficientFor (180.0), source);
                u = source + (dbToGain (p[1]) - 1.0f) * low;
                break;
            }
            case 26:
            {
                const auto driven = source * dbToGain (p[0]);
                const auto w = onePole (channelState[0].value[c], coefficientFor (1500.0), driven);
                u = driven + (dbToGain (p[1]) - 1.0f) * (driven - w);
                break;
            }
            case 52:
            case 54:
            {
                const auto split = productId == 52 ? 180.0 : 120.0;
                const auto lows = onePole (channelState[0].value[c], coefficientFor (split), source);
                const auto mids = onePole (channelState[1].value[c], coefficientFor (2200.0), source);
                u = dbToGain (p[1]) * lows + dbToGain (p[2]) * (mids - lows) + dbToGain (p[3]) * (source - mids);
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
                const auto m = onePole (post, coefficientFor (250.0f * p[1] + 7000.0f), s);
                d = m + (dbToGain (p[4]) - 1.0f) * (s - m);
                break;
            }
            case 22:
            {
                const auto z = onePole (channelState[0].value[c], coefficientFor (90.0), s);
                const auto m = onePole (post, coefficientFor (6500.0), s);
                d = s + (dbToGain (p[2]) - 1.0f) * (s - m) + (dbToGain (p[1]) - 1.0f) * z;
                break;
            }
            case 23:
            {
                const auto m = onePole (post, coefficientFor ((1.0f - 0.4f * p[1]) * p[4]), s);
                d = static_cast<float> (m + 0.003 * p[2] * nextNoise());
                break;
            }
            case 24:
            {
                const auto m = onePole (post, coefficientFor (3000.0), s);
                d = s + 0.75f * p[2] * (s - m);
                break;
            }
            case 25: case 27: case 28:
                d = onePole (post, coefficientFor (p[2]), s);
                break;
            case 52:
                d = onePole (post, coefficientFor (5000.0f * p[4] + 4500.0f), s);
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
        tapeWrite = (tapeWrite + 1) % tapeLines[0].size();
    return { out[0], out[1] };
}

} // namespace vesksuite
