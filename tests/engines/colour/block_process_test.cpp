#include "engines/colour/colour_engine.h"
#include "engines/smoothing_step.h"

#include "colour_test_signals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The block process against the frame process: every product of the engine, its
// values gliding from the defaults to the ends of their ranges (one beyond its
// range), standing still, then gliding back, over input with non-finite samples,
// in awkward block sizes including 0 and 1, must give the same bits and the same
// smoothed values as frame-by-frame processing; before prepare too.
namespace
{

using vesksuite::ColourEngine;
using namespace colourtest;

std::uint32_t bits (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

void expectBlocksMatchFrames (int id, bool prepare)
{
    ColourEngine block (id), frames (id);
    if (prepare)
    {
        block.prepare (44100.0);
        frames.prepare (44100.0);
    }

    const auto descriptor = vesksuite::describeColourProduct (id);
    const auto count = descriptor.parameterCount;
    auto blockValues = defaultValues (id);
    auto frameValues = blockValues;
    std::vector<float> farTargets, backTargets = blockValues;
    for (int n = 0; n < count; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        farTargets.push_back (n % 2 == 0 ? spec.maximum : spec.minimum);
    }
    farTargets[0] = descriptor.parameters[0].maximum * 2.0f + 1.0f; // held to the range
    // Quick enough that the values land on their targets and stand still between
    // the glides, so the stretch of unmoving values is run as well.
    const auto coefficient = 0.05f;

    std::uint32_t noise = 99u;
    const int sizes[] = { 512, 0, 1, 37, 3, 700 };
    std::vector<float> left, right;
    for (int pass = 0; pass < 36; ++pass)
    {
        const auto& targets = pass < 18 ? farTargets : backTargets;
        const auto n = sizes[pass % 6];
        left.resize (static_cast<std::size_t> (n));
        right.resize (left.size());
        for (auto* channel : { &left, &right })
            for (auto& x : *channel)
            {
                noise = noise * 1664525u + 1013904223u;
                x = (static_cast<float> (noise >> 8) * 0x1.0p-23f - 1.0f) * (pass % 3 == 0 ? 0.01f : 0.9f);
                if ((noise >> 8) % 211 == 0)
                    x = (noise & 1) != 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
            }
        auto expectedLeft = left, expectedRight = right;
        block.processBlock (left.data(), right.data(), n, targets.data(), blockValues.data(), count, coefficient);
        for (int i = 0; i < n; ++i)
        {
            for (int k = 0; k < count; ++k)
                frameValues[(std::size_t) k] = vesksuite::smoothToward (frameValues[(std::size_t) k],
                                                                        targets[(std::size_t) k], coefficient);
            frames.process (expectedLeft[(std::size_t) i], expectedRight[(std::size_t) i], frameValues.data());
        }
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (bits (left[(std::size_t) i]), bits (expectedLeft[(std::size_t) i])) << "pass " << pass << " frame " << i;
            ASSERT_EQ (bits (right[(std::size_t) i]), bits (expectedRight[(std::size_t) i])) << "pass " << pass << " frame " << i;
        }
        ASSERT_EQ (blockValues, frameValues) << "pass " << pass;
    }
    EXPECT_EQ (blockValues, backTargets);
}

class ColourBlockProcess : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (ColourEngine, ColourBlockProcess, ::testing::ValuesIn (colourProducts()));

TEST_P (ColourBlockProcess, MatchesFrameByFrameBitForBit)
{
    expectBlocksMatchFrames (GetParam(), true);
}

TEST_P (ColourBlockProcess, MatchesFrameByFrameBeforePrepare)
{
    expectBlocksMatchFrames (GetParam(), false);
}

} // namespace
