#include "engines/dynamics/dynamics_engine.h"

#include "dynamics_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Every product of the engine at the ends of its ranges, fed full-scale noise and
// then silence at the common rates: the output stays finite and bounded, and with
// the fastest times the product comes back to rest: silent output, meter at rest.
namespace
{

using vesksuite::DynamicsEngine;
using namespace vesktest::dynamics;

std::vector<float> rangeEnds (int id, bool maximum)
{
    return rangeEndsOf (vesksuite::describeDynamicsProduct (id), maximum);
}

// The meter once the product has rested: the closed gate shows its range.
float restingMeter (int id, const std::vector<float>& values)
{
    return id == 7 && values[6] > 1.0f ? values[1] : 0.0f;
}

class DynamicsProductAtItsLimits : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (DynamicsEngine, DynamicsProductAtItsLimits, ::testing::Range (2, 10));

TEST_P (DynamicsProductAtItsLimits, StaysFiniteBoundedAndComesToRest)
{
    const auto id = GetParam();
    const Setting settings[] = {
        { "minimum", rangeEnds (id, false) },
        { "maximum", rangeEnds (id, true) },
        { "defaults", defaultValues (id) },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto frames = [rate] (double seconds) { return static_cast<std::size_t> (seconds * rate); };
        auto input = testNoise (frames (1.05), 79);
        for (std::size_t i = frames (0.05); i < input.size(); ++i)
            input[i] = { 0.0f, 0.0f };
        for (const auto& setting : settings)
        {
            DynamicsEngine engine (id);
            engine.prepare (rate);
            auto output = input;
            const auto meter = renderMeter (engine, output, setting.values.data());
            for (std::size_t i = 0; i < output.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (output[i].left) && std::isfinite (output[i].right))
                    << setting.name << " at " << rate << ", frame " << i;
                ASSERT_LT (std::fabs (output[i].left) + std::fabs (output[i].right), 200.0f)
                    << setting.name << " at " << rate << ", frame " << i;
                ASSERT_TRUE (std::isfinite (meter[i]) && meter[i] >= 0.0f && meter[i] <= 240.0f)
                    << setting.name << " at " << rate << ", frame " << i;
            }
            if (setting.name == "minimum")
            {
                const auto tail = frames (0.01);
                EXPECT_EQ (peakOf (output, output.size() - tail, tail), 0.0f) << setting.name << " at " << rate;
                EXPECT_NEAR (meter.back(), restingMeter (id, setting.values), 0.01f) << setting.name << " at " << rate;
            }
        }
    }
}

// One input and one output channel: the processor feeds the same sample to both
// sides, and each side comes out as the other would.
TEST_P (DynamicsProductAtItsLimits, MonoInputGivesIdenticalSides)
{
    const auto id = GetParam();
    auto signal = testNoise (9600, 83);
    for (auto& frame : signal)
        frame.right = frame.left;
    const auto output = render (id, 48000.0, signal, nullptr);
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i].left, output[i].right) << i;
}

} // namespace
