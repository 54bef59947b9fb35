#include "engines/time/building_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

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

// The bank of low-passes over a run steps each state exactly as the single one
// does, the flush of tiny states included.
TEST (TimeBuildingBlocks, LowPassRunsStepEveryStateAsLowPassDoes)
{
    const auto a = tb::onePoleCoefficient (700.0, 44100.0);
    float bank[8] = { 0.0f, 1.0f, -1.0f, 3.0e-25f, -2.0e-20f, 0.5f, 1.0e-30f, -0.25f };
    float single[8];
    std::copy (std::begin (bank), std::end (bank), single);
    for (int start = 0; start < 400; start += 13)
    {
        const auto count = std::min (13, 400 - start);
        float x[8][tb::maxRun], y[8][tb::maxRun];
        for (int k = 0; k < 8; ++k)
            for (int t = 0; t < count; ++t)
                x[k][t] = start + t < 200 && k % 3 == 0 ? std::sin (0.1f * static_cast<float> (start + t + k)) : 0.0f;
        tb::lowPassRuns (bank, x, y, 8, count, a);
        for (int t = 0; t < count; ++t)
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ (y[k][t], tb::lowPass (single[k], x[k][t], a)) << "frame " << start + t << ", state " << k;
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ (bank[k], single[k]);
    }
}

// The all-pass over runs of frames against the same all-pass frame by frame, on two
// short lines that wrap many times: every run length up to the tap's longest run, at
// whole and fractional delays, gives the same outputs and leaves the same line.
TEST (TimeBuildingBlocks, AllpassRunsMatchTheAllpassFrameByFrame)
{
    for (const double delay : { 1.0, 2.0, 2.5, 5.75, 9.0, 13.3 })
    {
        vesksuite::DelayLine byRun, byFrame;
        byRun.setLength (16);
        byFrame.setLength (16);
        const auto tap = byRun.tapAt (delay);
        const auto longest = std::min (tb::maxRun, vesksuite::DelayLine::longestRun (tap));
        int frame = 0;
        for (int count = 1; frame < 300; count = count % longest + 1)
        {
            float x[tb::maxRun];
            for (int f = 0; f < count; ++f, ++frame)
                x[f] = std::sin (0.37f * static_cast<float> (frame)) + (frame % 7 == 0 ? 0.5f : 0.0f);
            float expected[tb::maxRun];
            for (int f = 0; f < count; ++f)
                expected[f] = tb::schroederAllpass (byFrame, tap, 0.6f, x[f]);
            tb::schroederAllpassRun (byRun, tap, 0.6f, x, count);
            for (int f = 0; f < count; ++f)
                ASSERT_EQ (x[f], expected[f]) << "delay " << delay << ", frame " << frame - count + f;
        }
        for (int d = 1; d <= 14; ++d)
            EXPECT_EQ (byRun.read (d), byFrame.read (d)) << "delay " << delay;
    }
}

