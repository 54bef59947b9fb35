#include "engines/time/time_engine.h"

#include "time_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

using vesksuite::TimeEngine;
using namespace vesktest;

constexpr double rate = 48000.0;

// Without sweep every ensemble voice is the input 12 ms (576 frames) late, from
// the left line for even voices and the right line for odd ones; voice k is panned
// by sin(2 pi k / 6) scaled by min(1, width) before the width stage.
TEST (Ensemble, VoicesTakeTheirLinesAndPans)
{
    struct Case
    {
        float voices;
        bool rightInput;
        float width;
        int used; // voices after rounding
    };
    const Case cases[] = {
        { 1.0f, false, 1.0f, 1 }, { 1.0f, true, 1.0f, 1 },  { 2.0f, true, 1.0f, 2 },   { 2.0f, true, 2.0f, 2 },
        { 2.0f, true, 0.5f, 2 },  { 2.5f, false, 1.0f, 3 }, { 2.49f, false, 1.0f, 2 }, { 6.0f, false, 1.0f, 6 },
        { 6.0f, true, 1.0f, 6 },  { 5.0f, true, 1.0f, 5 },
    };
    for (const auto& c : cases)
    {
        const std::vector<float> values { 0.4f, 0.0f, c.voices, c.width, 12.0f, 1.0f };
        const auto output = render (41, rate, impulse (800, c.rightInput ? 0.0f : 1.0f, c.rightInput ? 1.0f : 0.0f),
                                    values.data());
        double a = 0.0, b = 0.0;
        for (int k = c.rightInput ? 1 : 0; k < c.used; k += 2)
        {
            const auto pan = std::sin (2.0 * pi * k / 6.0) * std::min (1.0f, c.width);
            a += (1.0 - pan) / c.used;
            b += (1.0 + pan) / c.used;
        }
        const auto expectedLeft = (a + b) / 2.0 + (a - b) / 2.0 * c.width;
        const auto expectedRight = (a + b) / 2.0 - (a - b) / 2.0 * c.width;
        for (std::size_t i = 1; i < output.size(); ++i)
        {
            ASSERT_NEAR (output[i].left, i == 576 ? expectedLeft : 0.0, 1.0e-6) << c.voices << " frame " << i;
            ASSERT_NEAR (output[i].right, i == 576 ? expectedRight : 0.0, 1.0e-6) << c.voices << " frame " << i;
        }
    }
}

// The flanger delays dry and wet by its latency. At zero offset and depth with
// "Through zero" on, the wet tap is the dry signal exactly, so polarity -1 at mix
// 0.5 cancels it and polarity 1 returns the delayed input.
TEST (Flanger, CentredSweepMeetsTheDelayedDrySignal)
{
    for (const double sampleRate : { 48000.0, 44100.0 })
    {
        const auto input = testNoise (3000, 53);
        TimeEngine engine (42);
        engine.prepare (sampleRate);
        const auto latency = static_cast<std::size_t> (engine.latency());
        EXPECT_EQ (latency, sampleRate == 48000.0 ? 576u : 530u);

        const std::vector<float> cancelling { 0.0f, 0.0f, 0.0f, 1.0f, 3.0f, -1.0f, 0.5f };
        for (const auto& frame : render (engine, input, cancelling.data()))
        {
            ASSERT_EQ (frame.left, 0.0f);
            ASSERT_EQ (frame.right, 0.0f);
        }

        const std::vector<float> plain { 0.0f, 0.0f, 0.0f, 1.0f, 3.0f, 1.0f, 0.5f };
        const auto output = render (42, sampleRate, input, plain.data());
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const auto expected = i < latency ? StereoSample { 0.0f, 0.0f } : input[i - latency];
            ASSERT_EQ (output[i].left, expected.left) << i;
            ASSERT_EQ (output[i].right, expected.right) << i;
        }
    }
}

// With "Through zero" off the wet tap sits 11 ms (528 frames) behind the dry one.
TEST (Flanger, WithoutThroughZeroTheSweepSitsElevenMillisecondsLater)
{
    const std::vector<float> values { 0.0f, 0.0f, 0.0f, 0.0f, 0.4f, 1.0f, 1.0f };
    const auto output = render (42, rate, impulse (1500, 1.0f, -1.0f), values.data());
    for (std::size_t i = 0; i < output.size(); ++i)
    {
        ASSERT_NEAR (output[i].left, i == 576 + 528 ? 1.0f : 0.0f, 1.0e-6f) << i;
        ASSERT_NEAR (output[i].right, i == 576 + 528 ? -1.0f : 0.0f, 1.0e-6f) << i;
    }
}

