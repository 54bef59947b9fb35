#include "engines/colour/colour_engine.h"

#include "colour_reference.h"
#include "colour_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Every product outside pitch correction, at its defaults, at the ends of its
// ranges and in between, against the step-by-step routine on the C library's
// maths, sample by sample, to within the products' tolerance.
namespace
{

using vesksuite::ColourEngine;
using namespace colourtest;

std::vector<std::vector<float>> settingsFor (int id)
{
    const auto descriptor = vesksuite::describeColourProduct (id);
    std::vector<float> low, high, mid;
    for (int i = 0; i < descriptor.parameterCount; ++i)
    {
        const auto& spec = descriptor.parameters[i];
        low.push_back (spec.minimum);
        high.push_back (spec.maximum);
        mid.push_back (spec.minimum + (spec.maximum - spec.minimum) * (i % 2 == 0 ? 0.3f : 0.7f));
    }
    // Fully wet at the range ends, so the wet signal is what is compared.
    low.back() = 1.0f;
    high.back() = 1.0f;
    return { defaultValues (id), low, high, mid };
}

class ColourReferenceMatch : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (ColourEngine, ColourReferenceMatch,
                          ::testing::Values (21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 49, 52, 53, 54));

TEST_P (ColourReferenceMatch, EngineEqualsTheStepByStepRoutine)
{
    const auto id = GetParam();
    for (double rate : { 44100.0, 96000.0 })
    {
        int settingIndex = 0;
        for (const auto& values : settingsFor (id))
        {
            ColourEngine engine (id);
            engine.prepare (rate);
            ColourReference reference (id, rate);

            // Loud noise, then a quiet sine, then silence: every curve region and
            // the filters' tails.
            auto input = testNoise (3000, 17, 1.5f);
            const auto quiet = sine (3000, 440.0, rate, 0.05f);
            input.insert (input.end(), quiet.begin(), quiet.end());
            input.resize (input.size() + 1000, StereoSample { 0.0f, 0.0f });

            for (std::size_t i = 0; i < input.size(); ++i)
            {
                auto l = input[i].left, r = input[i].right;
                auto rl = l, rr = r;
                engine.process (l, r, values.data());
                reference.process (rl, rr, values);
                // 5e-6 for signals up to full scale; beyond it (the loud noise at the
                // largest boosts) the same share of the signal.
                const auto tolerance = [] (float x) { return 5e-6f * std::max (1.0f, std::fabs (x)); };
                ASSERT_NEAR (l, rl, tolerance (rl)) << "id " << id << " rate " << rate << " setting " << settingIndex << " frame " << i;
                ASSERT_NEAR (r, rr, tolerance (rr)) << "id " << id << " rate " << rate << " setting " << settingIndex << " frame " << i;
            }
            ++settingIndex;
        }
    }
}

} // namespace
