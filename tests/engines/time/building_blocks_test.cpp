#include "engines/time/building_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

namespace tb = vesksuite::timeblocks;

TEST (TimeBuildingBlocks, PhaseStaysWithinOneCycleForEitherDirection)
{
    for (double frequency : { 1000.0, -1000.0, -2000.0, 7.3, -0.02 })
    {
        double phase = 0.0;
        for (int i = 0; i < 5000; ++i)
        {
            const auto p = tb::advancePhase (phase, frequency, 8000.0);
            ASSERT_GE (p, 0.0);
            ASSERT_LT (p, 1.0);
        }
        // 5000 frames at f / 8000 cycles each: the fraction of 5000 f / 8000 cycles.
        const auto expected = tb::wrapPhase (5000.0 * frequency / 8000.0);
        EXPECT_NEAR (phase, expected, 1.0e-9) << "f = " << frequency;
    }
}

TEST (TimeBuildingBlocks, OnePoleSettlesOnItsInputAndFlushesTinyStates)
{
    const auto a = tb::onePoleCoefficient (1000.0, 48000.0);
    float state = 0.0f;
    for (int i = 0; i < 2000; ++i)
        tb::lowPass (state, 1.0f, a);
    EXPECT_NEAR (state, 1.0f, 1.0e-6f);

    // A decaying state reaches exactly 0 instead of drifting through denormals.
    int steps = 0;
    while (state != 0.0f && steps < 100000)
    {
        tb::lowPass (state, 0.0f, a);
        ++steps;
        ASSERT_TRUE (state == 0.0f || std::fabs (state) >= tb::flushThreshold);
    }
    EXPECT_EQ (state, 0.0f);

    // Cut-offs above 0.45 of the rate all give the same pole.
    EXPECT_EQ (tb::onePoleCoefficient (30000.0, 48000.0), tb::onePoleCoefficient (21600.0, 48000.0));
}

TEST (TimeBuildingBlocks, DecayGainFallsSixtyDecibelsInTheDecayTimeAndStaysBelowOne)
{
    const double rate = 48000.0, delay = 1500.0, seconds = 2.5;
    const auto g = tb::decayGain (delay, seconds, rate);
    EXPECT_NEAR (std::pow (g, seconds * rate / delay), 0.001, 1.0e-9);
    EXPECT_EQ (tb::decayGain (1.0, 1.0e6, rate), 0.9995);
}

TEST (TimeBuildingBlocks, SchroederAllpassPassesAllEnergy)
{
    vesksuite::DelayLine line;
    line.setLength (64);
    double energy = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        const auto y = tb::schroederAllpass (line, 17.0, 0.6f, i == 0 ? 1.0f : 0.0f);
        energy += double (y) * y;
    }
    EXPECT_NEAR (energy, 1.0, 1.0e-5);
}

TEST (TimeBuildingBlocks, NoiseIsUniformInMinusOneToOne)
{
    std::uint32_t state = 1;
    double sum = 0.0;
    float lowest = 1.0f, highest = -1.0f;
    const int count = 200000;
    for (int i = 0; i < count; ++i)
    {
        const auto x = tb::nextNoise (state);
        lowest = std::min (lowest, x);
        highest = std::max (highest, x);
        sum += x;
    }
    EXPECT_GE (lowest, -1.0f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);
    EXPECT_NEAR (sum / count, 0.0, 0.01);
}

TEST (TimeBuildingBlocks, WidthScalesOnlyTheSideSignal)
{
    const tb::StereoFrame in { 0.75f, 0.25f };
    const auto mono = tb::applyWidth (in, 0.0f);
    EXPECT_EQ (mono.left, 0.5f);
    EXPECT_EQ (mono.right, 0.5f);
    const auto same = tb::applyWidth (in, 1.0f);
    EXPECT_EQ (same.left, in.left);
    EXPECT_EQ (same.right, in.right);
    const auto wide = tb::applyWidth (in, 2.0f);
    EXPECT_EQ (wide.left, 1.0f);
    EXPECT_EQ (wide.right, 0.0f);
}

TEST (TimeBuildingBlocks, SaturationIsNormalisedByItsDrive)
{
    EXPECT_NEAR (tb::saturate (1.0e-4f, 4.0f), 1.0e-4f, 1.0e-10f);
    EXPECT_NEAR (tb::saturate (10.0f, 4.0f), 0.25f, 1.0e-6f);
}

TEST (TimeBuildingBlocks, TurnsAgreeWithTheLibrarysSineAndCosine)
{
    // Steps of a rotor from standstill to a fast oscillator at 8 kHz, either way, and
    // turns large enough to go to the library.
    for (double cycles : { 0.0, 1.0e-9, 1.6e-5, -1.6e-5, 7.9e-4, 0.0079, -0.0079, 0.05, 0.37 })
    {
        const auto angle = tb::twoPi * cycles;
        for (const auto& turn : { tb::Rotation::of (cycles), tb::Rotation::ofStep (cycles) })
        {
            EXPECT_NEAR (turn.cosine, std::cos (angle), 1.0e-15) << cycles;
            EXPECT_NEAR (turn.sine, std::sin (angle), 1.0e-15 * std::max (1.0, std::fabs (angle))) << cycles;
        }
    }
}

} // namespace
