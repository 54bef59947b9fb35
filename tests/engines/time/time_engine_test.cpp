/*
 * Checks what the time engine promises for the product ids 31 to 48, whichever effect an id
 * selects. The parameterised tests run once per id and mostly compare whole renders bit for bit.
 * The TimeEngineFrame tests pin down the numbers that follow from the sample rate, the clamping of
 * values and the ids outside the range. An engine passes audio through untouched until prepare is
 * called.
 */
#include "engines/time/time_engine.h"

#include "time_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using vesksuite::TimeEngine;
using namespace vesktest;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

class EveryTimeProduct : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (TimeEngine, EveryTimeProduct, ::testing::Range (31, 49));

TEST_P (EveryTimeProduct, PassesAudioThroughUntouchedBeforePrepare)
{
    TimeEngine engine (GetParam());
    EXPECT_EQ (engine.latency(), 0);
    const auto values = defaultValues (GetParam());
    for (float x : { 0.5f, -1.25f, 3.0f })
    {
        float left = x, right = -x;
        engine.process (left, right, values.data());
        EXPECT_EQ (left, x);
        EXPECT_EQ (right, -x);
    }
    // Before prepare even NaN and infinity come back as they went in, and a null values pointer is
    // allowed. Once prepared, non-finite input counts as silence.
    float left = nan, right = infinity;
    engine.process (left, right, nullptr);
    EXPECT_TRUE (std::isnan (left));
    EXPECT_EQ (right, infinity);
}

TEST_P (EveryTimeProduct, MissingValuesMeanTheDefaults)
{
    const auto input = testNoise (3000, 7);
    const auto defaults = defaultValues (GetParam());
    EXPECT_TRUE (bitIdentical (render (GetParam(), 48000.0, input, nullptr),
                               render (GetParam(), 48000.0, input, defaults.data())));
}

TEST_P (EveryTimeProduct, MixZeroGivesTheInputDelayedByTheLatency)
{
    const auto id = GetParam();
    auto values = defaultValues (id);
    // Mix is the last value of every product, so back() reaches it however many values there are.
    values.back() = 0.0f;
    const auto input = testNoise (2000, 3);
    TimeEngine engine (id);
    engine.prepare (48000.0);
    const auto delay = static_cast<std::size_t> (engine.latency());
    EXPECT_EQ (delay, id == 42 ? 576u : id == 48 ? 64u : 0u);

    const auto output = render (engine, input, values.data());
    EXPECT_TRUE (isDelayedCopy (output, input, delay));
}

TEST_P (EveryTimeProduct, NonFiniteInputOnOneChannelActsAsSilenceThere)
{
    const auto id = GetParam();
    const auto values = defaultValues (id);
    auto clean = testNoise (1500, 11);
    auto dirty = clean;
    for (std::size_t i : { 0u, 100u, 101u, 700u })
    {
        // Only the left channel is damaged, so equal renders also show that the right one is not
        // disturbed.
        clean[i].left = 0.0f;
        dirty[i].left = i % 2 == 0 ? nan : -infinity;
    }
    EXPECT_TRUE (bitIdentical (render (id, 48000.0, clean, values.data()),
                               render (id, 48000.0, dirty, values.data())));
}

TEST_P (EveryTimeProduct, RePreparingStartsAfreshAndTwoEnginesAgree)
{
    const auto id = GetParam();
    const auto values = defaultValues (id);
    const auto input = testNoise (2500, 5);

    TimeEngine used (id);
    used.prepare (96000.0);
    // The output is dropped: what matters is the state this run leaves behind, at another rate,
    // which the next prepare must clear.
    render (used, testNoise (4000, 9), values.data());
    used.prepare (48000.0);

    const auto fresh = render (id, 48000.0, input, values.data());
    EXPECT_TRUE (bitIdentical (render (used, input, values.data()), fresh));
    EXPECT_TRUE (bitIdentical (render (id, 48000.0, input, values.data()), fresh));
}

