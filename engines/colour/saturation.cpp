#include "colour_engine.h"
#include "saturation_curves.h"

#include "engines/vector_paths.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vesksuite
{
namespace
{
using colourblocks::onePole;

constexpr bool isTapeProduct (int id)
{
    return id == 21 || id == 23;
}

// Calls `run` with the product's id as a compile-time constant.
template <typename Run>
void withSaturationId (int productId, Run&& run)
{
    switch (productId)
    {
        case 21: run (std::integral_constant<int, 21> {}); break;
        case 22: run (std::integral_constant<int, 22> {}); break;
        case 23: run (std::integral_constant<int, 23> {}); break;
        case 24: run (std::integral_constant<int, 24> {}); break;
        case 25: run (std::integral_constant<int, 25> {}); break;
        case 26: run (std::integral_constant<int, 26> {}); break;
        case 27: run (std::integral_constant<int, 27> {}); break;
        case 28: run (std::integral_constant<int, 28> {}); break;
        case 29: run (std::integral_constant<int, 29> {}); break;
        case 52: run (std::integral_constant<int, 52> {}); break;
        case 54: run (std::integral_constant<int, 54> {}); break;
        default: break;
    }
}
} // namespace

// Four-times oversampled shaper: the input is interpolated linearly from the
// previous one, shaped, and decimated through two one-poles at 0.42 of the rate
// running at the oversampled rate.
template <int id>
void ColourEngine::saturate (const float* u, float* s, const float* p)
{
    // The eight curve values of a frame (four points per channel) do not depend
    // on each other or on the filters, so they are taken first, several to an
    // instruction; the two channels' filter chains then run side by side, which
    // lets the processor overlap them.
    float v[4][2];
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const auto prev = channelState[5].value[c];
            v[i][c] = prev + (u[c] - prev) * static_cast<float> (i + 1) / 4.0f;
        }
    saturationCurves (id, &v[0][0], tuning.shape, p);
    channelState[5].value[0] = u[0];
    channelState[5].value[1] = u[1];

    auto& first = channelState[3].value;
    auto& second = channelState[4].value;
#if VESK_VECTOR_SSE2
    // Both channels' low-passes in the two low lanes of one register, each lane
    // the onePole steps of the scalar form below.
    const auto k = _mm_set1_ps (static_cast<float> (1.0 - shaperCoefficient));
    const auto pairOf = [] (const float* x) { return _mm_setr_ps (x[0], x[1], 0.0f, 0.0f); };
    const auto step = [&] (__m128 state, __m128 x) {
        const auto next = _mm_add_ps (state, _mm_mul_ps (k, _mm_sub_ps (x, state)));
        const auto magnitude = _mm_and_ps (next, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        const auto tiny = _mm_cmplt_ps (magnitude, _mm_set1_ps (colourblocks::flushThreshold));
        // States this small are rare: as a branch the processor predicts, the
        // flush stays off the chain of steps.
        if ((_mm_movemask_ps (tiny) & 3) != 0)
            return _mm_andnot_ps (tiny, next);
        return next;
    };
    auto low = pairOf (first), lower = pairOf (second);
    for (int i = 0; i < 4; ++i)
    {
        low = step (low, pairOf (v[i]));
        lower = step (lower, low);
    }
    float lanes[4];
    _mm_storeu_ps (lanes, low);
    first[0] = lanes[0];
    first[1] = lanes[1];
    _mm_storeu_ps (lanes, lower);
    second[0] = lanes[0];
    second[1] = lanes[1];
#else
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c)
        {
            onePole (first[c], shaperCoefficient, v[i][c]);
            onePole (second[c], shaperCoefficient, first[c]);
        }
#endif
    s[0] = second[0];
    s[1] = second[1];
}

// Tape stage of ids 21 and 23: the input goes through the tape line and is read
// back 4 ms later, swung by wow and flutter; the dry signal is read at exactly
// 4 ms so it lines up.
float ColourEngine::tapeSource (int channel, float x, const TapeReads& reads, float& dry)
{
    auto& line = tapeLines[channel];
    line[tapeWrite] = x;
    dry = colourblocks::readAt (line, reads.dry);
    return colourblocks::readAt (line, reads.swung);
}

float ColourEngine::tapeWow() noexcept
{
    advanceTapeTime();
    const auto theta = colourblocks::twoPi * tapeTime;
    // Single-precision sines of single-precision angles, as the tape's wow is
    // defined, each the float nearest the true sine: the delay it swings turns
    // any error in it into a time shift of the signal.
    return maths::sinNearest (static_cast<float> (0.8 * theta)) + 0.15f * maths::sinNearest (static_cast<float> (7.3 * theta));
}

ColourEngine::TapeReads ColourEngine::tapeReads (const float* p, std::size_t write) noexcept
{
    const auto wow = tapeWow();
    const auto depth = productId == 21 ? p[3] : (0.3f + p[1]) * p[3];
    // Both channels' lines have the same length: their reads fall alike.
    const auto length = tapeLines[0].size();
    return { colourblocks::delayPosition (length, write, latencySamples),
             colourblocks::delayPosition (length, write, latencySamples + 0.001 * sampleRate * depth * wow) };
}

template <int id>
colourblocks::StereoFrame ColourEngine::saturationFrame (const float* p, StereoFrame in, StereoFrame& dry, const TapeReads& reads)
{
    constexpr auto tape = isTapeProduct (id);

    const float x[2] { in.left, in.right };
    float* dryOut[2] { &dry.left, &dry.right };
    float out[2];
    float shaperIn[2], shaped[2];
    for (int c = 0; c < 2; ++c)
    {
        const auto source = tape ? tapeSource (c, x[c], reads, *dryOut[c]) : x[c];

        auto& u = shaperIn[c];
        u = source;
        switch (id)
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
    }

    saturate<id> (shaperIn, shaped, p);

    for (int c = 0; c < 2; ++c)
    {
        const auto s = shaped[c];
        auto d = s;
        auto& post = channelState[2].value[c];
        switch (id)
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

colourblocks::StereoFrame ColourEngine::processSaturation (const float* p, StereoFrame in, StereoFrame& dry)
{
    StereoFrame wet = in;
    withSaturationId (productId, [&] (auto id) {
        constexpr int product = decltype (id)::value;
        wet = saturationFrame<product> (p, in, dry, isTapeProduct (product) ? tapeReads (p, tapeWrite) : TapeReads {});
    });
    return wet;
}

void ColourEngine::saturationStretch (float* left, float* right, int count, const float* p)
{
    withSaturationId (productId, [&] (auto id) {
        constexpr int product = decltype (id)::value;
        if constexpr (isTapeProduct (product))
        {
            // Where the tape is read follows the running time alone: worked out
            // ahead for a run of frames, its sines stay off the chain from each
            // input to its output.
            constexpr int run = 32;
            TapeReads reads[run];
            const auto length = tapeLines[0].size();
            for (int start = 0; start < count; start += run)
            {
                const auto n = std::min (run, count - start);
                auto write = tapeWrite;
                for (int j = 0; j < n; ++j)
                {
                    reads[j] = tapeReads (p, write);
                    write = colourblocks::advance (write, length);
                }
                int j = 0;
                runStretch (left + start, right + start, n, p,
                            [&] (StereoFrame in, StereoFrame& dry) { return saturationFrame<product> (p, in, dry, reads[j++]); });
            }
        }
        else
            runStretch (left, right, count, p, [&] (StereoFrame in, StereoFrame& dry) { return saturationFrame<product> (p, in, dry, {}); });
    });
}

} // namespace vesksuite
