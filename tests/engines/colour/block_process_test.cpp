#include "engines/colour/colour_engine.h"
#include "colour_test_signals.h"
#include "support/blocks_against_frames.h"

#include <gtest/gtest.h>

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

void expectProductBlocksMatchFrames (int id, bool prepare)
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

    vesktest::expectBlocksMatchFrames (
        block, frames, blockValues, 36, coefficient, true,
        [&] (int pass) -> const std::vector<float>& { return pass < 18 ? farTargets : backTargets; }, [] (int) {});
    EXPECT_EQ (blockValues, backTargets);
}

class ColourBlockProcess : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (ColourEngine, ColourBlockProcess, ::testing::ValuesIn (colourProducts()));

TEST_P (ColourBlockProcess, MatchesFrameByFrameBitForBit)
{
    expectProductBlocksMatchFrames (GetParam(), true);
}

TEST_P (ColourBlockProcess, MatchesFrameByFrameBeforePrepare)
{
    expectProductBlocksMatchFrames (GetParam(), false);
}

} // namespace