std::vector<float> phaserValues (float stages, float mix)
{
    // No sweep (depth 0) and no feedback: fixed all-pass stages at 1000 Hz.
    return { stages, 0.4f, 0.0f, 0.0f, 1000.0f, 90.0f, mix };
}

TEST (Phaser, StageCountRoundsToTheNearestWhole)
{
    const auto input = testNoise (2000, 59);
    const auto withStages = [&] (float stages)
    {
        auto values = phaserValues (stages, 0.5f);
        values[2] = 0.7f;
        values[3] = 0.4f;
        return render (43, rate, input, values.data());
    };
    EXPECT_TRUE (bitIdentical (withStages (2.4f), withStages (2.0f)));
    EXPECT_TRUE (bitIdentical (withStages (2.5f), withStages (3.0f)));
    EXPECT_TRUE (bitIdentical (withStages (11.6f), withStages (12.0f)));
    EXPECT_FALSE (bitIdentical (withStages (2.4f), withStages (2.5f)));
}

// Each stage is a first-order all-pass with -90 degrees at the centre frequency:
// the wet signal keeps the level, two stages cancel the dry signal there at mix 0.5
// and four add to it.
TEST (Phaser, StagesAreAllPassesTurningNinetyDegreesAtTheCentre)
{
    const auto input = sine (24000, 1000.0, rate, 0.5f);
    struct Case
    {
        float stages, mix;
        double amplitude;
    };
    for (const auto c : { Case { 2.0f, 1.0f, 0.5 }, Case { 7.0f, 1.0f, 0.5 }, Case { 12.0f, 1.0f, 0.5 },
                          Case { 2.0f, 0.5f, 0.0 }, Case { 4.0f, 0.5f, 0.5 }, Case { 6.0f, 0.5f, 0.0 } })
    {
        const auto values = phaserValues (c.stages, c.mix);
        const auto output = render (43, rate, input, values.data());
        for (bool right : { false, true })
            EXPECT_NEAR (amplitudeAt (output, right, 12000, 12000, 1000.0, rate), c.amplitude, 2.0e-3)
                << c.stages << " stages, mix " << c.mix;
    }
}

// The sweep's coefficients are worked out frames ahead of the stages, within each
// block the engine is handed: any split of the audio into blocks, down to single
// frames, gives the same floats. The sweep runs at its fastest and deepest, and the
// values move mid-stream (stage count, rate, depth, feedback, centre and stereo
// phase), gliding frame by frame and then steady.
TEST (Phaser, BlockSizesDoNotChangeAFrame)
{
    const auto input = testNoise (6000, 61);
    const std::vector<float> settings[] = {
        { 12.0f, 10.0f, 1.0f, 0.85f, 3000.0f, 180.0f, 1.0f },
        { 7.0f, 3.0f, 0.5f, -0.85f, 100.0f, 0.0f, 0.6f },
        { 2.0f, 10.0f, 1.0f, 0.85f, 3000.0f, 45.0f, 1.0f },
    };
    constexpr std::size_t changeEvery = 2000;
    const auto renderInBlocks = [&] (std::size_t block)
    {
        TimeEngine engine (43);
        engine.prepare (rate);
        std::vector<float> left, right;
        for (const auto& frame : input)
        {
            left.push_back (frame.left);
            right.push_back (frame.right);
        }
        auto values = settings[0];
        for (std::size_t start = 0; start < input.size();)
        {
            const auto& targets = settings[start / changeEvery];
            const auto end = std::min ({ start + block, input.size(), (start / changeEvery + 1) * changeEvery });
            engine.processBlock (left.data() + start, right.data() + start, static_cast<int> (end - start), targets.data(),
                                 values.data(), static_cast<int> (values.size()), 0.01f);
            start = end;
        }
        return std::make_pair (left, right);
    };
    const auto frameByFrame = renderInBlocks (1);
    for (const std::size_t block : { 2, 7, 64, 256, 4096 })
    {
        const auto output = renderInBlocks (block);
        EXPECT_EQ (output.first, frameByFrame.first) << "blocks of " << block;
        EXPECT_EQ (output.second, frameByFrame.second) << "blocks of " << block;
    }
}

