/*
 * Exercises the engine from outside, through prepare, process and its getters, for behaviour that
 * does not depend on the sound of one product. The first tests cover ids without parameters, the
 * accepted sample rates and the sizes of the limiter's lookahead. The parameterised tests then run
 * for ids 2 to 9 and mostly compare two renders bit for bit that must be equivalent, such as null
 * values against the defaults. Each render that needs a clean start uses a new or newly prepared
 * engine, because envelopes, filters and lookahead carry over between calls.
 */
#include "engines/dynamics/dynamics_engine.h"

#include "dynamics_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using vesksuite::DynamicsEngine;
using namespace vesktest::dynamics;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// These ids have no parameters, so a null value pointer is all they need. They must pass audio
// both before and after prepare, and still replace a non-finite sample by zero without touching
// the other channel.
TEST (DynamicsEngineFrame, EmptyIdsPassTheCleanedInputThrough)
{
    for (int id : { 0, 1 })
    {
        DynamicsEngine engine (id);
        EXPECT_EQ (engine.getDescriptor().parameterCount, 0);
        for (bool prepared : { false, true })
        {
            if (prepared)
                engine.prepare (48000.0);
            const auto input = testNoise (300, 3);
            EXPECT_TRUE (bitIdentical (render (engine, input, nullptr), input));
            float left = infinity, right = 0.5f;
            engine.process (left, right, nullptr);
            EXPECT_EQ (left, 0.0f);
            EXPECT_EQ (right, 0.5f);
            EXPECT_EQ (engine.gainReduction(), 0.0f);
            EXPECT_EQ (engine.latency(), 0);
        }
    }
}

// Finite rates are clamped to 8000 to 768000 Hz, so zero and negative requests end at 8000.
// Non-finite ones become 48000 instead, and an engine that was not prepared yet reports 44100.
TEST (DynamicsEngineFrame, SampleRatesFollowTheSharedRateRule)
{
    struct Case
    {
        double requested, used;
    };
    const Case cases[] = {
        { 0.0, 8000.0 },
        { 4000.0, 8000.0 },
        { -44100.0, 8000.0 },
        { 1.0e9, 768000.0 },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0 },
        { std::numeric_limits<double>::infinity(), 48000.0 },
        { 44100.0, 44100.0 },
        { 384000.0, 384000.0 },
    };
    for (const auto& c : cases)
    {
        DynamicsEngine engine (3);
        EXPECT_EQ (engine.getSampleRate(), 44100.0);
        engine.prepare (c.requested);
        EXPECT_EQ (engine.getSampleRate(), c.used) << "requested " << c.requested;
    }
}

// Only the limiter has a lookahead: 10 ms rounded up, a ring one frame longer and
// a tree with a power-of-two number of leaves covering the ring.
TEST (DynamicsEngineFrame, LookaheadRingAndTreeAreSizedFromTheRate)
{
    struct Case
    {
        double rate;
        int latency;
        std::uint64_t leaves;
    };
    // At 48 kHz 10 ms is 480 frames, the ring holds 481, the next power of two is 512 leaves, and
    // the tree takes twice that. The rate 22050.5 shows the rounding up: 220.505 becomes 221.
    const Case cases[] = {
        { 44100.0, 441, 512 }, { 48000.0, 480, 512 }, { 96000.0, 960, 1024 }, { 192000.0, 1920, 2048 },
        { 384000.0, 3840, 4096 }, { 768000.0, 7680, 8192 }, { 8000.0, 80, 128 }, { 22050.5, 221, 256 },
    };
    DynamicsEngine limiter (9);
    EXPECT_EQ (limiter.latency(), 0);
    EXPECT_EQ (limiter.lookaheadFrames(), 0u);
    // The same engine is prepared again for each rate, and the drop from 768000 to 8000 Hz
    // requires the sizes to shrink as well as grow.
    for (const auto& c : cases)
    {
        limiter.prepare (c.rate);
        EXPECT_EQ (limiter.latency(), c.latency) << c.rate;
        EXPECT_EQ (limiter.lookaheadFrames(), static_cast<std::size_t> (c.latency + 1)) << c.rate;
        EXPECT_EQ (limiter.lookaheadTreeLeaves(), c.leaves) << c.rate;
        EXPECT_EQ (limiter.lookaheadTreeSize(), 2 * c.leaves) << c.rate;
    }
    // The other ids up to 20 allocate no lookahead; their tree reports the single leaf of an empty
    // one.
    for (int id = 0; id <= 20; ++id)
    {
        if (id == 9)
            continue;
        DynamicsEngine engine (id);
        engine.prepare (96000.0);
        EXPECT_EQ (engine.latency(), 0) << id;
        EXPECT_EQ (engine.lookaheadFrames(), 0u) << id;
        EXPECT_EQ (engine.lookaheadTreeLeaves(), 1u) << id;
    }
}

// Adds nothing to the base class; it only hands each test its product id through GetParam.
class EveryDynamicsProduct : public ::testing::TestWithParam<int>
{
};

