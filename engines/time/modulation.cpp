#include "time_engine.h"

#include <algorithm>
#include <cmath>

// Modulation and stereo effects (41 to 47): short swept delays, all-pass chains and
// gain modulation. A product with an oscillator advances `lfoPhase` once per frame
// at its rate before using it (the rotor's horn turns with it).
namespace vesksuite
{
namespace
{

namespace tb = timeblocks;
using StereoFrame = tb::StereoFrame;

constexpr double pi = tb::twoPi / 2.0;

// Ensemble voice k sits at pan sin(2 pi k / 6), its sweep k / 6 of a cycle on.
// The values are the double sine rounded to float (voice 3's is that rounding of
// sin(pi), not exactly 0).
constexpr int ensembleVoices = 6;
constexpr float ensemblePans[ensembleVoices] = { 0.0f, 0.866025388f, 0.866025388f,
                                                 1.22464685e-16f, -0.866025388f, -0.866025388f };

// The flanger's right sweep runs 0.03 of a cycle ahead; with "Through zero" off
// both sweeps sit 11 ms behind the compensated dry signal.
constexpr double flangerRightPhase = 0.03;
constexpr double flangerBehindMs = 11.0;

constexpr double slowRotorHz = 0.75;
constexpr double fastRotorHz = 6.3;
constexpr double drumToHornSpeed = 0.78;

// A positive balance turns the left channel down, a negative one the right.
StereoFrame applyBalance (StereoFrame in, float balance) noexcept
{
    if (balance > 0.0f)
        in.left *= 1.0f - balance;
    else if (balance < 0.0f)
        in.right *= 1.0f + balance;
    return in;
}

} // namespace

timeblocks::StereoFrame TimeEngine::processModulation (const float* parameters, StereoFrame in, StereoFrame& dry)
{
    switch (productId)
    {
        case 41: return processEnsemble (parameters, in);
        case 42: return processFlanger (parameters, in, dry);
        case 43: return processPhaser (parameters, in);
        case 44: return processRotor (parameters, in);
        case 45: return processTremolo (parameters, in);
        case 46: return processStereoWidth (parameters, in);
        default: return processMicroPitch (parameters, in); // 47
    }
}

// Up to six voices, each a delay swept around "Delay" by "Depth", even voices from
// the left line and odd ones from the right, spread across the panorama.
timeblocks::StereoFrame TimeEngine::processEnsemble (const float* parameters, StereoFrame in)
{
    const auto phase = tb::advancePhase (lfoPhase, parameters[0], sampleRate);
    const auto depthMs = static_cast<double> (parameters[1]);
    const auto voices = static_cast<int> (std::round (parameters[2]));
    const auto width = parameters[3];
    const auto centreMs = static_cast<double> (parameters[4]);

    StereoFrame sum { 0.0f, 0.0f };
    const auto panWidth = std::min (1.0f, width);
    const auto count = static_cast<float> (voices);
    const auto used = std::min (voices, ensembleVoices);
    double delayMs[ensembleVoices];
    for (int k = 0; k < used; ++k)
        delayMs[k] = depthMs * std::sin (tb::twoPi * (phase + k / 6.0)) + centreMs;
    for (int k = 0; k < used; ++k)
    {
        const auto tap = longLines[k % 2].read (tb::millisecondsToSamples (delayMs[k], sampleRate));
        sum.left += (1.0f - ensemblePans[k] * panWidth) * tap / count;
        sum.right += (1.0f + ensemblePans[k] * panWidth) * tap / count;
    }

    longLines[0].write (in.left);
    longLines[1].write (in.right);
    return tb::applyWidth (sum, width);
}

// Both paths are delayed by the latency L; the flanger's delay is swept around L,
// so with "Through zero" on the sweep passes through the dry signal's own delay.
timeblocks::StereoFrame TimeEngine::processFlanger (const float* parameters, StereoFrame in, StereoFrame& dry)
{
    const auto offsetMs = static_cast<double> (parameters[0]);
    const auto depthMs = static_cast<double> (parameters[1]);
    const auto feedback = parameters[2];
    const auto behindMs = parameters[3] < 0.5f ? flangerBehindMs : 0.0;
    const auto phase = tb::advancePhase (lfoPhase, parameters[4], sampleRate);
    const auto polarity = parameters[5];
    const double compensation = latencySamples;

    const auto flange = [&] (int channel, double sweepPhase, float input)
    {
        auto centreMs = offsetMs + depthMs * std::sin (tb::twoPi * sweepPhase);
        centreMs += behindMs;
        const auto tap = tankLines[channel].read (tb::millisecondsToSamples (centreMs, sampleRate) + compensation);
        longLines[channel].write (input);
        tankLines[channel].write (tap * feedback + input);
        return tap;
    };

    dry.left = longLines[0].read (compensation);
    const auto tapLeft = flange (0, phase, in.left);
    dry.right = longLines[1].read (compensation);
    const auto tapRight = flange (1, phase + flangerRightPhase, in.right);
    return { tapLeft * polarity, tapRight * polarity };
}

// First-order all-pass stages swept up to three octaves either side of "Centre";
// the right channel's sweep runs "Stereo phase" degrees ahead. Stages beyond the
// rounded count keep their states, so adding stages back resumes them.
timeblocks::StereoFrame TimeEngine::processPhaser (const float* parameters, StereoFrame in)
{
    const auto stages = static_cast<int> (std::round (parameters[0]));
    const auto phase = tb::advancePhase (lfoPhase, parameters[1], sampleRate);
    const auto depth = static_cast<double> (parameters[2]);
    const auto feedback = parameters[3];
    const auto centre = static_cast<double> (parameters[4]);
    const auto spread = static_cast<double> (parameters[5]);

    float k[2];
    for (int c = 0; c < 2; ++c)
    {
        const auto sweep = std::sin (c * spread * pi / 180.0 + tb::twoPi * phase);
        const auto cutoff = std::max (20.0, std::pow (2.0, 3.0 * depth * sweep) * centre);
        const auto t = std::tan (std::min (0.4 * sampleRate, cutoff) * pi / sampleRate);
        k[c] = static_cast<float> ((1.0 - t) / (1.0 + t));
    }

    // Both channels step through the stages side by side: two independent chains.
    float x[2] = { in.left + feedback * feedbackState[0], in.right + feedback * feedbackState[1] };
    for (int i = 0; i < stages; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& z = allpassState[c][i];
            const auto y = z - k[c] * x[c];
            z = tb::flushTiny (x[c] + k[c] * y);
            x[c] = y;
        }
    }
    feedbackState[0] = tb::flushTiny (x[0]);
    feedbackState[1] = tb::flushTiny (x[1]);
    return { feedbackState[0], feedbackState[1] };
}