// DC in, drum only, microphones at full distance: the left output is the drum's
// amplitude modulation 1 + 0.25 sin(2 pi d), so its upward crossings of the mean
// mark whole drum turns. After settling at the slow 0.75 Hz, switching to fast
// with a 1 s acceleration must turn the drum 0.78 times the integral of
// 6.3 - 5.55 exp(-t) cycles: 63 % of the way to 6.3 Hz after one second.
TEST (Rotor, SpeedApproachesTheFastRateOverTheAccelerationTime)
{
    const std::vector<float> settle { 0.0f, 0.1f, 0.0f, 1.0f, 300.0f, 1.0f, 1.0f };
    const std::vector<float> fast { 1.0f, 1.0f, 0.0f, 1.0f, 300.0f, 1.0f, 1.0f };
    TimeEngine engine (44);
    engine.prepare (rate);
    const auto settleFrames = static_cast<std::size_t> (2.0 * rate);
    for (std::size_t i = 0; i < settleFrames; ++i)
    {
        float left = 0.5f, right = 0.5f;
        engine.process (left, right, settle.data());
    }

    const auto centre = 2.0f * std::tanh (0.5f);
    std::vector<double> crossings;
    float previous = 0.0f;
    for (std::size_t i = 0; i < static_cast<std::size_t> (3.0 * rate); ++i)
    {
        float left = 0.5f, right = 0.5f;
        engine.process (left, right, fast.data());
        const auto deviation = left - centre;
        if (i > 0 && previous < 0.0f && deviation >= 0.0f)
            crossings.push_back ((double (i) - deviation / (deviation - previous)) / rate);
        previous = deviation;
    }

    const auto drumTurns = [] (double t) { return 0.78 * (6.3 * t - 5.55 * (1.0 - std::exp (-t))); };
    ASSERT_GE (crossings.size(), 10u);
    for (std::size_t k = 1; k < crossings.size(); ++k)
        EXPECT_NEAR (drumTurns (crossings[k]) - drumTurns (crossings[0]), double (k), 0.02) << "turn " << k;
}

std::vector<float> tremoloValues (float shape, float depth, float phase, float pan)
{
    return { 10.0f, shape, depth, phase, pan, 1.0f };
}

TEST (Tremolo, DepthZeroPassesTheInput)
{
    const auto input = testNoise (2000, 61);
    for (float pan : { 0.0f, 1.0f })
    {
        const auto values = tremoloValues (1.0f, 0.0f, 90.0f, pan);
        EXPECT_TRUE (bitIdentical (render (45, rate, input, values.data()), input));
    }
}

// A plain sine swings the gain between 1 and 1 - depth (the normalised harmonic
// shapes stay inside that range). In pan mode the right gain mirrors the left one
// (their sum is 2 - depth) whatever "Stereo phase" says, for any shape.
TEST (Tremolo, PanModeMovesTheChannelsInOppositePhase)
{
    StereoSignal ones (9600, StereoSample { 1.0f, 1.0f });
    for (float shape : { 0.0f, 0.6f, 1.0f })
    {
        for (float phase : { 0.0f, 90.0f, 180.0f })
        {
            const auto output = render (45, rate, ones, tremoloValues (shape, 0.8f, phase, 1.0f).data());
            float lowest = 1.0f, highest = 0.0f;
            for (const auto& frame : output)
            {
                ASSERT_NEAR (frame.left + frame.right, 1.2f, 1.0e-5f) << shape << ", " << phase;
                lowest = std::min (lowest, frame.left);
                highest = std::max (highest, frame.left);
            }
            if (shape == 0.0f)
            {
                EXPECT_NEAR (lowest, 0.2f, 1.0e-4f);
                EXPECT_NEAR (highest, 1.0f, 1.0e-4f);
            }
        }
        const auto together = render (45, rate, ones, tremoloValues (shape, 0.8f, 0.0f, 0.0f).data());
        for (const auto& frame : together)
            ASSERT_EQ (frame.left, frame.right);
    }
}