// The end of Range is excluded, so the ids are 2 to 9.
INSTANTIATE_TEST_SUITE_P (DynamicsEngine, EveryDynamicsProduct, ::testing::Range (2, 10));

// Sending the defaults explicitly must give the same bits as sending no values at all.
TEST_P (EveryDynamicsProduct, MissingValuesMeanTheDefaults)
{
    const auto id = GetParam();
    const auto input = testNoise (3000, 7, 0.8f);
    const auto defaults = defaultValues (id);
    EXPECT_TRUE (bitIdentical (render (id, 48000.0, input, nullptr), render (id, 48000.0, input, defaults.data())));
}

// Every value far out of range acts as its range end; every non-finite one as
// its default.
TEST_P (EveryDynamicsProduct, ValuesAreClampedAndNonFiniteOnesReplacedByDefaults)
{
    const auto id = GetParam();
    const auto descriptor = vesksuite::describeDynamicsProduct (id);
    const auto input = testNoise (2000, 13, 0.9f);
    std::vector<float> huge, tiny, maxima, minima, nonFinite;
    for (int i = 0; i < descriptor.parameterCount; ++i)
    {
        huge.push_back (1.0e9f);
        tiny.push_back (-1.0e9f);
        maxima.push_back (descriptor.parameters[i].maximum);
        minima.push_back (descriptor.parameters[i].minimum);
        // Cycles through NaN and both infinities by index. An infinity must give the default and
        // not the end of the range, so finiteness has to be tested before clamping.
        nonFinite.push_back (i % 3 == 0 ? nan : i % 3 == 1 ? infinity : -infinity);
    }
    EXPECT_TRUE (bitIdentical (render (id, 48000.0, input, huge.data()), render (id, 48000.0, input, maxima.data())));
    EXPECT_TRUE (bitIdentical (render (id, 48000.0, input, tiny.data()), render (id, 48000.0, input, minima.data())));
    EXPECT_TRUE (bitIdentical (render (id, 48000.0, input, nonFinite.data()), render (id, 48000.0, input, nullptr)));
}

TEST_P (EveryDynamicsProduct, NonFiniteInputOnOneChannelActsAsSilenceThere)
{
    const auto id = GetParam();
    auto clean = testNoise (1500, 11, 0.7f);
    auto dirty = clean;
    // Covers the very first frame, two neighbouring frames and a later one. The clean copy has
    // zeros in the same places on the left only, so the right channel must carry on unchanged in
    // both renders.
    for (std::size_t i : { 0u, 100u, 101u, 700u })
    {
        clean[i].left = 0.0f;
        dirty[i].left = i % 2 == 0 ? nan : -infinity;
    }
    EXPECT_TRUE (bitIdentical (render (id, 48000.0, clean, nullptr), render (id, 48000.0, dirty, nullptr)));
}

// At mix 0 the dry signal comes out: as it went in, or for the limiter delayed
// by its latency (and held to its ceiling).
TEST_P (EveryDynamicsProduct, MixZeroGivesTheDrySignal)
{
    const auto id = GetParam();
    auto values = defaultValues (id);
    // The mix is the last value except for id 5, where it sits at index 3.
    const auto mixIndex = id == 5 ? 3 : static_cast<int> (values.size()) - 1; // "blend" for id 5
    values[static_cast<std::size_t> (mixIndex)] = 0.0f;
    const auto input = testNoise (2000, 3, 0.5f);
    DynamicsEngine engine (id);
    engine.prepare (48000.0);
    // 480 frames for the limiter at 48 kHz and zero for the others, so one comparison serves both.
    const auto delay = static_cast<std::size_t> (engine.latency());
    const auto output = render (engine, input, values.data());
    EXPECT_TRUE (isDelayedCopy (output, input, delay));
}

TEST_P (EveryDynamicsProduct, RePreparingStartsAfresh)
{
    const auto id = GetParam();
    const auto input = testNoise (2500, 5, 0.9f);
    DynamicsEngine used (id);
    used.prepare (96000.0);
    // 4000 loud frames at another rate leave the envelopes and filters charged and fill the
    // limiter's ring of 961 frames several times over. Anything that survives the second prepare
    // changes the output.
    render (used, testNoise (4000, 9), nullptr);
    used.prepare (48000.0);
    EXPECT_TRUE (bitIdentical (render (used, input, nullptr), render (id, 48000.0, input, nullptr)));
}

// These products have no band meters. Audio runs first so that zero is not merely the starting
// value, and the indices include negative and large ones.
TEST_P (EveryDynamicsProduct, BandMetersStayAtZeroForAnyIndex)
{
    DynamicsEngine engine (GetParam());
    engine.prepare (48000.0);
    render (engine, testNoise (500, 2), nullptr);
    for (int index : { -3, 0, 3, 7 })
        EXPECT_EQ (engine.bandValue (index), 0.0f);
}

} // namespace
