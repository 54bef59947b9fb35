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

// Every echo moves the shared oscillator on, though only the tape listens to it:
// the others step it over a whole stretch at once.
void passOscillator (double& phase, double sampleRate, int frames) noexcept
{
    phase = tb::wrapPhase (phase + echoOscillatorHz / sampleRate * frames);
}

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

    // Stretches shorter than the shortest swayed delay take all their taps before
    // they write, and saturate what they write several at a time.
    const auto longest = std::min (tb::maxRun, longLines[0].longestSweptRun (time - wow));
    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float in[2][tb::maxRun];
        run.inputs (start, count, in[0], in[1]);
        double sine[tb::maxRun], cosine[tb::maxRun], delay[2][tb::maxRun];
        lfoSweep.followRun (lfoPhase, lfoStep, sine, cosine, count);
        // The right channel's sway is the left one's its offset further on (Phasor::sineAt).
        for (int f = 0; f < count; ++f)
        {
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
            recorded[f] = tb::lowPass (filterState[0], tap[0][f], pole) * feedback + in[0][f];
            recorded[count + f] = tb::lowPass (filterState[1], tap[1][f], pole) * feedback + in[1][f];
        }
        tb::saturateRun (recorded, 2 * count, drive);
        longLines[0].writeRun (recorded, count);
        longLines[1].writeRun (recorded + count, count);

        for (int f = 0; f < count; ++f)
            run.output (start + f, { in[0][f], in[1][f] }, tb::applyWidth ({ tap[0][f], tap[1][f] }, width));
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

    const auto delay = tb::millisecondsToSamples (time, sampleRate);
    const auto clock = std::min (sampleRate, std::max (slowestBucketClockHz, bucketClockTicks * 1000.0 / time));
    const auto clockStep = clock / sampleRate;
    const auto cutoff = std::min (parameters[3], (0.45f - 0.3f * colour) * static_cast<float> (clock));
    const auto pole = onePolePole (cutoff);

    // In stretches shorter than the delay, saturated several at a time as the tape is.
    const auto tap = longLines[0].tapAt (delay);
    const auto longest = std::min (tb::maxRun, DelayLine::longestRun (tap));
    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float taps[2][tb::maxRun];
        longLines[0].readRun (tap, taps[0], count);
        longLines[1].readRun (tap, taps[1], count);
        float in[2][tb::maxRun];
        run.inputs (start, count, in[0], in[1]);
        StereoFrame filtered[tb::maxRun];
        float recorded[2 * tb::maxRun];
        for (int f = 0; f < count; ++f)
        {
            const StereoFrame now { taps[0][f], taps[1][f] };

            clockPhase += clockStep;
            if (clockPhase >= 1.0)
            {
                clockPhase -= 1.0;
                heldSample[0] = now.left;
                heldSample[1] = now.right;
            }

            filtered[f] = { tb::lowPass (filterState[0], colour * heldSample[0] + (1.0f - colour) * now.left, pole),
                            tb::lowPass (filterState[1], colour * heldSample[1] + (1.0f - colour) * now.right, pole) };
            const auto hiss = tb::nextNoisePair (noiseState);
            recorded[f] = in[0][f] + filtered[f].left * feedback + hiss.left * noise;
            recorded[count + f] = in[1][f] + filtered[f].right * feedback + hiss.right * noise;
        }
        tb::saturateRun (recorded, 2 * count, 1.0f);
        longLines[0].writeRun (recorded, count);
        longLines[1].writeRun (recorded + count, count);

        for (int f = 0; f < count; ++f)
            run.output (start + f, { in[0][f], in[1][f] }, tb::applyWidth (filtered[f], width));
    }
    passOscillator (lfoPhase, sampleRate, run.count);
}

