#include "time_engine.h"

#include <algorithm>
#include <cmath>

// Reverbs (31 to 35 and 40). All six share a front end (predelay, damping pole,
// a slow 0.19 Hz oscillator) and a back end (width). The chamber (31), the short
// room (34) and the pitch-fed chamber (40) are one feedback-delay network with a
// Householder matrix; they differ in line count, lengths, diffusion and what they
// add around the network, which the shapes below hold as data.
namespace vesksuite
{
namespace
{

namespace tb = timeblocks;
using StereoFrame = tb::StereoFrame;

constexpr int none = -1;

// Where each reverb keeps its common parameters in the snapshot.
struct ReverbLayout
{
    int size, decay, predelay, damping, width;
};

ReverbLayout layoutOf (int productId)
{
    switch (productId)
    {
        case 31: return { 0, 1, 2, 3, 5 };
        case 32: return { none, 0, 2, 3, 5 };
        case 33: return { none, 1, none, 2, 5 };
        case 34: return { 0, 3, 4, 2, 5 };
        case 35: return { 0, 1, 5, 4, 3 };
        default: return { 4, 1, none, 3, 5 }; // 40
    }
}

constexpr double reverbOscillatorHz = 0.19;

// Input diffusion, one all-pass per channel in front of the network.
constexpr double diffusionLeftMs = 3.7;
constexpr double diffusionRightMs = 6.1;
constexpr float fixedDiffusion = 0.65f;

constexpr float networkInputGain = 0.3f;
constexpr float networkOutputGain = 0.4f;

struct ChamberShape
{
    int lines;
    double firstLineMs; // line k is (first + step k) ms long at size 1
    double lineStepMs;
    int diffusionParameter; // none: fixed diffusion
    int earlyLateParameter; // none: no early reflections
    int shiftParameter;     // none: no pitch-shifted feedback
    int feedbackParameter;
};

ChamberShape chamberShapeOf (int productId)
{
    switch (productId)
    {
        case 31: return { 8, 23.0, 9.71, 4, none, none, none };
        case 34: return { 4, 11.0, 6.83, none, 1, none, none };
        default: return { 8, 23.0, 9.71, none, none, 0, 2 }; // 40
    }
}

// Early reflections of the short room: six image-source tap pairs on the predelay
// lines, tap B of each pair 1.7 ms (at size 1) after tap A, on the other channel.
constexpr int earlyTapCount = 6;
constexpr double earlyFirstMs = 3.1;
constexpr double earlyStepMs = 4.7;
constexpr double earlyPairOffsetMs = 1.7;
constexpr float earlyWeights[earlyTapCount] = { 0.24f, 0.215f, 0.19f, 0.165f, 0.14f, 0.115f };

// The pitch shifter inside the pitch-fed chamber: two taps 180 degrees apart
// sweep a 60 ms window that starts 2 ms back, crossfaded by a raised cosine.
constexpr double shifterWindowSeconds = 0.06;
constexpr double shifterOffsetSeconds = 0.002;

// The hall sweeps comb k at 0.137 k of a cycle on; the plate its right tank a
// quarter cycle on.
const tb::Rotation hallSweepOffsets[8] = {
    tb::Rotation::of (0.0),         tb::Rotation::of (0.137),       tb::Rotation::of (0.137 * 2),
    tb::Rotation::of (0.137 * 3),   tb::Rotation::of (0.137 * 4),   tb::Rotation::of (0.137 * 5),
    tb::Rotation::of (0.137 * 6),   tb::Rotation::of (0.137 * 7),
};
const tb::Rotation plateRightOffset = tb::Rotation::of (0.25);

} // namespace

// The predelay's read for `milliseconds`, inactive when the line is bypassed.
TimeEngine::PredelayTap TimeEngine::predelayTap (float milliseconds) const noexcept
{
    if (static_cast<double> (milliseconds) < 0.001)
        return {};
    return { true, longLines[0].tapAt (std::max (1.0, tb::millisecondsToSamples (milliseconds, sampleRate))) };
}

void TimeEngine::processReverb (const float* parameters, const FrameRun& run)
{
    switch (productId)
    {
        case 32: return processPlate (parameters, run);
        case 33: return processSpring (parameters, run);
        case 35: return processHall (parameters, run);
        default: return processChamber (parameters, run); // 31, 34, 40
    }
}

// The dry pair delayed by `delay` frames on the long lines; 0 bypasses the line,
// so predelay 0 adds no interpolation at all. Every reverb writes the lines (the
// room's early reflections read them).
timeblocks::StereoFrame TimeEngine::predelay (const PredelayTap& tap, StereoFrame in)
{
    StereoFrame out = in;
    if (tap.active)
        out = { longLines[0].read (tap.tap), longLines[1].read (tap.tap) };
    longLines[0].write (in.left);
    longLines[1].write (in.right);
    return out;
}

// The predelay over a run of frames: `left` and `right` delayed into `preLeft` and
// `preRight`, as predelay gives them frame by frame. Predelays shorter than the
// run go frame by frame, so they never shorten a routine's runs.
void TimeEngine::predelayRun (const PredelayTap& tap, const float* left, const float* right, float* preLeft,
                              float* preRight, int count)
{
    if (tap.active && count > DelayLine::longestRun (tap.tap))
    {
        for (int f = 0; f < count; ++f)
        {
            const auto out = predelay (tap, { left[f], right[f] });
            preLeft[f] = out.left;
            preRight[f] = out.right;
        }
        return;
    }
    if (tap.active)
    {
        longLines[0].readRun (tap.tap, preLeft, count);
        longLines[1].readRun (tap.tap, preRight, count);
    }
    else
    {
        std::copy (left, left + count, preLeft);
        std::copy (right, right + count, preRight);
    }
    longLines[0].writeRun (left, count);
    longLines[1].writeRun (right, count);
}

// Eight (or four) lines fed back through I - (2/N) ones, each damped by a one-pole
// and scaled by its decay gain. The chamber (31), the room (34, with early
// reflections) and the pitch-fed chamber (40, with a shifted line mean fed back).
void TimeEngine::processChamber (const float* parameters, const FrameRun& run)
{
    const auto shape = chamberShapeOf (productId);
    const auto layout = layoutOf (productId);
    const auto size = parameters[layout.size];
    const auto decay = parameters[layout.decay];
    const auto pole = onePolePole (parameters[layout.damping]);
    const auto n = shape.lines;
    const auto width = parameters[layout.width];
    const auto predelayRead = predelayTap (layout.predelay == none ? 0.0f : parameters[layout.predelay]);
    const auto lfoStep = reverbOscillatorHz / sampleRate;

    if (tuning.lineMemo.changed ({ size, decay }))
    {
        for (int k = 0; k < n; ++k)
        {
            tuning.lineDelay[k] = tb::millisecondsToSamples ((shape.firstLineMs + shape.lineStepMs * k) * size, sampleRate);
            tuning.lineGain[k] = static_cast<float> (tb::decayGain (tuning.lineDelay[k], decay, sampleRate));
        }
    }

    const auto diffusion = shape.diffusionParameter == none ? fixedDiffusion : parameters[shape.diffusionParameter];
    const auto diffusionLeft = shortLines[0].tapAt (tb::millisecondsToSamples (diffusionLeftMs, sampleRate));
    const auto diffusionRight = shortLines[1].tapAt (tb::millisecondsToSamples (diffusionRightMs, sampleRate));
    DelayLine::Tap lineTap[8];
    for (int k = 0; k < n; ++k)
        lineTap[k] = tankLines[k].tapAt (tuning.lineDelay[k]);

    // The pitch-fed chamber's shifter.
    const auto pitched = shape.shiftParameter != none;
    const auto feedback = pitched ? parameters[shape.feedbackParameter] : 0.0f;
    if (pitched && tuning.extraMemo.changed ({ parameters[shape.shiftParameter] }))
        tuning.extra[0] = maths::exp2 (parameters[shape.shiftParameter] / 12.0);
    const auto window = shifterWindowSeconds * sampleRate;
    const auto windowOffset = shifterOffsetSeconds * sampleRate;
    const auto pitchStep = (1.0 - tuning.extra[0]) / window;

    // The room's early reflections: tap A of pair k on line k mod 2, tap B on the other.
    const auto early = shape.earlyLateParameter != none;
    DelayLine::Tap earlyTap[2][earlyTapCount];
    if (early)
    {
        const auto predelayMs = static_cast<double> (parameters[layout.predelay]);
        for (int k = 0; k < earlyTapCount; ++k)
        {
            earlyTap[0][k] = longLines[0].tapAt (
                tb::millisecondsToSamples ((earlyFirstMs + earlyStepMs * k) * size + predelayMs, sampleRate));
            earlyTap[1][k] = longLines[0].tapAt (tb::millisecondsToSamples (
                (earlyFirstMs + earlyStepMs * k + earlyPairOffsetMs) * size + predelayMs, sampleRate));
        }
    }
    const auto late = early ? parameters[shape.earlyLateParameter] : 1.0f;

    // Runs of frames shorter than every delay of the network go through each stage
    // whole: everything a run reads was written before it. (The early reflections
    // read what the run itself wrote, once it is written.)
    auto longest = std::min ({ tb::maxRun, DelayLine::longestRun (diffusionLeft), DelayLine::longestRun (diffusionRight) });
    for (int k = 0; k < n; ++k)
        longest = std::min (longest, DelayLine::longestRun (lineTap[k]));
    if (pitched)
        longest = std::min (longest, midLines[0].longestSweptRun (windowOffset));

    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float dryLeft[tb::maxRun], dryRight[tb::maxRun], diffused[2][tb::maxRun];
        run.inputs (start, count, dryLeft, dryRight);
        for (int f = 0; f < count; ++f)
            lfoPhase = tb::wrapStep (lfoPhase + lfoStep);
        predelayRun (predelayRead, dryLeft, dryRight, diffused[0], diffused[1], count);
        tb::schroederAllpassRun (shortLines[0], diffusionLeft, diffusion, diffused[0], count);
        tb::schroederAllpassRun (shortLines[1], diffusionRight, diffusion, diffused[1], count);

        float read[8][tb::maxRun], y[8][tb::maxRun];
        for (int k = 0; k < n; ++k)
            tankLines[k].readRun (lineTap[k], read[k], count);
        tb::lowPassRuns (filterState, read, y, n, count, pole);
        float sum[tb::maxRun], reflection[tb::maxRun];
        for (int f = 0; f < count; ++f)
        {
            sum[f] = 0.0f;
            for (int k = 0; k < n; ++k)
                sum[f] += y[k][f];
            reflection[f] = 2.0f * sum[f] / static_cast<float> (n);
        }

        // The mean of the lines, shifted with two crossfaded taps on a mid line.
        float shifted[tb::maxRun];
        if (pitched)
        {
            float mean[tb::maxRun];
            for (int f = 0; f < count; ++f)
                mean[f] = sum[f] / 8.0f;
            tb::shiftRun (midLines[0], voicePhase[0], voiceSweep[0], pitchStep, window, windowOffset, mean,
                          shifted, count);
        }

        float out[2][tb::maxRun];
        std::fill (out[0], out[0] + count, 0.0f);
        std::fill (out[1], out[1] + count, 0.0f);
        for (int k = 0; k < n; ++k)
        {
            const auto side = k % 2;
            const auto sign = side == 0 ? 1.0f : -1.0f;
            float feed[tb::maxRun];
            for (int f = 0; f < count; ++f)
            {
                const auto input = networkInputGain * diffused[side][f];
                auto recirculated = y[k][f] - reflection[f];
                if (pitched)
                    recirculated = recirculated * (1.0f - feedback) - sign * feedback * shifted[f];
                feed[f] = tuning.lineGain[k] * recirculated + input;
                out[side][f] += networkOutputGain * y[k][f];
            }
            tankLines[k].writeRun (feed, count);
        }

        if (early)
        {
            // The taps read the predelay lines as they stand after each frame's write.
            float reflections[2][tb::maxRun], tap[tb::maxRun];
            std::fill (reflections[0], reflections[0] + count, 0.0f);
            std::fill (reflections[1], reflections[1] + count, 0.0f);
            for (int k = 0; k < earlyTapCount; ++k)
                for (int side = 0; side < 2; ++side)
                {
                    longLines[(k + side) % 2].readWrittenRun (earlyTap[side][k], tap, count);
                    for (int f = 0; f < count; ++f)
                        reflections[side][f] += earlyWeights[k] * tap[f];
                }
            for (int side = 0; side < 2; ++side)
                for (int f = 0; f < count; ++f)
                    out[side][f] = reflections[side][f] * (1.0f - late) + out[side][f] * late;
        }
        for (int f = 0; f < count; ++f)
            run.output (start + f, { dryLeft[f], dryRight[f] }, tb::applyWidth ({ out[0][f], out[1][f] }, width));
    }
}

