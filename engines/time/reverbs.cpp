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

} // namespace

timeblocks::StereoFrame TimeEngine::processReverb (const float* parameters, StereoFrame in)
{
    const auto layout = layoutOf (productId);
    const auto predelayed = predelay (layout.predelay == none ? 0.0f : parameters[layout.predelay], in);
    tb::advancePhase (lfoPhase, reverbOscillatorHz, sampleRate);

    StereoFrame out;
    switch (productId)
    {
        case 32: out = processPlate (parameters, predelayed); break;
        case 33: out = processSpring (parameters, in); break;
        case 35: out = processHall (parameters, predelayed); break;
        default: out = processChamber (parameters, predelayed); break; // 31, 34, 40
    }
    return tb::applyWidth (out, parameters[layout.width]);
}

// The dry pair delayed by `milliseconds` on the long lines; below a thousandth of a
// millisecond the line is bypassed, so predelay 0 adds no interpolation at all.
// Every reverb writes the lines (the room's early reflections read them).
timeblocks::StereoFrame TimeEngine::predelay (float milliseconds, StereoFrame in)
{
    StereoFrame out = in;
    if (! (static_cast<double> (milliseconds) < 0.001))
    {
        const auto delay = std::max (1.0, tb::millisecondsToSamples (milliseconds, sampleRate));
        out = { longLines[0].read (delay), longLines[1].read (delay) };
    }
    longLines[0].write (in.left);
    longLines[1].write (in.right);
    return out;
}

// Eight (or four) lines fed back through I - (2/N) ones, each damped by a one-pole
// and scaled by its decay gain. The chamber (31), the room (34, with early
// reflections) and the pitch-fed chamber (40, with a shifted line mean fed back).
timeblocks::StereoFrame TimeEngine::processChamber (const float* parameters, StereoFrame in)
{
    const auto shape = chamberShapeOf (productId);
    const auto layout = layoutOf (productId);
    const auto size = parameters[layout.size];
    const auto decay = parameters[layout.decay];
    const auto pole = onePolePole (parameters[layout.damping]);
    const auto n = shape.lines;

    if (tuning.lineMemo.changed ({ size, decay }))
    {
        for (int k = 0; k < n; ++k)
        {
            tuning.lineDelay[k] = tb::millisecondsToSamples ((shape.firstLineMs + shape.lineStepMs * k) * size, sampleRate);
            tuning.lineGain[k] = static_cast<float> (tb::decayGain (tuning.lineDelay[k], decay, sampleRate));
        }
    }

    const auto diffusion = shape.diffusionParameter == none ? fixedDiffusion : parameters[shape.diffusionParameter];
    const auto diffusedLeft = tb::schroederAllpass (shortLines[0], tb::millisecondsToSamples (diffusionLeftMs, sampleRate),
                                                    diffusion, in.left);
    const auto diffusedRight = tb::schroederAllpass (shortLines[1], tb::millisecondsToSamples (diffusionRightMs, sampleRate),
                                                     diffusion, in.right);

    float y[8];
    auto sum = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        y[k] = tb::lowPass (filterState[k], tankLines[k].read (tuning.lineDelay[k]), pole);
        sum += y[k];
    }
    const auto reflection = 2.0f * sum / static_cast<float> (n);

    auto feedback = 0.0f;
    auto shifted = 0.0f;
    if (shape.shiftParameter != none)
    {
        feedback = parameters[shape.feedbackParameter];
        shifted = pitchFeed (sum / 8.0f, parameters[shape.shiftParameter]);
    }

    StereoFrame out { 0.0f, 0.0f };
    for (int k = 0; k < n; ++k)
    {
        const auto even = k % 2 == 0;
        const auto input = networkInputGain * (even ? diffusedLeft : diffusedRight);
        auto recirculated = y[k] - reflection;
        if (shape.shiftParameter != none)
            recirculated = recirculated * (1.0f - feedback) - (even ? 1.0f : -1.0f) * feedback * shifted;
        tankLines[k].write (tuning.lineGain[k] * recirculated + input);
        (even ? out.left : out.right) += networkOutputGain * y[k];
    }

    if (shape.earlyLateParameter != none)
    {
        // The taps read the predelay lines after this frame's write.
        const auto predelayMs = static_cast<double> (parameters[layout.predelay]);
        StereoFrame early { 0.0f, 0.0f };
        for (int k = 0; k < earlyTapCount; ++k)
        {
            const auto tapA = (earlyFirstMs + earlyStepMs * k) * size + predelayMs;
            const auto tapB = (earlyFirstMs + earlyStepMs * k + earlyPairOffsetMs) * size + predelayMs;
            early.left += earlyWeights[k] * longLines[k % 2].read (tb::millisecondsToSamples (tapA, sampleRate));
            early.right += earlyWeights[k] * longLines[(k + 1) % 2].read (tb::millisecondsToSamples (tapB, sampleRate));
        }
        const auto late = parameters[shape.earlyLateParameter];
        out = { early.left * (1.0f - late) + out.left * late, early.right * (1.0f - late) + out.right * late };
    }
    return out;
}

