#include "engines/time/time_engine.h"

#include "time_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using vesksuite::TimeEngine;
using namespace vesktest;

constexpr double rate = 48000.0;

// Tape echo at 10 ms (480 frames), no feedback, fully wet. With age 0 the heads do
// not move whatever "Wow" says; the recorded signal is saturated with drive 1 + 3 age.
TEST (TapeEcho, AgeSetsTheDriveAndAtZeroTheDelayIsFixed)
{
    const auto input = impulse (1000, 0.5f, 0.5f);
    struct Case
    {
        float age;
        float firstEcho;
    };
    for (const auto c : { Case { 0.0f, std::tanh (0.5f) }, Case { 0.5f, std::tanh (1.25f) / 2.5f },
                          Case { 1.0f, std::tanh (2.0f) / 4.0f } })
    {
        const std::vector<float> still { 10.0f, 0.0f, c.age, 6500.0f, 0.0f, 1.0f, 1.0f };
        const auto output = render (36, rate, input, still.data());
        for (std::size_t i = 0; i < output.size(); ++i)
        {
            const auto expected = i == 480 ? c.firstEcho : 0.0f;
            ASSERT_NEAR (output[i].left, expected, 1.0e-7f) << "age " << c.age << " frame " << i;
            ASSERT_NEAR (output[i].right, expected, 1.0e-7f) << "age " << c.age << " frame " << i;
        }
    }

    const auto noise = testNoise (24000, 41);
    const auto withWow = [&] (float age, float wow)
    {
        const std::vector<float> values { 50.0f, 0.6f, age, 6500.0f, wow, 1.0f, 1.0f };
        return render (36, rate, noise, values.data());
    };
    EXPECT_TRUE (bitIdentical (withWow (0.0f, 1.0f), withWow (0.0f, 0.0f)));
    EXPECT_FALSE (bitIdentical (withWow (0.5f, 1.0f), withWow (0.5f, 0.0f)));
}

// At 10 ms the bucket-brigade clock is min(rate, 102400 Hz): at 48 kHz it ticks on
// every frame, so the held taps are the taps and "Clock colour" only lowers the
// cut-off, which a 4500 Hz tone already sits below.
TEST (BucketEcho, AtTenMillisecondsTheHeldTapsFollowTheTaps)
{
    const auto input = testNoise (4000, 43);
    const auto withColour = [&] (float colour)
    {
        const std::vector<float> values { 10.0f, 0.7f, colour, 4500.0f, 0.0f, 1.0f, 1.0f };
        return render (37, rate, input, values.data());
    };
    EXPECT_TRUE (bitIdentical (withColour (1.0f), withColour (0.0f)));
}

// At 1500 ms the clock sits on its 1000 Hz floor: at 8 kHz the held taps change
// every 8 frames. Fully held ("Clock colour" 1), the one-pole's input is recovered
// from its output and must step in runs of exactly 8.
TEST (BucketEcho, AtFifteenHundredMillisecondsTheClockRunsAtOneKilohertz)
{
    constexpr double slowRate = 8000.0;
    constexpr std::size_t echo = 12000; // 1500 ms
    StereoSignal ramp (echo + 600);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = { float (i) * 1.0e-4f, float (i) * 1.0e-4f };
    const std::vector<float> values { 1500.0f, 0.0f, 1.0f, 12000.0f, 0.0f, 1.0f, 1.0f };
    const auto output = render (37, slowRate, ramp, values.data());

    // The cut-off is min(tone, 0.15 * clock) = 150 Hz.
    const auto step = static_cast<float> (1.0 - std::exp (-2.0 * pi * 150.0 / slowRate));
    std::vector<std::size_t> jumps;
    for (auto i = echo + 20; i < output.size(); ++i)
    {
        const auto held = output[i - 1].left + (output[i].left - output[i - 1].left) / step;
        const auto previous = output[i - 2].left + (output[i - 1].left - output[i - 2].left) / step;
        if (std::fabs (held - previous) > 1.0e-5f)
            jumps.push_back (i);
    }
    ASSERT_GT (jumps.size(), 50u);
    for (std::size_t j = 1; j < jumps.size(); ++j)
        ASSERT_EQ (jumps[j] - jumps[j - 1], 8u) << "jump " << j;
}