// Eight combs with slowly swept reads, damped in the loop, then two all-passes
// per channel. The output takes the combs' unfiltered reads.
void TimeEngine::processHall (const float* parameters, const FrameRun& run)
{
    const auto size = parameters[0];
    const auto decay = parameters[1];
    const auto modulationMs = 0.7 * static_cast<double> (parameters[2]);
    const auto width = parameters[3];
    const auto pole = onePolePole (parameters[4]);
    const auto predelayRead = predelayTap (parameters[5]);
    const auto lfoStep = reverbOscillatorHz / sampleRate;

    if (tuning.lineMemo.changed ({ size, decay }))
    {
        for (int k = 0; k < 8; ++k)
        {
            tuning.lineDelay[k] = (41.0 + 7.91 * k) * size; // milliseconds
            tuning.lineGain[k] = static_cast<float> (
                tb::decayGain (tb::millisecondsToSamples (tuning.lineDelay[k], sampleRate), decay, sampleRate));
        }
    }

    const auto ms = [this] (double milliseconds) { return tb::millisecondsToSamples (milliseconds, sampleRate); };
    const DelayLine::Tap diffusion[4] = { shortLines[0].tapAt (ms (12.7)), shortLines[0].tapAt (ms (4.3)),
                                          shortLines[0].tapAt (ms (14.7)), shortLines[0].tapAt (ms (5.3)) };

    // Runs of frames shorter than every delay of the hall go through each stage
    // whole: everything a run reads was written before it.
    auto longest = tb::maxRun;
    for (const auto& tap : diffusion)
        longest = std::min (longest, DelayLine::longestRun (tap));
    for (int k = 0; k < 8; ++k)
        longest = std::min (longest, tankLines[k].longestSweptRun (ms (tuning.lineDelay[k] - modulationMs)));

    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float dryLeft[tb::maxRun], dryRight[tb::maxRun], preLeft[tb::maxRun], preRight[tb::maxRun];
        double sine[tb::maxRun], cosine[tb::maxRun];
        run.inputs (start, count, dryLeft, dryRight);
        lfoSweep.followRun (lfoPhase, lfoStep, sine, cosine, count);
        predelayRun (predelayRead, dryLeft, dryRight, preLeft, preRight, count);

        // Each comb's swept reads, then the damping across all eight, frame by frame.
        float read[8][tb::maxRun], damped[8][tb::maxRun];
        for (int k = 0; k < 8; ++k)
        {
            double delay[tb::maxRun];
            const auto& offset = hallSweepOffsets[k];
            for (int f = 0; f < count; ++f)
                delay[f] = ms (tuning.lineDelay[k] + modulationMs * (sine[f] * offset.cosine + cosine[f] * offset.sine));
            tankLines[k].readRun (delay, read[k], count);
        }
        tb::lowPassRuns (filterState, read, damped, 8, count, pole);

        float outLeft[tb::maxRun], outRight[tb::maxRun];
        std::fill (outLeft, outLeft + count, 0.0f);
        std::fill (outRight, outRight + count, 0.0f);
        for (int k = 0; k < 8; ++k)
        {
            const auto even = k % 2 == 0;
            const auto* pre = even ? preLeft : preRight;
            auto* out = even ? outLeft : outRight;
            float feed[tb::maxRun];
            for (int f = 0; f < count; ++f)
            {
                feed[f] = damped[k][f] * tuning.lineGain[k] + 0.22f * pre[f];
                out[f] += 0.35f * read[k][f];
            }
            tankLines[k].writeRun (feed, count);
        }

        tb::schroederAllpassRun (shortLines[0], diffusion[0], 0.65f, outLeft, count);
        tb::schroederAllpassRun (shortLines[1], diffusion[1], 0.55f, outLeft, count);
        tb::schroederAllpassRun (shortLines[2], diffusion[2], 0.65f, outRight, count);
        tb::schroederAllpassRun (shortLines[3], diffusion[3], 0.55f, outRight, count);
        for (int f = 0; f < count; ++f)
            run.output (start + f, { dryLeft[f], dryRight[f] }, tb::applyWidth ({ outLeft[f], outRight[f] }, width));
    }
}

