#include "engines/dynamics/dynamics_engine.h"
#include "support/blocks_against_frames.h"

#include <gtest/gtest.h>

#include <vector>

// The block process against the frame process: every product of the engine, its
// values gliding from the defaults to the far end of their ranges (and one left
// out of range), in awkward block sizes including 0 and 1, must give the same
// bits, the same smoothed values and the same meters as frame-by-frame processing.
namespace
{

using vesksuite::DynamicsEngine;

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
    std::vector<float> targets, blockValues;
    for (int n = 0; n < count; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        blockValues.push_back (spec.defaultValue);
        targets.push_back (n % 2 == 0 ? spec.maximum : spec.minimum);
    }
    if (count > 0)
        targets[0] = descriptor.parameters[0].maximum * 2.0f + 1.0f; // held to the range
    const auto coefficient = 0.002f;

    vesktest::expectBlocksMatchFrames (block, frames, blockValues, 60, coefficient, false,
                                       [&] (int) -> const std::vector<float>& { return targets; },
                                       [&] (int pass) {
                                           EXPECT_EQ (block.gainReduction(), frames.gainReduction()) << "pass " << pass;
                                           for (int band = 0; band < 4; ++band)
                                               EXPECT_EQ (block.bandValue (band), frames.bandValue (band)) << "pass " << pass;
                                       });
}

} // namespace