TEST (TimeEngineFrame, SampleRatesAreHeldToTheSupportedRange)
{
    struct Case
    {
        double requested;
        double used;
    };
    // Finiteness is judged before the range: -infinity gives 48000, not the lower limit of 8000
    // that -44100 gets.
    const Case cases[] = {
        { 0.0, 8000.0 },
        { -44100.0, 8000.0 },
        { 1.0e9, 768000.0 },
        { 705600.0, 705600.0 },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0 },
        { std::numeric_limits<double>::infinity(), 48000.0 },
        { -std::numeric_limits<double>::infinity(), 48000.0 },
        { 44100.0, 44100.0 },
    };
    for (const auto& c : cases)
    {
        TimeEngine engine (48);
        engine.prepare (c.requested);
        EXPECT_EQ (engine.getSampleRate(), c.used) << "requested " << c.requested;
    }
}

TEST (TimeEngineFrame, DelayPoolsAreSizedFromTheRate)
{
    struct Case
    {
        double rate;
        std::int32_t longLine, midLine, tankLine, shortLine;
    };
    // The lengths are 2.2, 0.3, 0.4 and 0.06 seconds at the rate plus 256, 16, 256 and 16: at
    // 44100 the long line is 97020 + 256 = 97276. Rates 0 and 1.0e9 are first held to 8000 and
    // 768000.
    const Case cases[] = {
        { 48000.0, 105856, 14416, 19456, 2896 },
        { 44100.0, 97276, 13246, 17896, 2662 },
        { 0.0, 17856, 2416, 3456, 496 },
        { 1.0e9, 1689856, 230416, 307456, 46096 },
    };
    TimeEngine engine (31);
    for (const auto& c : cases)
    {
        engine.prepare (c.rate);
        EXPECT_EQ (engine.longLineLength(), c.longLine) << c.rate;
        EXPECT_EQ (engine.midLineLength(), c.midLine) << c.rate;
        EXPECT_EQ (engine.tankLineLength(), c.tankLine) << c.rate;
        EXPECT_EQ (engine.shortLineLength(), c.shortLine) << c.rate;
    }
}

TEST (TimeEngineFrame, LatencyBelongsToTheFlangerAndTheShifterOnly)
{
    struct Case
    {
        double rate;
        int flanger;
    };
    // The flanger's figures are 12 ms rounded up to whole frames: 44100 * 0.012 = 529.2 gives 530.
    // The shifter's 64 is counted in taps, so it stays the same at each rate.
    for (const auto& c : { Case { 48000.0, 576 }, Case { 44100.0, 530 }, Case { 88200.0, 1059 },
                           Case { 8000.0, 96 }, Case { 384000.0, 4608 } })
    {
        for (int id = 31; id <= 48; ++id)
        {
            TimeEngine engine (id);
            engine.prepare (c.rate);
            EXPECT_EQ (engine.latency(), id == 42 ? c.flanger : id == 48 ? 64 : 0) << id << " at " << c.rate;
        }
    }
}

TEST (TimeEngineFrame, ValuesAreClampedAndNonFiniteOnesReplacedByDefaults)
{
    // Shifter rows: shift, fine, ring, stereo, output, mix.
    const auto input = testNoise (1500, 13);
    struct Case
    {
        std::vector<float> given, meant;
    };
    // The first two rows cross both limits of each value. In the third, an infinite output falls
    // back to the default 0 dB, not to the 12 dB limit, since non-finite values are replaced
    // rather than clamped.
    const Case cases[] = {
        { { 5000.0f, -50.0f, 2.0f, 1000.0f, 40.0f, 7.0f }, { 2000.0f, -10.0f, 1.0f, 100.0f, 12.0f, 1.0f } },
        { { -5000.0f, 50.0f, -1.0f, -1000.0f, -40.0f, -7.0f }, { -2000.0f, 10.0f, 0.0f, -100.0f, -18.0f, 0.0f } },
        { { nan, infinity, -infinity, nan, infinity, nan }, { 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.35f } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (bitIdentical (render (48, 48000.0, input, c.given.data()),
                                   render (48, 48000.0, input, c.meant.data())));
}

TEST (TimeEngineFrame, IdsOutsideTheTimeRangeLeaveAudioAlone)
{
    // 30 and 49 sit just outside the range. Even after prepare such an engine leaves NaN in place,
    // unlike the valid ids.
    for (int id : { 30, 49, -1 })
    {
        TimeEngine engine (id);
        engine.prepare (48000.0);
        EXPECT_EQ (engine.latency(), 0);
        float left = 0.25f, right = nan;
        engine.process (left, right, nullptr);
        EXPECT_EQ (left, 0.25f);
        EXPECT_TRUE (std::isnan (right));
    }
}

} // namespace
