#include "engines/dynamics/dynamics_engine.h"

#include "dynamics_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using vesksuite::DynamicsEngine;
using namespace vesktest::dynamics;

// Hard Stop: "ceiling", "lookahead", "release", "input", "mix".
struct Programme
{
    std::string name;
    StereoSignal signal;
};

std::vector<Programme> loudProgrammes (double rate)
{
    const auto frames = static_cast<std::size_t> (0.2 * rate);
    auto impulses = constant (frames, 0.0f, 0.0f);
    for (std::size_t i = 7; i < frames; i += frames / 13)
        impulses[i] = { 1.0f, i % 2 == 0 ? -1.0f : 0.25f };
    // The first half is scaled to 1 %, 40 dB down, so the full-scale half arrives while the gain
    // is still at rest.
    auto sineStep = sine (frames, 997.0, rate, 1.0f);
    for (std::size_t i = 0; i < frames / 2; ++i)
        sineStep[i] = { sineStep[i].left * 0.01f, sineStep[i].right * 0.01f };
    return { { "noise", testNoise (frames, 31) }, { "impulses", impulses }, { "sine step", sineStep } };
}

TEST (LookaheadLimiter, NothingPassesAboveTheCeiling)
{
    struct Setting
    {
        float ceiling, lookahead, input, mix;
    };
    // The ceiling has to hold after the dry signal is mixed in. With a -6 dB ceiling (0.501) and
    // 40 % mix, the dry share of a full-scale impulse is already 0.6, so limiting the wet path
    // alone would fail.
    const Setting settings[] = {
        { -1.0f, 5.0f, 0.0f, 100.0f },
        { -1.0f, 0.1f, 12.0f, 100.0f },
        { -18.0f, 10.0f, 36.0f, 100.0f },
        { -6.0f, 2.0f, 6.0f, 40.0f },
        { 0.0f, 0.1f, 36.0f, 0.0f },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& programme : loudProgrammes (rate))
            for (const auto& s : settings)
            {
                const std::vector<float> values { s.ceiling, s.lookahead, 5.0f, s.input, s.mix };
                const auto ceiling = std::pow (10.0f, 0.05f * s.ceiling);
                const auto output = render (9, rate, programme.signal, values.data());
                // There is no tolerance: one rounding step above the ceiling fails.
                EXPECT_LE (peakOf (output, 0, output.size()), ceiling)
                    << programme.name << " at " << rate << ", ceiling " << s.ceiling << ", input " << s.input;
            }
}

// Below the ceiling the limiter is a pure delay of its latency, which is what it
// reports, at every rate.
TEST (LookaheadLimiter, QuietSignalsComeOutDelayedByTheReportedLatency)
{
    struct Case
    {
        double rate;
        int latency;
    };
    // The latency is 10 ms at each rate, for example 0.01 x 44100 = 441 frames.
    for (const auto c : { Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 96000.0, 960 }, Case { 192000.0, 1920 } })
    {
        DynamicsEngine engine (9);
        engine.prepare (c.rate);
        EXPECT_EQ (engine.latency(), c.latency);
        // 4000 frames outlast the longest latency, 1920, so there is delayed signal left to
        // compare at each rate.
        const auto input = testNoise (4000, 37, 0.8f);
        const auto output = render (engine, input, nullptr);
        const auto delay = static_cast<std::size_t> (c.latency);
        EXPECT_TRUE (isDelayedCopy (output, input, delay)) << c.rate;
        EXPECT_EQ (engine.gainReduction(), 0.0f);
    }
}

// The gain starts to fall when a peak enters the window: W = round(lookahead x
// rate) frames ahead of the frame being output, at most the whole ring.
TEST (LookaheadLimiter, LookaheadSetsHowEarlyTheGainFalls)
{
    struct Case
    {
        double rate;
        float lookahead;
        std::size_t window;
    };
    // The windows cover rounding both ways: 0.1 ms at 44.1 kHz is 4.41 frames, giving 4, and 0.26
    // ms at 96 kHz is 24.96, giving 25. 10 ms fills the whole ring of 441.
    const Case cases[] = {
        { 44100.0, 0.1f, 4 }, { 44100.0, 10.0f, 441 }, { 48000.0, 5.0f, 240 }, { 96000.0, 0.26f, 25 },
    };
    for (const auto& c : cases)
    {
        const std::size_t at = 3000;
        auto signal = constant (at + 2000, 0.0f, 0.0f);
        // Only the right channel peaks, so the meter moves only if that channel is detected too.
        signal[at] = { 0.0f, 1.0f };
        DynamicsEngine engine (9);
        engine.prepare (c.rate);
        const std::vector<float> values { -6.0f, c.lookahead, 100.0f, 0.0f, 100.0f };
        const auto meter = renderMeter (engine, signal, values.data());
        // The peak itself is output at 3000 + 441 = 3441 in the first case, so with a window of 4
        // the gain must fall at call 3437.
        const auto firstCall = at + static_cast<std::size_t> (engine.latency()) - c.window;
        EXPECT_EQ (meter[firstCall - 1], 0.0f) << c.rate << ", " << c.lookahead << " ms";
        // The full 6 dB is there on the first call, not reached by a ramp.
        EXPECT_NEAR (meter[firstCall], 6.0f, 1.0e-4f) << c.rate << ", " << c.lookahead << " ms";
    }
}

