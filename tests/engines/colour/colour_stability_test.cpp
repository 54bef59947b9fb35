#include "engines/colour/colour_engine.h"

#include "colour_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Every Colour product at the ends of its ranges, fed full-scale noise and then
// silence, from 8 kHz to 384 kHz: the output stays finite and bounded and comes
// back to rest.
namespace
{

using vesksuite::ColourEngine;
using namespace colourtest;

std::vector<float> rangeEnds (int id, bool maximum)
{
    auto values = rangeEndsOf (vesksuite::describeColourProduct (id), maximum);
    values.back() = 1.0f; // fully wet
    return values;
}

class ColourStability : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (ColourEngine, ColourStability, ::testing::ValuesIn (colourProducts()));

TEST_P (ColourStability, RangeEndsStayBoundedAndReturnToRest)
{
    const auto id = GetParam();
    for (double rate : { 8000.0, 44100.0, 96000.0, 384000.0 })
    {
        for (bool maximum : { false, true })
        {
            const auto values = rangeEnds (id, maximum);
            ColourEngine engine (id);
            engine.prepare (rate);
            // 50 ms of noise, then 300 ms of silence (past the longest reflection).
            const auto noiseFrames = static_cast<std::size_t> (0.05 * rate);
            const auto frames = noiseFrames + static_cast<std::size_t> (0.3 * rate);
            auto input = testNoise (frames, 31);
            for (std::size_t i = noiseFrames; i < frames; ++i)
                input[i] = { 0.0f, 0.0f };
            const auto out = render (engine, input, values.data());
            const auto where = "id " + std::to_string (id) + " at " + std::to_string (rate) + (maximum ? " max" : " min");
            for (const auto& frame : out)
                ASSERT_TRUE (std::isfinite (frame.left) && std::isfinite (frame.right)) << where;
            EXPECT_LT (peak (out), 40.0) << where;
            // The cassette's hiss goes on in silence: 0.003 of the noise at most, times the output gain.
            const auto rest = id == 23 ? 0.003 * values[2] * std::pow (10.0, values[5] / 20.0) + 1e-3 : 1e-3;
            EXPECT_LT (peak (out, frames - static_cast<std::size_t> (0.02 * rate)), rest) << where;
        }
    }
}

} // namespace
