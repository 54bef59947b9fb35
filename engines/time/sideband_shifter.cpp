#include "time_engine.h"

#include <algorithm>
#include <cmath>

// Product 48: moves every component of the input by a fixed number of hertz.
// A Hilbert branch gives the quadrature signal Q of the input delayed by its centre
// (the in-phase signal I); turning the pair by a carrier, C I - S Q, keeps a single
// sideband. C I alone is ring modulation, and "Ring blend" fades between the two.
namespace vesksuite
{
namespace
{

enum ShifterParameter
{
    shift,
    fine,
    ring,
    stereo,
    output,
};

constexpr int historyLength = TimeEngine::shifterHistoryLength;
constexpr int oddTapCount = TimeEngine::hilbertLength / 2;
constexpr int shifterGroup = TimeEngine::shifterGroup;

// Ideal Hilbert transformer 2 / (pi n) at odd n, shaped by a Blackman window over
// the table; even taps are zero.
double hilbertCoefficient (int index)
{
    const auto n = index - TimeEngine::hilbertCentre;
    if (n % 2 == 0)
        return 0.0;
    constexpr double pi = timeblocks::twoPi / 2.0;
    const auto window = 0.42 - 0.5 * maths::cos (2.0 * pi * index / 128.0) + 0.08 * maths::cos (4.0 * pi * index / 128.0);
    return (2.0 / (pi * n)) * window;
}

// The carrier turned by one frame: sine and cosine of the same angle, in double
// precision, then handed to the single-precision signal path.
struct Carrier
{
    float sine;
    float cosine;
};

Carrier carrierOf (const timeblocks::Phasor& phasor)
{
    return { static_cast<float> (phasor.sine), static_cast<float> (phasor.cosine) };
}

float sidebandBlend (float inPhase, float quadrature, Carrier carrier, float ringBlend, float gain)
{
    const auto singleSideband = carrier.cosine * inPhase - carrier.sine * quadrature;
    const auto ringModulation = carrier.cosine * inPhase;
    return (singleSideband * (1.0f - ringBlend) + ringModulation * ringBlend) * gain;
}

} // namespace

void TimeEngine::prepareSidebandShifter()
{
    for (int j = 0; j < hilbertLength; ++j)
        hilbertTaps[j] = static_cast<float> (hilbertCoefficient (j));
    for (int m = 0; m < oddTapCount; ++m)
        quadratureTaps[m][0] = quadratureTaps[m][1] = hilbertTaps[2 * m + 1];

    for (auto& frame : shifterHistory)
        frame[0] = frame[1] = 0.0f;
    shifterWrite = 0;
    shifterOutputDb = 0.0f;
    shifterGain = 1.0f;
}

void TimeEngine::processSidebandShifter (const float* parameters, const FrameRun& run)
{
    const auto carrierLeft = parameters[shift] + parameters[fine];
    const auto carrierRight = carrierLeft + parameters[stereo];
    const auto stepLeft = carrierLeft / sampleRate;
    const auto stepRight = carrierRight / sampleRate;
    const auto turnLeft = timeblocks::Rotation::of (stepLeft);
    // Without a stereo offset phases that agree stay equal; one carrier serves both.
    const auto shared = carrierRight == carrierLeft && voicePhase[1] == voicePhase[0];
    const auto turnRight = shared ? turnLeft : timeblocks::Rotation::of (stepRight);
    if (shared)
        voiceSweep[1].forget(); // it is not followed while it is shared

    // The gain only needs a new power of ten when "output" has moved.
    if (parameters[output] != shifterOutputDb)
    {
        shifterOutputDb = parameters[output];
        shifterGain = static_cast<float> (maths::decibelsToGain (static_cast<double> (shifterOutputDb)));
    }
    const auto ringBlend = parameters[ring];

    // Groups of frames: each frame's carrier and history write first, then the
    // quadrature sums of the whole group, then the outputs.
    for (int begin = 0; begin < run.count; begin += shifterGroup)
    {
        const auto n = std::min (shifterGroup, run.count - begin);
        const auto first = shifterWrite;
        Carrier carriers[shifterGroup][2];
        for (int f = 0; f < n; ++f)
        {
            const auto in = run.input (begin + f);
            voicePhase[0] = timeblocks::wrapStep (voicePhase[0] + stepLeft);
            voicePhase[1] = timeblocks::wrapStep (voicePhase[1] + stepRight);
            voiceSweep[0].follow (voicePhase[0], turnLeft);
            carriers[f][0] = carrierOf (voiceSweep[0]);
            if (! shared)
                voiceSweep[1].follow (voicePhase[1], turnRight);
            carriers[f][1] = shared ? carriers[f][0] : carrierOf (voiceSweep[1]);

            const auto w = shifterWrite;
            shifterHistory[w][0] = shifterHistory[w + historyLength][0] = in.left;
            shifterHistory[w][1] = shifterHistory[w + historyLength][1] = in.right;
            shifterWrite = w + 1 == historyLength ? 0 : w + 1;
        }

        float quadrature[shifterGroup][2];
        quadratureSums (first, n, quadrature);
        for (int f = 0; f < n; ++f)
        {
            // The dry signal follows the Hilbert branch's delay, so mixing never smears time.
            const auto w = first + f < historyLength ? first + f : first + f - historyLength;
            const auto* inPhase = shifterHistory[w + historyLength - hilbertCentre];
            run.output (begin + f, { inPhase[0], inPhase[1] },
                        { sidebandBlend (inPhase[0], quadrature[f][0], carriers[f][0], ringBlend, shifterGain),
                          sidebandBlend (inPhase[1], quadrature[f][1], carriers[f][1], ringBlend, shifterGain) });
        }
    }
}

// The quadrature pair of each of the `count` frames written from `first` on: single
// precision, taps in ascending order, each (frame, channel) sum its own chain.
// Where the group's frames lie side by side in the history, its eight frames' pairs
// are four registers whose lanes each take one sum's steps, so the group's chains
// run side by side.
void TimeEngine::quadratureSums (std::int32_t first, int count, float (*quadrature)[2]) const noexcept
{
    // newest[-k] is frame f's input pair k frames back, for k = 0 .. 128: the copy a
    // ring's length further on stands in for the wrapped part of the ring.
    const auto newestOf = [this, first] (int f)
    {
        const auto w = first + f < historyLength ? first + f : first + f - historyLength;
        return shifterHistory + w + historyLength;
    };
#if VESK_VECTOR_SSE2
    if (count == shifterGroup && first + shifterGroup <= historyLength)
    {
        const auto* newest = newestOf (0);
        __m128 sum[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };
        for (int m = 0; m < oddTapCount; ++m)
        {
            // Frames f, f + 1 of the group: (left, right, left, right), each by its channel's tap.
            const auto* pairs = newest[-(2 * m + 1)];
            const auto taps = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (quadratureTaps[m])));
            const auto tap = _mm_movelh_ps (taps, taps);
            for (int k = 0; k < 4; ++k)
                sum[k] = _mm_add_ps (sum[k], _mm_mul_ps (tap, _mm_loadu_ps (pairs + 4 * k)));
        }
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps (quadrature[2 * k], sum[k]);
        return;
    }
#endif
    for (int f = 0; f < count; ++f)
    {
        const auto* newest = newestOf (f);
        auto left = 0.0f;
        auto right = 0.0f;
        for (int m = 0; m < oddTapCount; ++m)
        {
            const auto* frame = newest[-(2 * m + 1)];
            left = left + quadratureTaps[m][0] * frame[0];
            right = right + quadratureTaps[m][1] * frame[1];
        }
        quadrature[f][0] = left;
        quadrature[f][1] = right;
    }
}

} // namespace vesksuite