// A horn (highs) and a drum (lows), each seen by two microphones on opposite sides,
// with Doppler from swept reads and amplitude from the rotation. The rotors speed
// up and slow down with an exponential approach over "Acceleration" seconds.
timeblocks::StereoFrame TimeEngine::processRotor (const float* parameters, StereoFrame in)
{
    const auto target = parameters[0] >= 0.5f ? fastRotorHz : slowRotorHz;
    const auto acceleration = parameters[1];
    const auto balance = parameters[2];
    const auto mic = static_cast<double> (parameters[3]);
    const auto pole = onePolePole (parameters[4]);
    const auto drive = parameters[5];

    if (tuning.extraMemo.changed ({ acceleration }))
        tuning.extra[0] = 1.0 - std::exp (-1.0 / (acceleration * sampleRate));
    rotorSpeed = rotorSpeed + (target - rotorSpeed) * tuning.extra[0];
    const auto horn = tb::advancePhase (lfoPhase, rotorSpeed, sampleRate);
    const auto drum = tb::advancePhase (rotorPhase, drumToHornSpeed * rotorSpeed, sampleRate);

    const auto mono = tb::saturate ((in.left + in.right) * 0.5f, drive);
    const auto low = tb::lowPass (filterState[0], mono, pole);
    const auto high = mono - low;

    const double hornSine[2] = { std::sin (tb::twoPi * horn), std::sin (tb::twoPi * horn + pi) };
    const double drumSine[2] = { std::sin (tb::twoPi * drum), std::sin (tb::twoPi * drum + pi) };
    const auto ms = [this] (double milliseconds) { return tb::millisecondsToSamples (milliseconds, sampleRate); };

    float hornTap[2], drumTap[2];
    for (int side = 0; side < 2; ++side)
    {
        hornTap[side] = longLines[0].read (ms (3.0 + 1.2 * mic * hornSine[side]));
        drumTap[side] = longLines[1].read (ms (4.0 + 0.4 * mic * drumSine[side]));
    }
    longLines[0].write (high);
    longLines[1].write (low);

    const auto hornLevel = 2.0f * balance;
    const auto drumLevel = 2.0f * (1.0f - balance);
    float out[2];
    for (int side = 0; side < 2; ++side)
    {
        const auto hornGain = static_cast<float> (1.0 + 0.5 * mic * hornSine[side]);
        const auto drumGain = static_cast<float> (1.0 + 0.25 * mic * drumSine[side]);
        out[side] = hornGain * hornTap[side] * hornLevel + drumGain * drumTap[side] * drumLevel;
    }
    return { out[0], out[1] };
}