// The mean of the pitch-fed chamber's lines, shifted by `shiftSemitones` with two
// crossfaded taps on a mid line; the result is fed back into the network.
float TimeEngine::pitchFeed (float lineMean, float shiftSemitones)
{
    if (tuning.extraMemo.changed ({ shiftSemitones }))
        tuning.extra[0] = std::pow (2.0, shiftSemitones / 12.0);
    const auto ratio = tuning.extra[0];

    const auto window = shifterWindowSeconds * sampleRate;
    const auto offset = shifterOffsetSeconds * sampleRate;
    voicePhase[0] = tb::wrapPhase (voicePhase[0] + (1.0 - ratio) / window);
    const auto phase1 = voicePhase[0];
    const auto phase2 = tb::wrapPhase (phase1 + 0.5);
    const auto tap1 = midLines[0].read (std::max (1.0, phase1 * window + offset));
    const auto tap2 = midLines[0].read (std::max (1.0, phase2 * window + offset));
    midLines[0].write (lineMean);

    const auto fade = static_cast<float> (0.5 - 0.5 * std::cos (tb::twoPi * phase1));
    return tap2 * (1.0f - fade) + tap1 * fade;
}

// Eight combs with slowly swept reads, damped in the loop, then two all-passes
// per channel. The output takes the combs' unfiltered reads.
timeblocks::StereoFrame TimeEngine::processHall (const float* parameters, StereoFrame in)
{
    const auto size = parameters[0];
    const auto decay = parameters[1];
    const auto modulationMs = 0.7 * static_cast<double> (parameters[2]);
    const auto pole = onePolePole (parameters[4]);

    if (tuning.lineMemo.changed ({ size, decay }))
    {
        for (int k = 0; k < 8; ++k)
        {
            tuning.lineDelay[k] = (41.0 + 7.91 * k) * size; // milliseconds
            tuning.lineGain[k] = static_cast<float> (
                tb::decayGain (tb::millisecondsToSamples (tuning.lineDelay[k], sampleRate), decay, sampleRate));
        }
    }

    // The sweeps first: eight independent sines, free of the combs' memory traffic.
    double readMs[8];
    for (int k = 0; k < 8; ++k)
        readMs[k] = tuning.lineDelay[k] + modulationMs * std::sin (tb::twoPi * (lfoPhase + 0.137 * k));

    StereoFrame out { 0.0f, 0.0f };
    for (int k = 0; k < 8; ++k)
    {
        const auto even = k % 2 == 0;
        const auto read = tankLines[k].read (tb::millisecondsToSamples (readMs[k], sampleRate));
        const auto damped = tb::lowPass (filterState[k], read, pole);
        tankLines[k].write (damped * tuning.lineGain[k] + 0.22f * (even ? in.left : in.right));
        (even ? out.left : out.right) += 0.35f * read;
    }

    const auto ms = [this] (double milliseconds) { return tb::millisecondsToSamples (milliseconds, sampleRate); };
    out.left = tb::schroederAllpass (shortLines[1], ms (4.3), 0.55f,
                                     tb::schroederAllpass (shortLines[0], ms (12.7), 0.65f, out.left));
    out.right = tb::schroederAllpass (shortLines[3], ms (5.3), 0.55f,
                                      tb::schroederAllpass (shortLines[2], ms (14.7), 0.65f, out.right));
    return out;
}

