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

constexpr int historyLength = TimeEngine::hilbertLength;
constexpr int oddTapCount = historyLength / 2;

// Ideal Hilbert transformer 2 / (pi n) at odd n, shaped by a Blackman window over
// the table; even taps are zero.
double hilbertCoefficient (int index)
{
    const auto n = index - TimeEngine::hilbertCentre;
    if (n % 2 == 0)
        return 0.0;
    constexpr double pi = timeblocks::twoPi / 2.0;
    const auto window = 0.42 - 0.5 * std::cos (2.0 * pi * index / 128.0) + 0.08 * std::cos (4.0 * pi * index / 128.0);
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
        shifterGain = static_cast<float> (std::pow (10.0, 0.05 * shifterOutputDb));
    }
    const auto ringBlend = parameters[ring];

    for (int i = 0; i < run.count; ++i)
    {
        const auto in = run.input (i);
        voicePhase[0] = timeblocks::wrapStep (voicePhase[0] + stepLeft);
        voicePhase[1] = timeblocks::wrapStep (voicePhase[1] + stepRight);
        voiceSweep[0].follow (voicePhase[0], turnLeft);
        const auto oscillatorLeft = carrierOf (voiceSweep[0]);
        if (! shared)
            voiceSweep[1].follow (voicePhase[1], turnRight);
        const auto oscillatorRight = shared ? oscillatorLeft : carrierOf (voiceSweep[1]);

        const auto w = shifterWrite;
        shifterHistory[w][0] = shifterHistory[w + historyLength][0] = in.left;
        shifterHistory[w][1] = shifterHistory[w + historyLength][1] = in.right;
        shifterWrite = w + 1 == historyLength ? 0 : w + 1;

        // newest[-k] is the input pair k frames back, for k = 0 .. 128: the copy 129
        // further on stands in for the wrapped part of the ring.
        const auto* newest = shifterHistory + w + historyLength;

        // Single precision, taps in ascending order; the two channels' sums are
        // independent chains, so they run side by side.
        auto quadratureLeft = 0.0f;
        auto quadratureRight = 0.0f;
        for (int m = 0; m < oddTapCount; ++m)
        {
            const auto* frame = newest[-(2 * m + 1)];
            quadratureLeft = quadratureLeft + quadratureTaps[m][0] * frame[0];
            quadratureRight = quadratureRight + quadratureTaps[m][1] * frame[1];
        }
        const auto inPhaseLeft = newest[-hilbertCentre][0];
        const auto inPhaseRight = newest[-hilbertCentre][1];

        // The dry signal follows the Hilbert branch's delay, so mixing never smears time.
        run.output (i, { inPhaseLeft, inPhaseRight },
                    { sidebandBlend (inPhaseLeft, quadratureLeft, oscillatorLeft, ringBlend, shifterGain),
                      sidebandBlend (inPhaseRight, quadratureRight, oscillatorRight, ringBlend, shifterGain) });
    }
}

} // namespace vesksuite