// "Clock noise" 0 adds nothing, but the generator steps twice per frame regardless:
// an echo whose noise is switched on later continues the very same sequence as one
// that had it on all along.
TEST (BucketEcho, NoiseGeneratorAdvancesTwicePerFrameEvenWhenSilent)
{
    constexpr std::size_t switchOn = 3000, echo = 480, settle = 200;
    const auto silence = impulse (6000, 0.0f, 0.0f);
    std::vector<float> noisy { 10.0f, 0.0f, 0.5f, 4500.0f, 0.01f, 1.0f, 1.0f };
    auto quiet = noisy;
    quiet[4] = 0.0f;

    // The noise generator's sample after `steps` steps from its start state 1.
    const auto noiseAt = [] (std::size_t steps)
    {
        std::uint32_t state = 1;
        for (std::size_t k = 0; k < steps; ++k)
            state = state * 1664525u + 1013904223u;
        return float (state >> 8) / 8388608.0f - 1.0f;
    };
    // The echo's one-pole at the 4500 Hz tone, fed only by the switched-on noise.
    const auto cutoffStep = static_cast<float> (1.0 - std::exp (-2.0 * pi * 4500.0 / rate));
    float modelLeft = 0.0f, modelRight = 0.0f;

    TimeEngine always (37), later (37);
    always.prepare (rate);
    later.prepare (rate);
    for (std::size_t i = 0; i < silence.size(); ++i)
    {
        float alwaysLeft = 0.0f, alwaysRight = 0.0f, laterLeft = 0.0f, laterRight = 0.0f;
        always.process (alwaysLeft, alwaysRight, noisy.data());
        later.process (laterLeft, laterRight, i < switchOn ? quiet.data() : noisy.data());
        if (i < switchOn + echo)
        {
            ASSERT_EQ (laterLeft, 0.0f) << i;
            ASSERT_EQ (laterRight, 0.0f) << i;
        }
        else if (i < switchOn + echo + settle)
        {
            // The left line got the generator's odd steps, the right line its even ones.
            const auto step = 2 * (i - echo);
            const auto expectedLeft = std::tanh (0.01f * noiseAt (step + 1));
            const auto expectedRight = std::tanh (0.01f * noiseAt (step + 2));
            modelLeft += (expectedLeft - modelLeft) * cutoffStep;
            modelRight += (expectedRight - modelRight) * cutoffStep;
            ASSERT_NEAR (laterLeft, modelLeft, 1.0e-9f) << i;
            ASSERT_NEAR (laterRight, modelRight, 1.0e-9f) << i;
        }
        else
        {
            ASSERT_NE (alwaysLeft, 0.0f) << i;
            ASSERT_EQ (laterLeft, alwaysLeft) << i;
            ASSERT_EQ (laterRight, alwaysRight) << i;
        }
    }
}

// An impulse on the left with times of 480 (left) and 1200 frames (right). With
// crossfeed 1 each line is fed only by the other's tap, so the repeats alternate
// sides: left at 480, right from 1680, left again from 2160. With crossfeed 0 they
// stay on the left every 480 frames.
TEST (CrossedEcho, CrossfeedOneIsPingPongAndZeroKeepsTheSides)
{
    const auto input = impulse (2400, 1.0f, 0.0f);
    const auto withCrossfeed = [&] (float crossfeed)
    {
        const std::vector<float> values { 10.0f, 25.0f, 0.5f, crossfeed, 18000.0f, 1.0f, 1.0f };
        return render (38, rate, input, values.data());
    };

    const auto pingPong = withCrossfeed (1.0f);
    EXPECT_NEAR (pingPong[480].left, 1.0f, 1.0e-6f);
    for (std::size_t i = 481; i < 2160; ++i)
        ASSERT_EQ (pingPong[i].left, 0.0f) << i;
    for (std::size_t i = 0; i < 1680; ++i)
        ASSERT_EQ (pingPong[i].right, 0.0f) << i;
    EXPECT_GT (energy (pingPong, 1680, 40), 0.01);
    EXPECT_GT (energy (pingPong, 2160, 40), 0.001);

    const auto straight = withCrossfeed (0.0f);
    EXPECT_NEAR (straight[480].left, 1.0f, 1.0e-6f);
    EXPECT_GT (energy (straight, 960, 40), 0.01);
    for (const auto& frame : straight)
        ASSERT_EQ (frame.right, 0.0f);
}

// Four taps on the mono line, normalised by 1 + sum |gain|: with gains of magnitude
// 1 each tap is a fifth of the line, placed by equal-power pan.
TEST (TapMatrix, GainsAreNormalisedAndPannedWithEqualPower)
{
    const std::vector<float> values { 1.0f, 1.0f, -1.0f, 2.0f, -1.0f, 1.0f, 3.0f, 1.0f, 0.0f,
                                      4.0f, -1.0f, -1.0f, 0.0f, 18000.0f, 1.0f };
    const auto output = render (39, rate, impulse (400, 1.0f, 1.0f), values.data());
    const auto half = std::sqrt (0.5f) * 0.2f;
    for (std::size_t i = 1; i < output.size(); ++i)
    {
        const auto left = i == 48 ? 0.2f : i == 144 ? half : i == 192 ? -0.2f : 0.0f;
        const auto right = i == 96 ? -0.2f : i == 144 ? half : 0.0f;
        ASSERT_NEAR (output[i].left, left, 1.0e-6f) << i;
        ASSERT_NEAR (output[i].right, right, 1.0e-6f) << i;
    }
}

TEST (TapMatrix, ZeroGainsAreSilent)
{
    auto values = defaultValues (39);
    for (int tap = 0; tap < 4; ++tap)
        values[static_cast<std::size_t> (3 * tap + 1)] = 0.0f;
    values[12] = 0.95f;
    values.back() = 1.0f;
    for (const auto& frame : render (39, rate, testNoise (30000, 47), values.data()))
    {
        ASSERT_EQ (frame.left, 0.0f);
        ASSERT_EQ (frame.right, 0.0f);
    }
}

} // namespace