// Gain modulation by a sine that "Shape" fills with its third and fifth harmonics
// towards a square; pan mode puts the right channel in opposite phase.
timeblocks::StereoFrame TimeEngine::processTremolo (const float* parameters, StereoFrame in)
{
    const auto theta = tb::twoPi * tb::advancePhase (lfoPhase, parameters[0], sampleRate);
    const auto shape = static_cast<double> (parameters[1]);
    const auto depth = static_cast<double> (parameters[2]);
    const auto rightOffset = parameters[4] >= 0.5f ? pi : parameters[3] * pi / 180.0;

    const auto gainAt = [&] (double angle)
    {
        const auto wave = (std::sin (angle) + shape * std::sin (3.0 * angle) / 3.0 + shape * std::sin (5.0 * angle) / 5.0)
                          / (1.0 + 0.5333333333333333 * shape);
        return static_cast<float> (1.0 - ((wave + 1.0) * 0.5) * depth);
    };
    return { gainAt (theta) * in.left, gainAt (theta + rightOffset) * in.right };
}

// Mid/side width; "Bass mono" takes the side signal below "Bass cutoff" out first,
// so widening never spreads the bass.
timeblocks::StereoFrame TimeEngine::processStereoWidth (const float* parameters, StereoFrame in)
{
    const auto width = parameters[0];
    const auto bassMono = parameters[1];
    const auto pole = onePolePole (parameters[2]);
    if (tuning.extraMemo.changed ({ parameters[4] }))
        tuning.extra[0] = std::pow (10.0, 0.05 * parameters[4]);
    const auto gain = static_cast<float> (tuning.extra[0]);

    const auto mid = (in.left + in.right) * 0.5f;
    const auto side = (in.left - in.right) * 0.5f;
    const auto lowSide = tb::lowPass (filterState[0], side, pole);
    const auto scaledSide = (side - lowSide * bassMono) * width;
    return applyBalance ({ (mid + scaledSide) * gain, (mid - scaledSide) * gain }, parameters[3]);
}

// Each channel through its own two-tap pitch shifter, left down and right up by
// "Detune" cents: two taps half a window apart sweep the window and are
// crossfaded by a raised cosine, so each tap is silent while it jumps back.
timeblocks::StereoFrame TimeEngine::processMicroPitch (const float* parameters, StereoFrame in)
{
    const auto detune = parameters[0];
    const auto base = tb::millisecondsToSamples (parameters[1], sampleRate);
    const auto window = tb::millisecondsToSamples (parameters[3], sampleRate);

    if (tuning.extraMemo.changed ({ detune }))
    {
        tuning.extra[0] = std::pow (2.0, -detune / 1200.0);
        tuning.extra[1] = std::pow (2.0, detune / 1200.0);
    }

    const float input[2] = { in.left, in.right };
    float out[2];
    for (int v = 0; v < 2; ++v)
    {
        voicePhase[v] = tb::wrapPhase (voicePhase[v] + (1.0 - tuning.extra[v]) / window);
        const auto p = voicePhase[v];
        const auto q = tb::wrapPhase (p + 0.5);
        const auto tapP = midLines[v].read (std::max (1.0, p * window + base));
        const auto tapQ = midLines[v].read (std::max (1.0, q * window + base));
        midLines[v].write (input[v]);
        const auto fade = static_cast<float> (0.5 - 0.5 * std::cos (tb::twoPi * p));
        out[v] = tapQ * (1.0f - fade) + tapP * fade;
    }
    return applyBalance (tb::applyWidth ({ out[0], out[1] }, parameters[2]), parameters[4]);
}

} // namespace vesksuite