TEST (StereoWidth, NeutralSettingsReturnTheInput)
{
    const auto input = testNoise (5000, 67);
    const std::vector<float> neutral { 1.0f, 0.0f, 150.0f, 0.0f, 0.0f, 1.0f };
    const auto output = render (46, rate, input, neutral.data());
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR (output[i].left, input[i].left, 1.0e-6f) << i;
        ASSERT_NEAR (output[i].right, input[i].right, 1.0e-6f) << i;
    }
}

// A side-only tone (left = -right) at width 2: "Bass mono" takes the side below the
// cut-off out before widening, and leaves the highs at twice their level.
TEST (StereoWidth, BassMonoRemovesTheLowSideBeforeWidening)
{
    struct Case
    {
        double frequency;
        float bassMono;
        double lowest, highest; // side gain
    };
    for (const auto c : { Case { 40.0, 1.0f, 0.0, 0.7 }, Case { 40.0, 0.0f, 1.99, 2.01 },
                          Case { 6000.0, 1.0f, 1.95, 2.01 } })
    {
        auto input = sine (24000, c.frequency, rate, 0.25f);
        for (auto& frame : input)
            frame.right = -frame.left;
        const std::vector<float> values { 2.0f, c.bassMono, 150.0f, 0.0f, 0.0f, 1.0f };
        const auto output = render (46, rate, input, values.data());
        const auto gain = amplitudeAt (output, false, 12000, 12000, c.frequency, rate) / 0.25;
        EXPECT_GT (gain, c.lowest) << c.frequency << " Hz, bass mono " << c.bassMono;
        EXPECT_LT (gain, c.highest) << c.frequency << " Hz, bass mono " << c.bassMono;
    }
}

TEST (StereoWidth, BalanceTurnsOneSideDownAndOutputScalesBoth)
{
    struct Case
    {
        float balance, outputDb, left, right;
    };
    const auto input = testNoise (500, 71);
    for (const auto c : { Case { 0.5f, 0.0f, 0.5f, 1.0f }, Case { -0.25f, 0.0f, 1.0f, 0.75f },
                          Case { 1.0f, 0.0f, 0.0f, 1.0f }, Case { 0.0f, -6.0f, 0.501187f, 0.501187f } })
    {
        const std::vector<float> values { 1.0f, 0.0f, 150.0f, c.balance, c.outputDb, 1.0f };
        const auto output = render (46, rate, input, values.data());
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_NEAR (output[i].left, input[i].left * c.left, 2.0e-6f) << c.balance << " frame " << i;
            ASSERT_NEAR (output[i].right, input[i].right * c.right, 2.0e-6f) << c.balance << " frame " << i;
        }
    }
}

// At detune 0 the voices' phases stand still after prepare: each voice is its
// input delayed by the base delay plus half a window (10 ms + 10 ms here).
TEST (MicroPitch, DetuneZeroIsAPlainDelayOfBasePlusHalfTheWindow)
{
    const auto input = testNoise (3000, 73);
    const std::vector<float> values { 0.0f, 10.0f, 1.0f, 20.0f, 0.0f, 1.0f };
    const auto output = render (47, rate, input, values.data());
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const auto expected = i < 960 ? StereoSample { 0.0f, 0.0f } : input[i - 960];
        ASSERT_NEAR (output[i].left, expected.left, 1.0e-6f) << i;
        ASSERT_NEAR (output[i].right, expected.right, 1.0e-6f) << i;
    }
}

// Detune pitches the left voice down and the right one up by that many cents.
TEST (MicroPitch, LeftVoiceGoesDownAndRightVoiceUp)
{
    const auto input = sine (48000, 1000.0, rate, 0.5f);
    const std::vector<float> values { 30.0f, 18.0f, 1.0f, 35.0f, 0.0f, 1.0f };
    const auto output = render (47, rate, input, values.data());
    const auto down = 1000.0 * std::pow (2.0, -30.0 / 1200.0);
    const auto up = 1000.0 * std::pow (2.0, 30.0 / 1200.0);
    const auto at = [&] (bool right, double frequency) { return amplitudeAt (output, right, 4800, 43200, frequency, rate); };
    EXPECT_GT (at (false, down), 4.0 * at (false, up));
    EXPECT_GT (at (true, up), 4.0 * at (true, down));
}

} // namespace
