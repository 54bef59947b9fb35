/*
 * Checks ColourEngine through its public calls, first for each product id in turn and then for the
 * rate, the latency and the cabinet response. The order of calls matters throughout: latency,
 * sample rate and line lengths are read after prepare, and the values array holds one float per
 * parameter in descriptor order. Most checks compare two renders bit for bit or a result with an
 * exact number, so a small change in the arithmetic can fail them. Only the procedural cabinet is
 * allowed a rounding tolerance.
 */
#include "engines/colour/colour_engine.h"

#include "colour_reference.h"
#include "colour_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace
{

using vesksuite::ColourEngine;
using namespace colourtest;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The test parameter is the product id, so each TEST_P below runs once per id that
// colourProducts() lists.
class EveryColourProduct : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (ColourEngine, EveryColourProduct, ::testing::ValuesIn (colourProducts()));

TEST_P (EveryColourProduct, BeforePrepareTheInputPassesAndNonFiniteSamplesBecomeSilence)
{
    ColourEngine engine (GetParam());
    // Until prepare has run the engine reports no delay, even for products that have one
    // afterwards.
    EXPECT_EQ (engine.latency(), 0);
    const auto values = defaultValues (GetParam());
    // The last two go past full scale, so clipping or shaping before prepare would show, and the
    // opposite signs would reveal swapped channels.
    for (float x : { 0.5f, -1.25f, 3.0f })
    {
        float left = x, right = -x;
        engine.process (left, right, values.data());
        EXPECT_EQ (left, x);
        EXPECT_EQ (right, -x);
    }
    float left = nan, right = infinity;
    // A null values array is accepted here too, and each channel is silenced for its own bad
    // sample: NaN on the left, infinity on the right.
    engine.process (left, right, nullptr);
    EXPECT_EQ (left, 0.0f);
    EXPECT_EQ (right, 0.0f);
}

TEST_P (EveryColourProduct, MixZeroGivesTheInputDelayedByTheLatency)
{
    const auto id = GetParam();
    auto values = defaultValues (id);
    // The mix is the last value of every product and the output gain the one before it, which is
    // why both are addressed from the end.
    values.back() = 0.0f;
    values[values.size() - 2] = 12.0f; // the output gain acts on the wet signal only
    const auto input = testNoise (3000, 3);
    ColourEngine engine (id);
    engine.prepare (48000.0);
    // Read after prepare, since the latency depends on the rate.
    const auto delay = static_cast<std::size_t> (engine.latency());
    const auto output = render (engine, input, values.data());
    EXPECT_TRUE (isDelayedCopy (output, input, delay));
}

TEST_P (EveryColourProduct, NonFiniteInputIsProcessedAsSilence)
{
    const auto id = GetParam();
    const auto values = defaultValues (id);
    auto clean = testNoise (1500, 11, 0.5f);
    auto dirty = clean;
    // Covers the very first frame, two bad frames in a row and a lone later one. A NaN that
    // reached a filter or delay line would alter the frames after it as well, so the whole renders
    // are compared.
    for (std::size_t i : { 0u, 100u, 101u, 700u })
    {
        clean[i] = { 0.0f, 0.0f };
        dirty[i] = { nan, i == 700u ? -infinity : nan };
    }
    EXPECT_TRUE (bitIdentical (render (id, 48000.0, clean, values.data()), render (id, 48000.0, dirty, values.data())));
}

// Values outside the ranges are held to them; non-finite ones and a missing array
// mean the defaults. Either way the output is the same as for the held value.
TEST_P (EveryColourProduct, ValuesAreHeldToTheirRangesAndNonFiniteOnesMeanTheDefaults)
{
    const auto id = GetParam();
    const auto descriptor = vesksuite::describeColourProduct (id);
    const auto input = testNoise (2500, 5, 0.8f);
    const auto defaults = defaultValues (id);
    std::vector<float> lowest, highest, below, above, broken;
    for (int i = 0; i < descriptor.parameterCount; ++i)
    {
        const auto& spec = descriptor.parameters[i];
        lowest.push_back (spec.minimum);
        highest.push_back (spec.maximum);
        below.push_back (spec.minimum - 1000.0f);
        // The added 1000 keeps the value above the range when the maximum is 0, where the factor
        // alone would not: 0 gives 1000, 12 gives 1048.
        above.push_back (spec.maximum * 4.0f + 1000.0f);
        // Minus infinity must select the default and not be clamped to the minimum as a large
        // negative number is.
        broken.push_back (i % 2 == 0 ? nan : -infinity);
    }
    std::vector<float> brokenExpected = defaults;

    const auto rendered = [&] (const std::vector<float>& v) { return render (id, 48000.0, input, v.data()); };
    EXPECT_TRUE (bitIdentical (rendered (lowest), rendered (below)));
    EXPECT_TRUE (bitIdentical (rendered (highest), rendered (above)));
    EXPECT_TRUE (bitIdentical (rendered (defaults), rendered (broken)));
    EXPECT_TRUE (bitIdentical (rendered (defaults), render (id, 48000.0, input, nullptr)));
}

TEST (ColourEngineLatency, TapeAndPitchProductsDelayTheirSignal)
{
    struct Case { int id; double rate; int latency; };
    // The delays follow the rate: 4 ms for id 21, so 176.4 samples at 44.1 kHz come out as 176 and
    // 96 kHz gives 384; 30 ms for id 50, so 1323 and 1440.
    for (const auto& c : { Case { 21, 44100.0, 176 }, Case { 23, 44100.0, 176 }, Case { 50, 44100.0, 1323 },
                           Case { 51, 44100.0, 1323 }, Case { 50, 48000.0, 1440 }, Case { 21, 96000.0, 384 },
                           Case { 22, 44100.0, 0 }, Case { 30, 44100.0, 0 }, Case { 53, 44100.0, 0 } })
    {
        ColourEngine engine (c.id);
        engine.prepare (c.rate);
        EXPECT_EQ (engine.latency(), c.latency) << "id " << c.id << " at " << c.rate;
    }
}

// Rates outside 8 kHz to 768 kHz are held to that range, a rate that is not a
// number means 48 kHz; the lines are sized for the rate the engine runs at, and
// every product then runs (a rate of 0 would otherwise divide by zero and leave
// the delay reads looping).
TEST (ColourEngineRate, BadRatesAreHeldToTheSupportedRange)
{
    struct Case { double rate; double expected; };
    // Infinity counts as not a number and gives 48 kHz, whereas a finite 5 MHz is clamped to 768
    // kHz.
    for (const auto& c : { Case { 0.0, 8000.0 }, Case { -44100.0, 8000.0 }, Case { 4000.0, 8000.0 },
                           Case { nan, 48000.0 }, Case { infinity, 48000.0 }, Case { 768000.0, 768000.0 },
                           Case { 5.0e6, 768000.0 }, Case { 44100.0, 44100.0 } })
    {
        for (int id : colourProducts())
        {
            ColourEngine engine (id);
            engine.prepare (c.rate);
            ASSERT_EQ (engine.getSampleRate(), c.expected) << "id " << id << " rate " << c.rate;
            const auto values = defaultValues (id);
            const auto output = render (engine, testNoise (64, 2), values.data());
            for (const auto& frame : output)
                ASSERT_TRUE (std::isfinite (frame.left) && std::isfinite (frame.right)) << "id " << id;
        }
        ColourEngine engine (21);
        engine.prepare (c.rate);
        // Lengths are cut to whole samples, plus 4: at 8 kHz 960 + 4 for tape and pitch and 800 +
        // 4 for the room. The decimation is cut likewise, 44100 / 8000 giving 5, and is at least
        // 1.
        EXPECT_EQ (engine.tapeLineLength(), static_cast<std::size_t> (0.12 * c.expected) + 4);
        EXPECT_EQ (engine.pitchLineLength(), static_cast<std::size_t> (0.12 * c.expected) + 4);
        EXPECT_EQ (engine.roomLineLength(), static_cast<std::size_t> (0.1 * c.expected) + 4);
        EXPECT_EQ (engine.getDecimation(), std::max (1, static_cast<int> (c.expected / 8000.0)));
    }
}

TEST (ColourEngineCabinet, SetImpulseResponseKeepsAtMost2048TapsAndMakesAnEmptyOneAUnitImpulse)
{
    ColourEngine engine (53);
    engine.prepare (48000.0);
    std::vector<float> long_ (3000);
    // Each tap equals its own index, so a last tap of 2047 proves that the first 2048 were kept
    // and the tail dropped.
    std::iota (long_.begin(), long_.end(), 0.0f);
    engine.setImpulseResponse (long_);
    ASSERT_EQ (engine.impulseResponse().size(), 2048u);
    EXPECT_EQ (engine.impulseResponse().back(), 2047.0f);

    engine.setImpulseResponse ({});
    EXPECT_EQ (engine.impulseResponse(), std::vector<float> { 1.0f });

    // Bad taps become 0 in place, so the length and the timing of the remaining taps are
    // unchanged.
    engine.setImpulseResponse ({ 0.5f, nan, -infinity, 0.25f });
    EXPECT_EQ (engine.impulseResponse(), (std::vector<float> { 0.5f, 0.0f, 0.0f, 0.25f }));
}

// Uses a new engine each time, so the result depends on the rate alone and can serve as the
// reference for an engine that was prepared before.
std::vector<float> proceduralCabinetAt (double rate)
{
    ColourEngine engine (53);
    engine.prepare (rate);
    return engine.impulseResponse();
}

TEST (ColourEngineCabinet, TheProceduralCabinetHas256TapsWhoseMagnitudesSumToAbout2point22)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto taps = proceduralCabinetAt (rate);
        ASSERT_EQ (taps.size(), 256u);
        double sum = 0.0;
        for (auto t : taps)
            sum += std::fabs (t);
        EXPECT_NEAR (sum, 1.0 / 0.45, 1e-4) << rate;
        EXPECT_EQ (taps[0], 0.0f); // both sines start at 0
        // Every tap against the formula on the C library's sines and exponential,
        // to within a few units of its last place.
        const auto literal = colourtest::ColourReference::proceduralCabinet (rate);
        // The tolerance scales with the tap: 0.1 may be off by about 4.8e-8, and a tap of exactly
        // 0 must match exactly.
        for (std::size_t n = 0; n < taps.size(); ++n)
            ASSERT_NEAR (taps[n], literal[n], 4.0f * std::numeric_limits<float>::epsilon() * std::fabs (literal[n])) << rate << " tap " << n;
    }
}

// The procedural cabinet follows the rate so its resonances stay put; a loaded
// response is the user's and stays as it is.
TEST (ColourEngineCabinet, TheProceduralCabinetIsRebuiltAtANewRateButALoadedResponseStays)
{
    ColourEngine engine (53);
    engine.prepare (48000.0);
    // Plain auto takes a copy, which the later prepare calls cannot change.
    const auto at48 = engine.impulseResponse();
    engine.prepare (96000.0);
    EXPECT_EQ (engine.impulseResponse(), proceduralCabinetAt (96000.0));
    EXPECT_NE (engine.impulseResponse(), at48);
    engine.prepare (48000.0);
    EXPECT_EQ (engine.impulseResponse(), at48);

    const std::vector<float> loaded { 0.5f, 0.25f, -0.125f };
    engine.setImpulseResponse (loaded);
    // Preparing after the load, at a new rate, is the step that would overwrite the response if
    // the engine did not remember it was loaded.
    engine.prepare (44100.0);
    EXPECT_EQ (engine.impulseResponse(), loaded);
}

} // namespace
