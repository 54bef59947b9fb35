#include "time_engine.h"

#include <algorithm>
#include <cmath>

// Echoes (36 to 39) on the long lines, 2.2 s each. Every tap of a frame is read
// before the lines are written, and the one-pole in each feedback path damps the
// repeats (a flushed state feeds back exactly nothing).
namespace vesksuite
{
namespace
{

namespace tb = timeblocks;
using StereoFrame = tb::StereoFrame;

constexpr double echoOscillatorHz = 0.37;

// The bucket-brigade clock ticks this many times per echo period, within limits.
constexpr double bucketClockTicks = 1024.0;
constexpr double slowestBucketClockHz = 1000.0;

constexpr int tapCount = 4;

} // namespace

timeblocks::StereoFrame TimeEngine::processEcho (const float* parameters, StereoFrame in)
{
    tb::advancePhase (lfoPhase, echoOscillatorHz, sampleRate);
    switch (productId)
    {
        case 36: return processTapeEcho (parameters, in);
        case 37: return processBucketEcho (parameters, in);
        case 38: return processCrossedEcho (parameters, in);
        default: return processTapMatrix (parameters, in); // 39
    }
}

// Tape: wow sways both heads (deeper with age). Everything recorded is driven into
// tape saturation, harder with age; the repeats are also damped on their way back,
// while the first echo leaves the line unfiltered.
timeblocks::StereoFrame TimeEngine::processTapeEcho (const float* parameters, StereoFrame in)
{
    const auto time = static_cast<double> (parameters[0]);
    const auto feedback = parameters[1];
    const auto age = parameters[2];
    const auto pole = onePolePole (parameters[3]);
    const auto wowMs = 2.0 * age * parameters[4];

    const auto timeLeft = time + wowMs * std::sin (tb::twoPi * lfoPhase);
    const auto timeRight = time + wowMs * std::sin (tb::twoPi * (lfoPhase + 0.11));
    const StereoFrame tap { longLines[0].read (tb::millisecondsToSamples (timeLeft, sampleRate)),
                            longLines[1].read (tb::millisecondsToSamples (timeRight, sampleRate)) };

    const auto drive = 1.0f + 3.0f * age;
    longLines[0].write (tb::saturate (tb::lowPass (filterState[0], tap.left, pole) * feedback + in.left, drive));
    longLines[1].write (tb::saturate (tb::lowPass (filterState[1], tap.right, pole) * feedback + in.right, drive));
    return tb::applyWidth (tap, parameters[5]);
}

// Bucket brigade: a clock of 1024 ticks per echo period (1 kHz at the slowest, the
// frame rate at the fastest) holds the taps between ticks; "Clock colour" blends
// the held, stepped signal in and lowers the cut-off with the clock. The noise
// generator steps once per channel every frame, whatever "Clock noise" is.
timeblocks::StereoFrame TimeEngine::processBucketEcho (const float* parameters, StereoFrame in)
{
    const auto time = parameters[0];
    const auto feedback = parameters[1];
    const auto colour = parameters[2];
    const auto noise = parameters[4];

    const auto delay = tb::millisecondsToSamples (time, sampleRate);
    const StereoFrame tap { longLines[0].read (delay), longLines[1].read (delay) };

    const auto clock = std::min (sampleRate, std::max (slowestBucketClockHz, bucketClockTicks * 1000.0 / time));
    clockPhase += clock / sampleRate;
    if (clockPhase >= 1.0)
    {
        clockPhase -= 1.0;
        heldSample[0] = tap.left;
        heldSample[1] = tap.right;
    }

    const auto cutoff = std::min (parameters[3], (0.45f - 0.3f * colour) * static_cast<float> (clock));
    const auto pole = onePolePole (cutoff);

    const StereoFrame filtered {
        tb::lowPass (filterState[0], colour * heldSample[0] + (1.0f - colour) * tap.left, pole),
        tb::lowPass (filterState[1], colour * heldSample[1] + (1.0f - colour) * tap.right, pole)
    };
    const auto noiseLeft = tb::nextNoise (noiseState);
    longLines[0].write (tb::saturate (in.left + filtered.left * feedback + noiseLeft * noise));
    const auto noiseRight = tb::nextNoise (noiseState);
    longLines[1].write (tb::saturate (in.right + filtered.right * feedback + noiseRight * noise));
    return tb::applyWidth (filtered, parameters[5]);
}

// Two free times; "Crossfeed" sends each line's repeats through the other channel
// (1 is ping-pong). No saturation: the feedback limit of 0.95 keeps it stable.
timeblocks::StereoFrame TimeEngine::processCrossedEcho (const float* parameters, StereoFrame in)
{
    const auto feedback = parameters[2];
    const auto crossfeed = parameters[3];
    const auto pole = onePolePole (parameters[4]);

    const StereoFrame tap { longLines[0].read (tb::millisecondsToSamples (parameters[0], sampleRate)),
                            longLines[1].read (tb::millisecondsToSamples (parameters[1], sampleRate)) };
    const auto left = tb::lowPass (filterState[0], (1.0f - crossfeed) * tap.left + crossfeed * tap.right, pole);
    const auto right = tb::lowPass (filterState[1], (1.0f - crossfeed) * tap.right + crossfeed * tap.left, pole);
    longLines[0].write (left * feedback + in.left);
    longLines[1].write (right * feedback + in.right);
    return tb::applyWidth (tap, parameters[5]);
}

// Four taps on one mono line, each with its own gain and equal-power pan; the
// gains are normalised by 1 plus their magnitudes, so the sum never exceeds the
// line. The damped mean of the taps is fed back.
timeblocks::StereoFrame TimeEngine::processTapMatrix (const float* parameters, StereoFrame in)
{
    const auto feedback = parameters[12];
    const auto pole = onePolePole (parameters[13]);

    auto norm = 1.0f;
    for (int i = 0; i < tapCount; ++i)
        norm += std::fabs (parameters[3 * i + 1]);

    StereoFrame out { 0.0f, 0.0f };
    for (int i = 0; i < tapCount; ++i)
    {
        const auto time = parameters[3 * i];
        const auto gain = parameters[3 * i + 1];
        const auto pan = parameters[3 * i + 2];
        const auto v = longLines[0].read (tb::millisecondsToSamples (time, sampleRate)) * gain / norm;
        out.left += std::sqrt ((1.0f - pan) / 2.0f) * v;
        out.right += std::sqrt ((1.0f + pan) / 2.0f) * v;
    }

    const auto damped = tb::lowPass (filterState[0], (out.left + out.right) / 2.0f, pole);
    longLines[0].write (damped * feedback + (in.left + in.right) / 2.0f);
    return out;
}

} // namespace vesksuite
