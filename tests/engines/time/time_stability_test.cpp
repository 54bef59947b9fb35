#include "engines/time/time_engine.h"

#include "time_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Every Time product at the ends of its ranges, fed full-scale noise and then
// silence, at the common sample rates: the output stays finite and bounded, the
// tail does not grow, and two engines prepared alike agree to the bit.
namespace
{

using vesksuite::TimeEngine;
using namespace vesktest;

std::vector<float> rangeEnds (int id, bool maximum)
{
    auto values = rangeEndsOf (vesksuite::describeTimeProduct (id), maximum);
    values.back() = 1.0f; // fully wet, so the tail is what is heard
    return values;
}

// The hardest settings of each loop: longest decay or highest feedback on the
// shortest loop, open damping, widest image, strongest drive.
std::vector<Setting> extremeSettings (int id)
{
    std::vector<Setting> settings { { "minimum", rangeEnds (id, false) }, { "maximum", rangeEnds (id, true) } };
    const auto add = [&] (const char* name, std::vector<float> values) { settings.push_back ({ name, std::move (values) }); };
    switch (id)
    {
        case 31: add ("small and endless", { 0.4f, 12.0f, 0.0f, 18000.0f, 0.8f, 2.0f, 1.0f }); break;
        case 32: add ("endless", { 12.0f, 0.8f, 0.0f, 18000.0f, 1.0f, 2.0f, 1.0f }); break;
        case 33: add ("tight and endless", { 1.0f, 12.0f, 12000.0f, 0.85f, 5.0f, 2.0f, 1.0f }); break;
        case 34: add ("small and endless", { 0.3f, 1.0f, 18000.0f, 12.0f, 0.0f, 2.0f, 1.0f }); break;
        case 35: add ("small and endless", { 0.5f, 12.0f, 1.0f, 2.0f, 18000.0f, 0.0f, 1.0f }); break;
        case 36: add ("short and hot", { 10.0f, 0.95f, 0.0f, 16000.0f, 1.0f, 2.0f, 1.0f }); break;
        case 37: add ("short and hot", { 10.0f, 0.95f, 0.0f, 12000.0f, 0.01f, 2.0f, 1.0f }); break;
        case 38: add ("short and hot", { 1.0f, 1.0f, 0.95f, 0.5f, 18000.0f, 2.0f, 1.0f }); break;
        case 39:
            add ("short and hot", { 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.95f, 18000.0f, 1.0f });
            break;
        case 40:
            add ("octave up", { 12.0f, 12.0f, 0.8f, 18000.0f, 0.5f, 2.0f, 1.0f });
            add ("octave down", { -12.0f, 12.0f, 0.8f, 18000.0f, 0.5f, 2.0f, 1.0f });
            break;
        case 42:
            add ("short positive loop", { -5.0f, 5.0f, 0.9f, 1.0f, 10.0f, 1.0f, 1.0f });
            add ("short negative loop", { -5.0f, 5.0f, -0.9f, 1.0f, 10.0f, -1.0f, 1.0f });
            break;
        case 43:
            add ("negative feedback", { 12.0f, 10.0f, 1.0f, -0.85f, 3000.0f, 180.0f, 1.0f });
            add ("two stages", { 2.0f, 0.02f, 1.0f, 0.85f, 100.0f, 0.0f, 1.0f });
            break;
        default: break;
    }
    return settings;
}

class TimeProductAtItsLimits : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (TimeEngine, TimeProductAtItsLimits, ::testing::Range (31, 49));

TEST_P (TimeProductAtItsLimits, StaysFiniteBoundedAndDecays)
{
    const auto id = GetParam();
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto frames = [rate] (double seconds) { return static_cast<std::size_t> (seconds * rate); };
        const auto input = noiseBurst (frames (0.7), frames (0.05), 79);
        const auto window = frames (0.1);
        for (const auto& setting : extremeSettings (id))
        {
            const auto output = render (id, rate, input, setting.values.data());
            for (std::size_t i = 0; i < output.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (output[i].left) && std::isfinite (output[i].right))
                    << setting.name << " at " << rate << ", frame " << i;
                ASSERT_LT (std::fabs (output[i].left) + std::fabs (output[i].right), 40.0f)
                    << setting.name << " at " << rate << ", frame " << i;
            }
            // Once the input has stopped, the output may not keep growing: the last
            // window is quieter than the loudest one before it (or all is silent).
            double loudest = 0.0;
            for (std::size_t first = 0; first + 2 * window <= output.size(); first += window)
                loudest = std::max (loudest, energy (output, first, window));
            const auto last = energy (output, output.size() - window, window);
            if (loudest == 0.0)
                EXPECT_EQ (last, 0.0) << setting.name << " at " << rate;
            else
                EXPECT_LT (last, loudest) << setting.name << " at " << rate;

            if (rate == 48000.0)
                EXPECT_TRUE (bitIdentical (render (id, rate, input, setting.values.data()), output)) << setting.name;
        }
    }
}

} // namespace
