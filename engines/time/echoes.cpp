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

// The tape's right head sways 0.11 of a cycle after the left one.
const tb::Rotation tapeRightOffset = tb::Rotation::of (0.11);

} // namespace

void TimeEngine::processEcho (const float* parameters, const FrameRun& run)
{
    switch (productId)
    {
        case 36: return processTapeEcho (parameters, run);
        case 37: return processBucketEcho (parameters, run);
        case 38: return processCrossedEcho (parameters, run);
        default: return processTapMatrix (parameters, run); // 39
    }
}

// Tape: wow sways both heads (deeper with age). Everything recorded is driven into
// tape saturation, harder with age; the repeats are also damped on their way back,
// while the first echo leaves the line unfiltered.
void TimeEngine::processTapeEcho (const float* parameters, const FrameRun& run)
{
    // The heads' delay in samples: the time swayed by the wow.
    const auto time = tb::millisecondsToSamples (parameters[0], sampleRate);
    const auto feedback = parameters[1];
    const auto age = parameters[2];
    const auto pole = onePolePole (parameters[3]);
    const auto wow = tb::millisecondsToSamples (2.0 * age * parameters[4], sampleRate);
    const auto width = parameters[5];
    const auto drive = 1.0f + 3.0f * age;
    const auto lfoStep = echoOscillatorHz / sampleRate;
    const auto lfoTurn = tb::Rotation::of (lfoStep);

    // Stretches shorter than the shortest swayed delay take all their taps before
    // they write, and saturate what they write several at a time.
    const auto longest = std::min (tb::maxRun, longLines[0].longestSweptRun (time - wow));
    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        StereoFrame in[tb::maxRun];
        double sine[tb::maxRun], cosine[tb::maxRun], delay[2][tb::maxRun];
        lfoSweep.followRun (lfoPhase, lfoStep, lfoTurn, sine, cosine, count);
        // The right channel's sway is the left one's its offset further on (Phasor::sineAt).
        for (int f = 0; f < count; ++f)
        {
            in[f] = run.input (start + f);
            delay[0][f] = time + wow * sine[f];
            delay[1][f] = time + wow * (sine[f] * tapeRightOffset.cosine + cosine[f] * tapeRightOffset.sine);
        }
        float tap[2][tb::maxRun];
        longLines[0].readRun (delay[0], tap[0], count);
        longLines[1].readRun (delay[1], tap[1], count);

        // Both channels' recordings in one run: the left's, then the right's.
        float recorded[2 * tb::maxRun];
        for (int f = 0; f < count; ++f)
        {
            recorded[f] = tb::lowPass (filterState[0], tap[0][f], pole) * feedback + in[f].left;
            recorded[count + f] = tb::lowPass (filterState[1], tap[1][f], pole) * feedback + in[f].right;
        }
        tb::saturateRun (recorded, 2 * count, drive);
        longLines[0].writeRun (recorded, count);
        longLines[1].writeRun (recorded + count, count);

        for (int f = 0; f < count; ++f)
            run.output (start + f, in[f], tb::applyWidth ({ tap[0][f], tap[1][f] }, width));
    }
}

// Bucket brigade: a clock of 1024 ticks per echo period (1 kHz at the slowest, the
// frame rate at the fastest) holds the taps between ticks; "Clock colour" blends
// the held, stepped signal in and lowers the cut-off with the clock. The noise
// generator steps once per channel every frame, whatever "Clock noise" is.
void TimeEngine::processBucketEcho (const float* parameters, const FrameRun& run)
{
    const auto time = parameters[0];
    const auto feedback = parameters[1];
    const auto colour = parameters[2];
    const auto noise = parameters[4];
    const auto width = parameters[5];
    const auto lfoStep = echoOscillatorHz / sampleRate;

    const auto delay = tb::millisecondsToSamples (time, sampleRate);
    const auto clock = std::min (sampleRate, std::max (slowestBucketClockHz, bucketClockTicks * 1000.0 / time));
    const auto clockStep = clock / sampleRate;
    const auto cutoff = std::min (parameters[3], (0.45f - 0.3f * colour) * static_cast<float> (clock));
    const auto pole = onePolePole (cutoff);

    // In stretches shorter than the delay, saturated several at a time as the tape is.
    const auto longest = std::min (tb::maxRun, longLines[0].longestSweptRun (delay));
    double delays[tb::maxRun];
    std::fill (std::begin (delays), std::end (delays), delay);
    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float taps[2][tb::maxRun];
        longLines[0].readRun (delays, taps[0], count);
        longLines[1].readRun (delays, taps[1], count);
        StereoFrame in[tb::maxRun], filtered[tb::maxRun];
        float recorded[2 * tb::maxRun];
        for (int f = 0; f < count; ++f)
        {
            in[f] = run.input (start + f);
            lfoPhase = tb::wrapStep (lfoPhase + lfoStep);
            const StereoFrame tap { taps[0][f], taps[1][f] };

            clockPhase += clockStep;
            if (clockPhase >= 1.0)
            {
                clockPhase -= 1.0;
                heldSample[0] = tap.left;
                heldSample[1] = tap.right;
            }

            filtered[f] = { tb::lowPass (filterState[0], colour * heldSample[0] + (1.0f - colour) * tap.left, pole),
                            tb::lowPass (filterState[1], colour * heldSample[1] + (1.0f - colour) * tap.right, pole) };
            const auto noiseLeft = tb::nextNoise (noiseState);
            recorded[f] = in[f].left + filtered[f].left * feedback + noiseLeft * noise;
            const auto noiseRight = tb::nextNoise (noiseState);
            recorded[count + f] = in[f].right + filtered[f].right * feedback + noiseRight * noise;
        }
        tb::saturateRun (recorded, 2 * count, 1.0f);
        longLines[0].writeRun (recorded, count);
        longLines[1].writeRun (recorded + count, count);

        for (int f = 0; f < count; ++f)
            run.output (start + f, in[f], tb::applyWidth (filtered[f], width));
    }
}

