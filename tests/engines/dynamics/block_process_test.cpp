#include "engines/dynamics/dynamics_engine.h"
#include "engines/smoothing_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// The block process against the frame process: every product of the engine, its
// values gliding from the defaults to the far end of their ranges (and one left
// out of range), in awkward block sizes including 0 and 1, must give the same
// bits, the same smoothed values and the same meters as frame-by-frame processing.
namespace
{

using vesksuite::DynamicsEngine;

std::uint32_t bits (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

class DynamicsBlockProcess : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (Products, DynamicsBlockProcess, ::testing::Range (0, 21));

TEST_P (DynamicsBlockProcess, MatchesFrameByFrameBitForBit)
{
    const int id = GetParam();
    DynamicsEngine block (id), frames (id);
    block.prepare (44100.0);
    frames.prepare (44100.0);

    const auto& descriptor = block.getDescriptor();
    const auto count = descriptor.parameterCount;
    std::vector<float> targets, blockValues, frameValues;
    for (int n = 0; n < count; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        blockValues.push_back (spec.defaultValue);
        targets.push_back (n % 2 == 0 ? spec.maximum : spec.minimum);
    }
    if (count > 0)
        targets[0] = descriptor.parameters[0].maximum * 2.0f + 1.0f; // held to the range
    frameValues = blockValues;
    const auto coefficient = 0.002f;

    std::uint32_t noise = 99u;
    const int sizes[] = { 512, 0, 1, 37, 3, 700 };
    std::vector<float> left, right;
    for (int pass = 0; pass < 60; ++pass)
    {
        const auto n = sizes[pass % 6];
        left.resize (static_cast<std::size_t> (n));
        right.resize (left.size());
        for (auto* channel : { &left, &right })
            for (auto& x : *channel)
            {
                noise = noise * 1664525u + 1013904223u;
                x = (static_cast<float> (noise >> 8) * 0x1.0p-23f - 1.0f) * (pass % 3 == 0 ? 0.01f : 0.9f);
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
        ASSERT_EQ (blockValues, frameValues);
        EXPECT_EQ (block.gainReduction(), frames.gainReduction());
        for (int band = 0; band < 4; ++band)
            EXPECT_EQ (block.bandValue (band), frames.bandValue (band));
    }
}

} // namespace
