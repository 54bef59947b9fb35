#include "eq_test_support.h"

#include <gtest/gtest.h>

#include <string>

// Products 10 to 20 at the ends of their ranges, at rates from 8 kHz to 384 kHz,
// fed full-scale noise and then silence: the output stays finite and bounded and
// the tail dies away.
namespace
{

using namespace vesktest::dynamics;

std::vector<float> rangeEnds (int id, bool maximum)
{
    return rangeEndsOf (vesksuite::describeDynamicsProduct (id), maximum);
}

// The hardest corners besides the plain range ends: the sharpest resonance at the
// lowest and highest frequencies, every gain at its top with the narrowest Q.
std::vector<Setting> settingsOf (int id)
{
    std::vector<Setting> settings { { "minimum", rangeEnds (id, false) }, { "maximum", rangeEnds (id, true) },
                                    { "defaults", defaultValues (id) } };
    switch (id)
    {
        case 14: settings.push_back ({ "low resonant cut", { 15, 30, 18, 3, 12, 100 } }); break;
        case 15: settings.push_back ({ "narrow and low", { 18, 18, 18, 18, 18, 18, 0.5f, 10 } }); break;
        case 17: settings.push_back ({ "wide boosts", { 18, 18, 18, 18, 2, 0.4f, -60, 100 } }); break;
        case 19: settings.push_back ({ "low and screaming", { 20, 1, 30, 4, 1, 12, 100 } }); break;
        case 20: settings.push_back ({ "sharp and fast", { 4, 1, 8, 2, 15, 12, 18, 100 } }); break;
        default: break;
    }
    return settings;
}

class ProductAtItsLimits : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (DynamicsEngine, ProductAtItsLimits, ::testing::Range (10, 21));

TEST_P (ProductAtItsLimits, StaysFiniteBoundedAndDecays)
{
    const int id = GetParam();
    for (const double rate : { 8000.0, 44100.0, 96000.0, 384000.0 })
    {
        for (const auto& setting : settingsOf (id))
        {
            const auto loud = (std::size_t) (0.05 * rate);
            const auto quiet = (std::size_t) (0.3 * rate);
            auto input = testNoise (loud, 17u, 1.0f);
            input.resize (loud + quiet, { 0.0f, 0.0f });
            const auto output = render (id, rate, input, setting.values);

            // The first and the last twentieth of the silence.
            const std::size_t window = output.size() / 20;
            float peak = 0.0f, ringing = 0.0f, tail = 0.0f;
            for (std::size_t i = 0; i < output.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (output[i].left) && std::isfinite (output[i].right))
                    << setting.name << " at " << rate << " Hz, frame " << i;
                const float magnitude = std::max (std::fabs (output[i].left), std::fabs (output[i].right));
                peak = std::max (peak, magnitude);
                if (i >= loud && i < loud + window)
                    ringing = std::max (ringing, magnitude);
                if (i >= output.size() - window)
                    tail = std::max (tail, magnitude);
            }
            // Every boost at its top can pile several bands onto the rate limit (the
            // graphic equaliser at 8 kHz), so the bound is loose: what matters is
            // that nothing runs away.
            EXPECT_LT (peak, 1e4f) << setting.name << " at " << rate << " Hz";
            // Silence falls silent, or, for the ladder's narrowest resonance at
            // 20 Hz, rings down (its slow decay is checked with the ladder).
            EXPECT_TRUE (tail < 1e-4f || tail < 0.9f * ringing)
                << setting.name << " at " << rate << " Hz: " << ringing << " then " << tail;
        }
    }
}

} // namespace