// Two free times; "Crossfeed" sends each line's repeats through the other channel
// (1 is ping-pong). No saturation: the feedback limit of 0.95 keeps it stable.
void TimeEngine::processCrossedEcho (const float* parameters, const FrameRun& run)
{
    const auto delayLeft = tb::millisecondsToSamples (parameters[0], sampleRate);
    const auto delayRight = tb::millisecondsToSamples (parameters[1], sampleRate);
    const auto feedback = parameters[2];
    const auto crossfeed = parameters[3];
    const auto pole = onePolePole (parameters[4]);
    const auto width = parameters[5];
    const auto lfoStep = echoOscillatorHz / sampleRate;

    for (int i = 0; i < run.count; ++i)
    {
        const auto in = run.input (i);
        lfoPhase = tb::wrapStep (lfoPhase + lfoStep);
        const StereoFrame tap { longLines[0].read (delayLeft), longLines[1].read (delayRight) };
        const auto left = tb::lowPass (filterState[0], (1.0f - crossfeed) * tap.left + crossfeed * tap.right, pole);
        const auto right = tb::lowPass (filterState[1], (1.0f - crossfeed) * tap.right + crossfeed * tap.left, pole);
        longLines[0].write (left * feedback + in.left);
        longLines[1].write (right * feedback + in.right);
        run.output (i, in, tb::applyWidth (tap, width));
    }
}

// Four taps on one mono line, each with its own gain and equal-power pan; the
// gains are normalised by 1 plus their magnitudes, so the sum never exceeds the
// line. The damped mean of the taps is fed back.
void TimeEngine::processTapMatrix (const float* parameters, const FrameRun& run)
{
    const auto feedback = parameters[12];
    const auto pole = onePolePole (parameters[13]);
    const auto lfoStep = echoOscillatorHz / sampleRate;

    auto norm = 1.0f;
    for (int t = 0; t < tapCount; ++t)
        norm += std::fabs (parameters[3 * t + 1]);
    double delay[tapCount];
    float gain[tapCount], leftPan[tapCount], rightPan[tapCount];
    for (int t = 0; t < tapCount; ++t)
    {
        delay[t] = tb::millisecondsToSamples (parameters[3 * t], sampleRate);
        gain[t] = parameters[3 * t + 1];
        leftPan[t] = std::sqrt ((1.0f - parameters[3 * t + 2]) / 2.0f);
        rightPan[t] = std::sqrt ((1.0f + parameters[3 * t + 2]) / 2.0f);
    }

    for (int i = 0; i < run.count; ++i)
    {
        const auto in = run.input (i);
        lfoPhase = tb::wrapStep (lfoPhase + lfoStep);
        StereoFrame out { 0.0f, 0.0f };
        for (int t = 0; t < tapCount; ++t)
        {
            const auto v = longLines[0].read (delay[t]) * gain[t] / norm;
            out.left += leftPan[t] * v;
            out.right += rightPan[t] * v;
        }

        const auto damped = tb::lowPass (filterState[0], (out.left + out.right) / 2.0f, pole);
        longLines[0].write (damped * feedback + (in.left + in.right) / 2.0f);
        run.output (i, in, out);
    }
}

} // namespace vesksuite