// Two tank halves, each fed by the other's damped output through an all-pass,
// with swept reads in quadrature; each output adds a tap of the opposite tank.
void TimeEngine::processPlate (const float* parameters, const FrameRun& run)
{
    const auto decay = parameters[0];
    const auto diffusion = parameters[1];
    const auto predelayRead = predelayTap (parameters[2]);
    const auto pole = onePolePole (parameters[3]);
    const auto depthMs = 0.6 * static_cast<double> (parameters[4]);
    const auto width = parameters[5];
    const auto lfoStep = reverbOscillatorHz / sampleRate;
    const auto ms = [this] (double milliseconds) { return tb::millisecondsToSamples (milliseconds, sampleRate); };

    if (tuning.lineMemo.changed ({ decay, 0.0f })) // the plate's size is fixed
    {
        // Each loop is its tank line plus the 29 ms of the plate's diffusion.
        tuning.lineGain[0] = static_cast<float> (tb::decayGain (0.079 * sampleRate + 0.029 * sampleRate, decay, sampleRate));
        tuning.lineGain[1] = static_cast<float> (tb::decayGain (0.093 * sampleRate + 0.029 * sampleRate, decay, sampleRate));
    }
    const auto shortTap = [this, &ms] (double milliseconds) { return shortLines[0].tapAt (ms (milliseconds)); };
    const DelayLine::Tap inputDiffusion[4] = { shortTap (4.7), shortTap (9.3), shortTap (6.0), shortTap (11.4) };
    const DelayLine::Tap loopDiffusion[2] = { shortTap (23.0), shortTap (29.0) };
    const DelayLine::Tap outputTap[2] = { tankLines[0].tapAt (ms (39.0)), tankLines[0].tapAt (ms (46.0)) };

    // Runs of frames shorter than every delay of the plate go through each stage
    // whole: everything a run reads was written before it. The tanks' output taps
    // read the left tank as it stands after each frame's write and the right one
    // before, as the frames take them.
    auto longest = std::min (tb::maxRun, tankLines[0].longestSweptRun (ms (79.0 - depthMs)));
    for (const auto& tap : inputDiffusion)
        longest = std::min (longest, DelayLine::longestRun (tap));
    for (const auto& tap : loopDiffusion)
        longest = std::min (longest, DelayLine::longestRun (tap));
    for (const auto& tap : outputTap)
        longest = std::min (longest, DelayLine::longestRun (tap));

    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float dryLeft[tb::maxRun], dryRight[tb::maxRun], diffused[2][tb::maxRun];
        double sine[tb::maxRun], cosine[tb::maxRun], delays[2][tb::maxRun];
        run.inputs (start, count, dryLeft, dryRight);
        lfoSweep.followRun (lfoPhase, lfoStep, sine, cosine, count);
        // The right tank's sweep a quarter of a cycle on (Phasor::sineAt).
        for (int f = 0; f < count; ++f)
        {
            delays[0][f] = ms (79.0 + depthMs * sine[f]);
            delays[1][f] = ms (93.0 + depthMs * (sine[f] * plateRightOffset.cosine + cosine[f] * plateRightOffset.sine));
        }
        predelayRun (predelayRead, dryLeft, dryRight, diffused[0], diffused[1], count);
        for (int k = 0; k < 4; ++k)
            tb::schroederAllpassRun (shortLines[k], inputDiffusion[k], diffusion, diffused[k / 2], count);

        float tank[2][tb::maxRun], damped[2][tb::maxRun];
        tankLines[0].readRun (delays[0], tank[0], count);
        tankLines[1].readRun (delays[1], tank[1], count);
        tb::lowPassRuns (filterState, tank, damped, 2, count, pole);

        // Each tank is fed by the other's damped output and its own side's diffusion.
        float feed[2][tb::maxRun], tap[2][tb::maxRun];
        for (int k = 0; k < 2; ++k)
        {
            for (int f = 0; f < count; ++f)
                feed[k][f] = tuning.lineGain[k] * damped[1 - k][f] + 0.5f * diffused[k][f];
            tb::schroederAllpassRun (shortLines[4 + k], loopDiffusion[k], diffusion, feed[k], count);
        }
        tankLines[0].writeRun (feed[0], count);
        tankLines[1].readRun (outputTap[0], tap[0], count);
        tankLines[1].writeRun (feed[1], count);
        tankLines[0].readWrittenRun (outputTap[1], tap[1], count);

        for (int f = 0; f < count; ++f)
        {
            const StereoFrame out { damped[0][f] + 0.3f * tap[0][f], damped[1][f] + 0.3f * tap[1][f] };
            run.output (start + f, { dryLeft[f], dryRight[f] }, tb::applyWidth (out, width));
        }
    }
}