// The run-wise saturation, which the compiler takes several frames to a step, gives
// saturate's floats: across the knee at 1, the end of the curve, tiny, huge,
// infinite and NaN inputs, and a sweep through every kind of float, for several
// drives and runs of every length (so part-filled vector passes are crossed).
TEST (TimeBuildingBlocks, SaturateRunGivesSaturatesFloats)
{
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-30f, -1.0e-8f, 1.0f, -1.0f, 22.0f, -22.0f, 1.0e30f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN() };
    for (int i = -30000; i <= 30000; ++i)
        inputs.push_back (static_cast<float> (i) * 0.001f);
    // And a sweep through every kind of float: both signs, subnormals, every
    // exponent, the infinities and NaNs.
    for (std::uint64_t bits = 0; bits < (std::uint64_t (1) << 32); bits += 65521)
    {
        const auto pattern = static_cast<std::uint32_t> (bits);
        float f;
        std::memcpy (&f, &pattern, sizeof f);
        inputs.push_back (f);
    }
    for (const auto knee : { 1.0f, 20.0f, 22.0f })
    {
        auto x = knee, y = knee;
        for (int k = 0; k < 8; ++k)
        {
            x = std::nextafter (x, 0.0f);
            y = std::nextafter (y, 100.0f);
            inputs.insert (inputs.end(), { x, y, -x, -y });
        }
    }
    std::vector<std::pair<const char*, void (*) (float*, int, float) noexcept>> runs { { "run", tb::saturateRun } };
    // Runs of every length up to maxRun, so the lanes' last, part-filled pass is crossed too.
    for (const auto& [name, saturateRun] : runs)
    {
        for (const auto drive : { 1.0f, 0.5f, 2.7f, 10.0f })
            for (std::size_t start = 0, run = 0; start < inputs.size(); start += run)
            {
                run = run % tb::maxRun + 1;
                const auto count = static_cast<int> (std::min<std::size_t> (run, inputs.size() - start));
                float x[tb::maxRun];
                std::copy (inputs.begin() + static_cast<std::ptrdiff_t> (start),
                           inputs.begin() + static_cast<std::ptrdiff_t> (start) + count, x);
                saturateRun (x, count, drive);
                for (int t = 0; t < count; ++t)
                {
                    const auto input = inputs[start + static_cast<std::size_t> (t)];
                    const auto expected = tb::saturate (input, drive);
                    if (std::isnan (expected))
                        ASSERT_TRUE (std::isnan (x[t])) << name << ": " << input;
                    else
                        ASSERT_EQ (x[t], expected) << name << ": x = " << input << ", drive " << drive;
                }
            }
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

// The generator's pairs are its single steps two at a time, through the wrap of
// its state at 2^32.
TEST (TimeBuildingBlocks, NoisePairsAreTwoSingleSteps)
{
    std::uint32_t single = 1, paired = 1;
    for (int i = 0; i < 100000; ++i)
    {
        const auto first = tb::nextNoise (single);
        const auto second = tb::nextNoise (single);
        const auto pair = tb::nextNoisePair (paired);
        ASSERT_EQ (pair.left, first) << i;
        ASSERT_EQ (pair.right, second) << i;
        ASSERT_EQ (paired, single) << i;
    }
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
    // Steps of a rotor from standstill to a fast oscillator at 8 kHz, either way,
    // and larger turns.
    for (double cycles : { 0.0, 1.0e-9, 1.6e-5, -1.6e-5, 7.9e-4, 0.0079, -0.0079, 0.05, 0.37, -2.5 })
    {
        const auto angle = tb::twoPi * cycles;
        for (const auto& turn : { tb::Rotation::of (cycles), tb::Rotation::ofSmallStep (cycles) })
        {
            EXPECT_NEAR (turn.cosine, std::cos (angle), 1.0e-15) << cycles;
            EXPECT_NEAR (turn.sine, std::sin (angle), 1.0e-15 * std::max (1.0, std::fabs (angle))) << cycles;
        }
    }
    // Around the small steps' limit, both sides of it.
    for (double cycles = 0.0014; cycles < 0.0018; cycles += 1.0e-6)
    {
        const auto turn = tb::Rotation::ofSmallStep (cycles);
        EXPECT_NEAR (turn.cosine, std::cos (tb::twoPi * cycles), 1.0e-15) << cycles;
        EXPECT_NEAR (turn.sine, std::sin (tb::twoPi * cycles), 1.0e-15) << cycles;
    }
}

// A phasor following stretches of every length moves the phase on as frame by
// frame steps do, bit for bit, and its sines and cosines stay within 1e-13 of those
// of the phase, across its resynchronisations, a step that changes between
// stretches (a rate gliding), a negative step and a fresh start.
TEST (TimeBuildingBlocks, PhasorFollowsStretchesOfThePhase)
{
    tb::Phasor byRun;
    double phaseByRun = 0.3, phaseByFrame = 0.3;
    for (int stretch = 0; stretch < 400; ++stretch)
    {
        const auto step = stretch < 150 ? 7.0 / 44100.0 : stretch < 300 ? (0.4 + 0.01 * stretch) / 8000.0 : -9.0 / 96000.0;
        if (stretch == 350)
            byRun.forget();
        const int count = 1 + (stretch * 11) % tb::maxRun;
        double sines[tb::maxRun], cosines[tb::maxRun], phases[tb::maxRun];
        byRun.followRun (phaseByRun, step, sines, cosines, count, phases);
        for (int t = 0; t < count; ++t)
        {
            phaseByFrame = tb::wrapStep (phaseByFrame + step);
            ASSERT_EQ (phases[t], phaseByFrame) << "stretch " << stretch << ", frame " << t;
            ASSERT_NEAR (sines[t], std::sin (tb::twoPi * phaseByFrame), 1.0e-13) << "stretch " << stretch << ", frame " << t;
            ASSERT_NEAR (cosines[t], std::cos (tb::twoPi * phaseByFrame), 1.0e-13) << "stretch " << stretch << ", frame " << t;
        }
        ASSERT_EQ (phaseByRun, phaseByFrame);
    }
}

} // namespace

namespace
{

// The phaser's coefficient pair gives, lane by lane, the floats of its scalar form
// on the engines' own exp2 and tan: across the whole sweep (exponents of +-3
// octaves), centres from the lowest to beyond the highest cut-off, at the rates
// the engine runs at, where the cut-off is held at 20 Hz or 0.4 of the rate, and
// near a coefficient of 0.
TEST (TimeBuildingBlocks, AllpassCoefficientsMatchTheirScalarForm)
{
    constexpr double pi = tb::twoPi / 2.0;
    const auto scalar = [pi] (double exponent, double centre, double rate)
    {
        const auto cutoff = std::max (20.0, vesksuite::maths::exp2 (exponent) * centre);
        return static_cast<float> (vesksuite::maths::tan (pi / 4.0 - std::min (0.4 * rate, cutoff) * (pi / rate)));
    };
    for (const double rate : { 8000.0, 44100.0, 96000.0, 384000.0 })
        for (const double centre : { 100.0, 700.0, 3000.0, rate / 4.0 })
            for (int i = 0; i <= 6000; ++i)
            {
                const double exponent[2] = { -3.0 + i * 0.001, 3.0 - i * 0.0010003 };
                float k[2];
                tb::allpassCoefficients (exponent, centre, rate, k);
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (k[c], scalar (exponent[c], centre, rate))
                        << "exponent " << exponent[c] << ", centre " << centre << ", rate " << rate;
            }
}

} // namespace
