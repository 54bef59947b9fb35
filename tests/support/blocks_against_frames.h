#pragma once

#include "engines/smoothing_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// An engine's block process against its frame process: the same input in awkward
// block sizes (0 and 1 among them) through one engine a block at a time and through
// another frame by frame, each frame after one smoothing step of the values, must
// give the same bits and the same smoothed values.
namespace vesktest
{

inline std::uint32_t floatBits (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Runs `passes` blocks through both engines, the values of each pass gliding toward
// `targetsFor (pass)` from `blockValues` (left where the block process leaves them);
// the input is noise, quiet on every third pass, with scattered NaNs and infinities
// when `nonFinite`. `afterPass (pass)` checks anything further the engines publish.
template <typename Engine, typename TargetsFor, typename AfterPass>
void expectBlocksMatchFrames (Engine& block, Engine& frames, std::vector<float>& blockValues, int passes,
                              float coefficient, bool nonFinite, TargetsFor targetsFor, AfterPass afterPass)
{
    const auto count = static_cast<int> (blockValues.size());
    auto frameValues = blockValues;
    std::uint32_t noise = 99u;
    const int sizes[] = { 512, 0, 1, 37, 3, 700 };
    std::vector<float> left, right;
    for (int pass = 0; pass < passes; ++pass)
    {
        const std::vector<float>& targets = targetsFor (pass);
        const auto n = sizes[pass % 6];
        left.resize (static_cast<std::size_t> (n));
        right.resize (left.size());
        for (auto* channel : { &left, &right })
            for (auto& x : *channel)
            {
                noise = noise * 1664525u + 1013904223u;
                x = (static_cast<float> (noise >> 8) * 0x1.0p-23f - 1.0f) * (pass % 3 == 0 ? 0.01f : 0.9f);
                if (nonFinite && (noise >> 8) % 211 == 0)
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
            ASSERT_EQ (floatBits (left[(std::size_t) i]), floatBits (expectedLeft[(std::size_t) i])) << "pass " << pass << " frame " << i;
            ASSERT_EQ (floatBits (right[(std::size_t) i]), floatBits (expectedRight[(std::size_t) i])) << "pass " << pass << " frame " << i;
        }
        ASSERT_EQ (blockValues, frameValues) << "pass " << pass;
        afterPass (pass);
    }
}

} // namespace vesktest