// Three waveguides fed by the mono input, each a damped, saturating loop with four
// all-passes that smear high frequencies in time, the chirp of a spring.
void TimeEngine::processSpring (const float* parameters, const FrameRun& run)
{
    const auto tension = parameters[0];
    const auto decay = parameters[1];
    const auto pole = onePolePole (parameters[2]);
    const auto dispersion = parameters[3];
    const auto drive = parameters[4];
    const auto width = parameters[5];
    const auto lfoStep = reverbOscillatorHz / sampleRate;

    if (tuning.lineMemo.changed ({ tension, decay }))
    {
        for (int j = 0; j < 3; ++j)
        {
            tuning.lineDelay[j] = tb::millisecondsToSamples ((31.0 + 13.0 * j) * (1.35 - 0.7 * tension), sampleRate);
            tuning.lineGain[j] = static_cast<float> (tb::decayGain (tuning.lineDelay[j], decay, sampleRate));
        }
    }
    DelayLine::Tap dispersionDelay[4][3], lineTap[3];
    // Runs of frames shorter than every delay of the spring go through each stage
    // whole: everything a run reads was written before it.
    auto longest = tb::maxRun;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
        {
            dispersionDelay[i][j] = shortLines[0].tapAt (tb::millisecondsToSamples (0.35 + i * (0.17 + 0.13 * j), sampleRate));
            longest = std::min (longest, DelayLine::longestRun (dispersionDelay[i][j]));
        }
    for (int j = 0; j < 3; ++j)
    {
        lineTap[j] = tankLines[j].tapAt (tuning.lineDelay[j]);
        longest = std::min (longest, DelayLine::longestRun (lineTap[j]));
    }

    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float dryLeft[tb::maxRun], dryRight[tb::maxRun], input[tb::maxRun];
        run.inputs (start, count, dryLeft, dryRight);
        for (int f = 0; f < count; ++f)
        {
            lfoPhase = tb::wrapStep (lfoPhase + lfoStep);
            input[f] = 0.3f * (dryLeft[f] + dryRight[f]);
        }
        // No predelay, but the long lines keep the dry signal like every reverb's.
        float unused[2][tb::maxRun];
        predelayRun ({}, dryLeft, dryRight, unused[0], unused[1], count);

        // Each waveguide's loop read, damped, added to the input and saturated, then
        // smeared by its four all-passes and written back.
        float reads[3][tb::maxRun], x[3][tb::maxRun];
        for (int j = 0; j < 3; ++j)
            tankLines[j].readRun (lineTap[j], reads[j], count);
        for (int f = 0; f < count; ++f)
            for (int j = 0; j < 3; ++j)
                x[j][f] = input[f] + tb::lowPass (filterState[j], reads[j][f], pole) * tuning.lineGain[j];
        for (int j = 0; j < 3; ++j)
            tb::saturateRun (x[j], count, drive);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                tb::schroederAllpassRun (shortLines[4 * j + i], dispersionDelay[i][j], dispersion, x[j], count);
        for (int j = 0; j < 3; ++j)
            tankLines[j].writeRun (x[j], count);

        for (int f = 0; f < count; ++f)
        {
            const StereoFrame out { 0.5f * reads[0][f] - 0.25f * reads[1][f] + 0.5f * reads[2][f],
                                    -0.25f * reads[0][f] + 0.5f * reads[1][f] + 0.5f * reads[2][f] };
            run.output (start + f, { dryLeft[f], dryRight[f] }, tb::applyWidth (out, width));
        }
    }
}

} // namespace vesksuite
