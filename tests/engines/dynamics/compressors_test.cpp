#include "engines/dynamics/dynamics_engine.h"

#include "dynamics_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using vesksuite::DynamicsEngine;
using namespace vesktest::dynamics;

constexpr double rate = 48000.0;

// The meter after `frames` of a steady signal, with the audio of the last frame.
struct Settled
{
    float meter;
    StereoSample last;
};

Settled settle (int id, const std::vector<float>& values, const StereoSignal& input)
{
    DynamicsEngine engine (id);
    engine.prepare (rate);
    const auto output = render (engine, input, values.data());
    return { engine.gainReduction(), output.back() };
}

// Flint Press: "input", "attack", "release", "ratio", "output", "colour", "mix".
// Its detector hears its own output, so above -18 dB the output level rises by
// 1/ratio dB per dB of input.
TEST (FeedbackCompressor, StaticCurveIsOneOverTheRatioAboveMinusEighteen)
{
    struct Case
    {
        float input, ratio;
    };
    for (const auto c : { Case { 0.5f, 4.0f }, Case { 1.0f, 2.0f }, Case { 1.0f, 4.0f }, Case { 0.25f, 3.0f } })
    {
        const auto values = valuesWith (2, { { 0, 0.0f }, { 3, c.ratio }, { 4, 0.0f }, { 5, 0.0f } });
        const auto result = settle (2, values, constant (48000, c.input, -c.input));
        const auto inputDb = toDb (c.input);
        EXPECT_NEAR (toDb (result.last.left), -18.0 + (inputDb + 18.0) / c.ratio, 0.01) << c.input << ", " << c.ratio;
        EXPECT_EQ (result.last.right, -result.last.left);
        EXPECT_NEAR (result.meter, inputDb - toDb (result.last.left), 0.01);
    }
}

TEST (FeedbackCompressor, BelowTheThresholdOnlyTheGainsApplyAndColourSaturates)
{
    // -40 dB after the input gain: no reduction ever.
    const auto quiet = constant (2000, 0.005f, 0.0025f);
    const auto clean = valuesWith (2, { { 0, 6.0f }, { 4, -9.0f }, { 5, 0.0f } });
    DynamicsEngine engine (2);
    engine.prepare (rate);
    const auto output = render (engine, quiet, clean.data());
    const auto gain = std::pow (10.0, 0.05 * (6.0 - 9.0));
    for (const auto& frame : output)
    {
        ASSERT_NEAR (frame.left, 0.005 * gain, 1.0e-8);
        ASSERT_NEAR (frame.right, 0.0025 * gain, 1.0e-8);
    }
    EXPECT_EQ (engine.gainReduction(), 0.0f);

    // Colour 1 replaces the signal by tanh(1.8 y) / 1.8 (-20 dB: still below -18).
    const auto coloured = valuesWith (2, { { 0, 0.0f }, { 4, 0.0f }, { 5, 1.0f } });
    const auto last = settle (2, coloured, constant (100, 0.1f, -0.1f)).last;
    EXPECT_NEAR (last.left, std::tanh (0.18) / 1.8, 1.0e-7);
    EXPECT_NEAR (last.right, -std::tanh (0.18) / 1.8, 1.0e-7);
}

TEST (FeedbackCompressor, ReductionLagsOneSampleAndStopsAtSeventyTwoDecibels)
{
    const auto values = valuesWith (2, { { 0, 36.0f }, { 3, 20.0f } });
    DynamicsEngine engine (2);
    engine.prepare (rate);
    auto signal = constant (2000, 1000.0f, 1000.0f);
    const auto meter = renderMeter (engine, signal, values.data());
    EXPECT_EQ (meter[0], 0.0f); // the detector has only heard the silence before
    EXPECT_GT (meter[1], 0.0f);
    float most = 0.0f;
    for (auto m : meter)
        most = std::max (most, m);
    EXPECT_EQ (most, 72.0f);
}

// Bench Binder: "threshold", "ratio", "attack", "release", "sc_hpf", "knee",
// "makeup", "mix". A steady 1 kHz sine with the fastest attack and slowest
// release: the peak detector sits at the sine's peak.
TEST (BusCompressor, SteadyReductionFollowsTheKneeCurve)
{
    struct Case
    {
        float threshold, ratio, knee, amplitude;
        double reduction;
    };
    const Case cases[] = {
        { -20.0f, 4.0f, 0.0f, 0.5f, 0.75 * (toDb (0.5) + 20.0) },
        { -20.0f, 4.0f, 0.0f, 0.05f, 0.0 },
        { -20.0f, 4.0f, 6.0f, 0.1f, 0.75 * 9.0 / 12.0 },
        { -30.0f, 10.0f, 18.0f, 0.1f, 0.9 * 19.0 * 19.0 / 36.0 },
        { -48.0f, 1.0f, 6.0f, 1.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto values = valuesWith (3, { { 0, c.threshold }, { 1, c.ratio }, { 2, 0.1f }, { 3, 1500.0f }, { 4, 20.0f }, { 5, c.knee } });
        const auto result = settle (3, values, sine (24000, 1000.0, rate, c.amplitude));
        EXPECT_NEAR (result.meter, c.reduction, 0.05) << c.threshold << " dB, " << c.ratio << ":1, knee " << c.knee;
    }
}

TEST (BusCompressor, RatioOneLeavesOnlyTheMakeUp)
{
    const auto values = valuesWith (3, { { 0, -48.0f }, { 1, 1.0f }, { 6, 6.0f } });
    const auto input = testNoise (4000, 17);
    DynamicsEngine engine (3);
    engine.prepare (rate);
    auto output = input;
    const auto meter = renderMeter (engine, output, values.data());
    const auto makeup = std::pow (10.0, 0.3);
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (meter[i], 0.0f);
        ASSERT_NEAR (output[i].left, input[i].left * makeup, 1.0e-6);
        ASSERT_NEAR (output[i].right, input[i].right * makeup, 1.0e-6);
    }
}