// Two free times; "Crossfeed" sends each line's repeats through the other channel
// (1 is ping-pong). No saturation: the feedback limit of 0.95 keeps it stable.
void TimeEngine::processCrossedEcho (const float* parameters, const FrameRun& run)
{
    const auto tapLeft = longLines[0].tapAt (tb::millisecondsToSamples (parameters[0], sampleRate));
    const auto tapRight = longLines[1].tapAt (tb::millisecondsToSamples (parameters[1], sampleRate));
    const auto feedback = parameters[2];
    const auto crossfeed = parameters[3];
    const auto pole = onePolePole (parameters[4]);
    const auto width = parameters[5];

    // In stretches shorter than either delay: the taps of the stretch, then the
    // damped feedback frame by frame, then the writes.
    const auto longest = std::min ({ tb::maxRun, DelayLine::longestRun (tapLeft), DelayLine::longestRun (tapRight) });
    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float in[2][tb::maxRun], tap[2][tb::maxRun], recorded[2][tb::maxRun];
        run.inputs (start, count, in[0], in[1]);
        longLines[0].readRun (tapLeft, tap[0], count);
        longLines[1].readRun (tapRight, tap[1], count);
        for (int f = 0; f < count; ++f)
        {
            const auto left = tb::lowPass (filterState[0], (1.0f - crossfeed) * tap[0][f] + crossfeed * tap[1][f], pole);
            const auto right = tb::lowPass (filterState[1], (1.0f - crossfeed) * tap[1][f] + crossfeed * tap[0][f], pole);
            recorded[0][f] = left * feedback + in[0][f];
            recorded[1][f] = right * feedback + in[1][f];
        }
        longLines[0].writeRun (recorded[0], count);
        longLines[1].writeRun (recorded[1], count);
        for (int f = 0; f < count; ++f)
            run.output (start + f, { in[0][f], in[1][f] }, tb::applyWidth ({ tap[0][f], tap[1][f] }, width));
    }
    passOscillator (lfoPhase, sampleRate, run.count);
}

// Four taps on one mono line, each with its own gain and equal-power pan; the
// gains are normalised by 1 plus their magnitudes, so the sum never exceeds the
// line. The damped mean of the taps is fed back.
void TimeEngine::processTapMatrix (const float* parameters, const FrameRun& run)
{
    const auto feedback = parameters[12];
    const auto pole = onePolePole (parameters[13]);

    auto norm = 1.0f;
    for (int t = 0; t < tapCount; ++t)
        norm += std::fabs (parameters[3 * t + 1]);
    DelayLine::Tap taps[tapCount];
    float gain[tapCount], leftPan[tapCount], rightPan[tapCount];
    auto longest = tb::maxRun;
    for (int t = 0; t < tapCount; ++t)
    {
        taps[t] = longLines[0].tapAt (tb::millisecondsToSamples (parameters[3 * t], sampleRate));
        longest = std::min (longest, DelayLine::longestRun (taps[t]));
        gain[t] = parameters[3 * t + 1];
        leftPan[t] = std::sqrt ((1.0f - parameters[3 * t + 2]) / 2.0f);
        rightPan[t] = std::sqrt ((1.0f + parameters[3 * t + 2]) / 2.0f);
    }

    // In stretches shorter than the shortest tap: each tap's reads of the stretch
    // weighed into the sums, then the damped feedback frame by frame, then the write.
    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float in[2][tb::maxRun], left[tb::maxRun] {}, right[tb::maxRun] {};
        run.inputs (start, count, in[0], in[1]);
        for (int t = 0; t < tapCount; ++t)
        {
            float read[tb::maxRun];
            longLines[0].readRun (taps[t], read, count);
            for (int f = 0; f < count; ++f)
            {
                const auto v = read[f] * gain[t] / norm;
                left[f] += leftPan[t] * v;
                right[f] += rightPan[t] * v;
            }
        }
        float recorded[tb::maxRun];
        for (int f = 0; f < count; ++f)
        {
            const auto damped = tb::lowPass (filterState[0], (left[f] + right[f]) / 2.0f, pole);
            recorded[f] = damped * feedback + (in[0][f] + in[1][f]) / 2.0f;
        }
        longLines[0].writeRun (recorded, count);
        for (int f = 0; f < count; ++f)
            run.output (start + f, { in[0][f], in[1][f] }, { left[f], right[f] });
    }
    passOscillator (lfoPhase, sampleRate, run.count);
}

} // namespace vesksuite