TEST (LookaheadLimiter, MeterReadsZeroOnSilenceAndTwoFortyWhenTheGainVanishes)
{
    DynamicsEngine engine (9);
    engine.prepare (48000.0);
    auto silence = constant (2000, 0.0f, 0.0f);
    EXPECT_EQ (renderMeter (engine, silence, nullptr).back(), 0.0f);

    // 1e13 is 260 dB; with 36 dB of input gain and a -18 dB ceiling the reduction needed is 314
    // dB, yet the meter stops at exactly 240.
    auto enormous = constant (2000, 1.0e13f, -1.0e13f);
    const std::vector<float> values { -18.0f, 5.0f, 100.0f, 36.0f, 100.0f };
    const auto output = render (engine, enormous, values.data());
    EXPECT_EQ (engine.gainReduction(), 240.0f);
    EXPECT_LE (peakOf (output, 0, output.size()), std::pow (10.0f, -0.9f));
}

TEST (LookaheadLimiter, BeforePrepareItClipsAtTheCeiling)
{
    DynamicsEngine engine (9);
    const std::vector<float> values { -6.0f, 5.0f, 100.0f, 12.0f, 50.0f };
    const auto ceiling = std::pow (10.0f, -0.3f);
    const auto output = render (engine, { { 0.9f, -0.9f }, { 0.1f, -0.3f } }, values.data());
    // The clipped sample appears at its own index, so there is no delay before prepare.
    EXPECT_EQ (output[0].left, ceiling);
    EXPECT_EQ (output[0].right, -ceiling);
    EXPECT_EQ (output[1].left, 0.1f); // no input gain, no mix: only the clip
    EXPECT_EQ (output[1].right, -0.3f);
    EXPECT_EQ (engine.gainReduction(), 0.0f);
}

// Long blocks with standing settings slide their window frame by frame; short
// ones, and any with moving settings, ask the tree. Whatever the mix of the two,
// and whatever window each stretch has, the output is what frame-by-frame
// processing gives, bit for bit.
TEST (LookaheadLimiter, LongStretchesGiveTheSameWindowAsFrameByFrame)
{
    const double rate = 48000.0;
    const auto input = testNoise (40000, 43, 1.5f);
    struct Stretch
    {
        std::size_t frames;
        float lookahead;
    };
    const Stretch stretches[] = { { 700, 5.0f }, { 63, 5.0f }, { 64, 5.0f }, { 1, 0.1f }, { 2000, 0.1f }, { 900, 10.0f },
                                  { 5, 10.0f }, { 4096, 2.5f }, { 65, 7.3f }, { 3, 7.3f }, { 3000, 1.0f } };
    DynamicsEngine blocks (9), frames (9);
    blocks.prepare (rate);
    frames.prepare (rate);
    std::size_t at = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& s : stretches)
        {
            const std::vector<float> values { -3.0f, s.lookahead, 20.0f, 6.0f, 100.0f };
            std::vector<float> left, right;
            for (std::size_t i = 0; i < s.frames; ++i, at = (at + 1) % input.size())
            {
                left.push_back (input[at].left);
                right.push_back (input[at].right);
            }
            auto expectedLeft = left, expectedRight = right;
            auto smoothed = values;
            blocks.processBlock (left.data(), right.data(), static_cast<int> (left.size()), values.data(), smoothed.data(),
                                 static_cast<int> (values.size()), 0.001f);
            for (std::size_t i = 0; i < left.size(); ++i)
                frames.process (expectedLeft[i], expectedRight[i], values.data());
            for (std::size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_EQ (left[i], expectedLeft[i]) << s.frames << " frames at " << s.lookahead << " ms, frame " << i;
                ASSERT_EQ (right[i], expectedRight[i]) << s.frames << " frames at " << s.lookahead << " ms, frame " << i;
            }
            ASSERT_EQ (blocks.gainReduction(), frames.gainReduction());
        }
}

TEST (LookaheadLimiter, ReleaseBringsTheGainBackWithItsTime)
{
    // A loud stretch, then quiet: the gain climbs back 1 - 1/e of the way in the
    // release time once the last loud frame has left the window.
    const double rate = 48000.0;
    const std::vector<float> values { -6.0f, 1.0f, 50.0f, 0.0f, 100.0f };
    DynamicsEngine engine (9);
    engine.prepare (rate);
    // The quiet part lasts the 480 frames of latency plus 2400 frames, one 50 ms release, so
    // lastHeld + 2400 = 12479 is the very last frame.
    auto signal = steps (9600 + 480 + 2400, 9600, 1.0f, 0.01f);
    const auto meter = renderMeter (engine, signal, values.data());
    // The last loud frame stays in the window until it is output itself.
    const std::size_t lastHeld = 9600 - 1 + 480;
    const auto held = std::pow (10.0, -meter[lastHeld] / 20.0);
    EXPECT_NEAR (meter[lastHeld], 6.0, 1.0e-3);
    // The recovery is exponential in linear gain, not in decibels: from 0.501 it reaches 1 - 0.499
    // x 0.368 = 0.816, about 1.8 dB of reduction.
    const auto recovered = 1.0 - (1.0 - held) * std::exp (-1.0);
    EXPECT_NEAR (std::pow (10.0, -meter[lastHeld + 2400] / 20.0), recovered, 1.0e-4);
}

} // namespace