TEST (BusCompressor, SideChainHighPassSparesLowNotes)
{
    const auto values = valuesWith (3, { { 0, -30.0f }, { 1, 10.0f }, { 4, 500.0f } });
    const auto low = settle (3, values, sine (48000, 30.0, rate, 0.5f)).meter;
    const auto high = settle (3, values, sine (48000, 1000.0, rate, 0.5f)).meter;
    EXPECT_GT (high, 20.0f);
    EXPECT_LT (low, high - 15.0f);
}

// Crown Valve: "drive", "threshold", "recovery", "balance", "attack", "warmth",
// "output", "mix".
TEST (VariableMu, CompressesGentlyAtTheThreshold)
{
    // Level exactly at the threshold: ratio 1.25 inside the 12 dB knee, 0.3 dB.
    const auto values = valuesWith (4, { { 0, 0.0f }, { 1, -12.0f }, { 3, 0.0f } });
    const auto x = static_cast<float> (std::pow (10.0, -12.0 / 20.0));
    EXPECT_NEAR (settle (4, values, constant (96000, x, x)).meter, 0.3, 0.002);
    // Far above it the ratio approaches 5:1.
    const auto loud = valuesWith (4, { { 0, 24.0f }, { 1, -36.0f } });
    const auto over = 24.0 + 36.0;
    const auto ratio = 1.25 + 3.75 * (1.0 - std::exp (-over / 18.0));
    EXPECT_NEAR (settle (4, loud, constant (96000, 1.0f, 1.0f)).meter, (1.0 - 1.0 / ratio) * over, 0.05);
}

TEST (VariableMu, BalanceDrivesTheLeftSideHotter)
{
    const auto values = valuesWith (4, { { 0, 0.0f }, { 1, 0.0f }, { 3, 6.0f }, { 6, 0.0f } });
    const auto output = render (4, rate, sine (9600, 500.0, rate, 0.01f), values.data());
    double left = 0.0, right = 0.0;
    for (std::size_t i = 4800; i < output.size(); ++i)
    {
        left += double (output[i].left) * output[i].left;
        right += double (output[i].right) * output[i].right;
    }
    EXPECT_NEAR (10.0 * std::log10 (left / right), 6.0, 0.01);
}

TEST (VariableMu, WarmthStageAlwaysSaturates)
{
    // Warmth 0 still runs tanh: 24 dB of drive into a 0 dB threshold cannot pass 1.
    const auto values = valuesWith (4, { { 0, 24.0f }, { 1, 0.0f }, { 5, 0.0f }, { 6, 0.0f } });
    const auto output = render (4, rate, constant (4800, 1.0f, -1.0f), values.data());
    EXPECT_LE (peakOf (output, 0, output.size()), 1.0f);
    EXPECT_GT (output.back().left, 0.95f);
}

// Twin Smash: "crush", "attack", "sustain", "blend", "tone", "output".
TEST (ParallelCompressor, CrushSetsThresholdRatioAndMakeUp)
{
    struct Case
    {
        float crush;
        double threshold, ratio;
    };
    for (const auto c : { Case { 0.0f, -12.0, 4.0 }, Case { 50.0f, -30.0, 22.0 }, Case { 100.0f, -48.0, 40.0 } })
    {
        const auto values = valuesWith (5, { { 0, c.crush }, { 3, 100.0f } });
        const auto over = toDb (0.5) - c.threshold;
        EXPECT_NEAR (settle (5, values, constant (9600, 0.5f, 0.5f)).meter, (1.0 - 1.0 / c.ratio) * over, 0.01)
            << c.crush;
        // Far below the threshold only the make-up of 0.24 dB per percent remains
        // (the tone low-pass passes a steady level).
        const auto quiet = settle (5, values, constant (9600, 1.0e-4f, 1.0e-4f)).last.left;
        EXPECT_NEAR (toDb (quiet / 1.0e-4), 0.24 * c.crush, 0.01) << c.crush;
    }
}

// Attack and release measured on steps: after exactly one time constant the
// detector has covered 1 - 1/e of the step, which the meter shows through the
// hard part of the knee (crush 50: threshold -30 dB, ratio 22).
TEST (ParallelCompressor, DetectorAttacksAndReleasesWithItsTimes)
{
    struct Case
    {
        float attack, sustain;
    };
    for (const auto c : { Case { 3.0f, 250.0f }, Case { 0.5f, 40.0f } })
    {
        const auto values = valuesWith (5, { { 0, 50.0f }, { 1, c.attack }, { 2, c.sustain } });
        const auto slope = 1.0 - 1.0 / 22.0;
        const auto attackFrames = static_cast<std::size_t> (c.attack * rate / 1000.0);
        const auto releaseFrames = static_cast<std::size_t> (c.sustain * rate / 1000.0);
        const std::size_t loud = 48000;

        DynamicsEngine engine (5);
        engine.prepare (rate);
        auto signal = steps (loud + releaseFrames, loud, 0.5f, 0.1f);
        const auto meter = renderMeter (engine, signal, values.data());

        const auto attacked = 0.5 * (1.0 - std::exp (-1.0));
        EXPECT_NEAR (meter[attackFrames - 1], slope * (toDb (attacked) + 30.0), 0.02) << c.attack;
        const auto released = 0.1 + 0.4 * std::exp (-1.0);
        EXPECT_NEAR (meter[loud + releaseFrames - 1], slope * (toDb (released) + 30.0), 0.02) << c.sustain;
    }
}

} // namespace