// Two tank halves, each fed by the other's damped output through an all-pass,
// with swept reads in quadrature; each output adds a tap of the opposite tank.
timeblocks::StereoFrame TimeEngine::processPlate (const float* parameters, StereoFrame in)
{
    const auto decay = parameters[0];
    const auto diffusion = parameters[1];
    const auto depthMs = 0.6 * static_cast<double> (parameters[4]);
    const auto pole = onePolePole (parameters[3]);
    const auto ms = [this] (double milliseconds) { return tb::millisecondsToSamples (milliseconds, sampleRate); };

    if (tuning.lineMemo.changed ({ decay, 0.0f })) // the plate's size is fixed
    {
        // Each loop is its tank line plus the 29 ms of the plate's diffusion.
        tuning.lineGain[0] = static_cast<float> (tb::decayGain (0.079 * sampleRate + 0.029 * sampleRate, decay, sampleRate));
        tuning.lineGain[1] = static_cast<float> (tb::decayGain (0.093 * sampleRate + 0.029 * sampleRate, decay, sampleRate));
    }

    const auto diffusedLeft = tb::schroederAllpass (shortLines[1], ms (9.3), diffusion,
                                                    tb::schroederAllpass (shortLines[0], ms (4.7), diffusion, in.left));
    const auto diffusedRight = tb::schroederAllpass (shortLines[3], ms (11.4), diffusion,
                                                     tb::schroederAllpass (shortLines[2], ms (6.0), diffusion, in.right));

    const auto tankLeft = tankLines[0].read (ms (79.0 + depthMs * std::sin (tb::twoPi * lfoPhase)));
    const auto tankRight = tankLines[1].read (ms (93.0 + depthMs * std::sin (tb::twoPi * (lfoPhase + 0.25))));
    const auto dampedLeft = tb::lowPass (filterState[0], tankLeft, pole);
    const auto dampedRight = tb::lowPass (filterState[1], tankRight, pole);

    StereoFrame out;
    tankLines[0].write (tb::schroederAllpass (shortLines[4], ms (23.0), diffusion,
                                              tuning.lineGain[0] * dampedRight + 0.5f * diffusedLeft));
    out.left = dampedLeft + 0.3f * tankLines[1].read (ms (39.0));
    tankLines[1].write (tb::schroederAllpass (shortLines[5], ms (29.0), diffusion,
                                              tuning.lineGain[1] * dampedLeft + 0.5f * diffusedRight));
    out.right = dampedRight + 0.3f * tankLines[0].read (ms (46.0));
    return out;
}

// Three waveguides fed by the mono input, each a damped, saturating loop with four
// all-passes that smear high frequencies in time, the chirp of a spring.
timeblocks::StereoFrame TimeEngine::processSpring (const float* parameters, StereoFrame in)
{
    const auto tension = parameters[0];
    const auto decay = parameters[1];
    const auto pole = onePolePole (parameters[2]);
    const auto dispersion = parameters[3];
    const auto drive = parameters[4];

    if (tuning.lineMemo.changed ({ tension, decay }))
    {
        for (int j = 0; j < 3; ++j)
        {
            tuning.lineDelay[j] = tb::millisecondsToSamples ((31.0 + 13.0 * j) * (1.35 - 0.7 * tension), sampleRate);
            tuning.lineGain[j] = static_cast<float> (tb::decayGain (tuning.lineDelay[j], decay, sampleRate));
        }
    }

    // The three waveguides are independent; stepping them side by side, stage by
    // stage, lets their work overlap.
    const auto input = 0.3f * (in.left + in.right);
    float reads[3], x[3];
    for (int j = 0; j < 3; ++j)
        reads[j] = tankLines[j].read (tuning.lineDelay[j]);
    for (int j = 0; j < 3; ++j)
        x[j] = tb::saturate (input + tb::lowPass (filterState[j], reads[j], pole) * tuning.lineGain[j], drive);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            x[j] = tb::schroederAllpass (shortLines[4 * j + i],
                                         tb::millisecondsToSamples (0.35 + i * (0.17 + 0.13 * j), sampleRate), dispersion, x[j]);
    for (int j = 0; j < 3; ++j)
        tankLines[j].write (x[j]);
    return { 0.5f * reads[0] - 0.25f * reads[1] + 0.5f * reads[2], -0.25f * reads[0] + 0.5f * reads[1] + 0.5f * reads[2] };
}

} // namespace vesksuite
