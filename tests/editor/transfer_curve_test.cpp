#include "editor/transfer_curve.h"

#include "editor/level_meters.h"

#include "catalog/product_descriptor.h"
#include "engines/dynamics/dynamics_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace veskplugin;

namespace
{
std::vector<float> defaultsOf (int productId)
{
    const auto descriptor = vesksuite::describeProduct (productId);
    std::vector<float> values;
    for (int n = 0; n < descriptor.parameterCount; ++n)
        values.push_back (descriptor.parameters[n].defaultValue);
    return values;
}

// The output peak in dBFS the engine settles at for a steady 1 kHz sine of the
// given peak level: the last 100 ms of two seconds.
float settledOutputDb (int productId, const std::vector<float>& values, float inputDb)
{
    vesksuite::DynamicsEngine engine (productId);
    constexpr double rate = 48000.0;
    engine.prepare (rate);
    const float amplitude = std::pow (10.0f, 0.05f * inputDb);
    float peak = 0.0f;
    for (int i = 0; i < 2 * (int) rate; ++i)
    {
        float left = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
        float right = left;
        engine.process (left, right, values.data());
        if (i >= 2 * (int) rate - (int) rate / 10)
            peak = std::max (peak, std::max (std::fabs (left), std::fabs (right)));
    }
    return 20.0f * std::log10 (std::max (peak, 1e-9f));
}
} // namespace

// The curve drawn is the curve the engine follows: for each product and a steady
// tone below, at and above its threshold, the settled output lies on it (within
// what the detectors' ripple on a tone leaves).
TEST (TransferCurve, FollowsTheEngines)
{
    struct Case
    {
        int productId;
        int parameter; // one setting moved from its default, -1 for none
        float value;
        float inputDb;
        float toleranceDb;
    };
    const Case cases[] = {
        { 2, -1, 0.0f, -40.0f, 0.3f }, { 2, -1, 0.0f, -24.0f, 0.5f }, { 2, -1, 0.0f, -6.0f, 0.5f },
        { 2, 3, 12.0f, -10.0f, 0.5f }, { 3, -1, 0.0f, -36.0f, 0.3f }, { 3, -1, 0.0f, -18.0f, 0.5f },
        { 3, -1, 0.0f, -3.0f, 0.8f },  { 3, 5, 0.0f, -6.0f, 0.8f },   { 7, -1, 0.0f, -30.0f, 0.3f },
        { 7, 6, 2.0f, -50.0f, 1.0f },  { 7, -1, 0.0f, -60.0f, 0.5f }, { 9, -1, 0.0f, -12.0f, 0.1f },
        { 9, -1, 0.0f, 3.0f, 0.1f },   { 9, 3, 12.0f, -6.0f, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.productId) + " at " + juce::String (c.inputDb) + " dBFS");
        auto values = defaultsOf (c.productId);
        if (c.parameter >= 0)
            values[(size_t) c.parameter] = c.value;
        ASSERT_TRUE (hasTransferCurve (c.productId));
        EXPECT_NEAR (transferOutputDb (c.productId, values.data(), c.inputDb), settledOutputDb (c.productId, values, c.inputDb),
                     c.toleranceDb);
    }
}

// The operating point sits on the curve when the reduction is the settled one, and
// drops below it by any further reduction; the limiter's never passes its ceiling.
TEST (TransferCurve, OperatingPointMeetsTheCurveWhenSettled)
{
    for (const int id : { 2, 3, 4, 5, 7, 9 })
    {
        SCOPED_TRACE (id);
        const auto values = defaultsOf (id);
        for (const float in : { -50.0f, -20.0f, -6.0f })
        {
            const float curve = transferOutputDb (id, values.data(), in);
            const float unreduced = operatingOutputDb (id, values.data(), in, 0.0f);
            const float settled = unreduced - curve;
            EXPECT_GE (settled, -1e-4f);
            EXPECT_NEAR (operatingOutputDb (id, values.data(), in, settled), curve, 1e-3f);
            EXPECT_NEAR (operatingOutputDb (id, values.data(), in, settled + 3.0f), curve - 3.0f, 1e-3f);
            // A reduction that is not a number shows none, never a point off the plot.
            EXPECT_FLOAT_EQ (operatingOutputDb (id, values.data(), in, std::nanf ("")), unreduced);
        }
    }
    const auto limiter = defaultsOf (9);
    EXPECT_FLOAT_EQ (operatingOutputDb (9, limiter.data(), 6.0f, 0.0f), limiter[0]);
    EXPECT_FLOAT_EQ (transferOutputDb (9, limiter.data(), 6.0f), limiter[0]);

    // Products without a static curve have none to show.
    for (const int id : { 6, 8, 10, 11, 48 })
        EXPECT_FALSE (hasTransferCurve (id)) << id;
}

// On the display the curve runs through its points and the live point marks the
// input level and the output the reduction leaves.
TEST (TransferCurve, PaintsTheCurveAndTheOperatingPoint)
{
    const auto values = defaultsOf (3); // threshold -18 dB, 4:1
    juce::Image image (juce::Image::ARGB, 132, 132, true);
    {
        juce::Graphics g (image);
        paintTransferCurve (g, { 0.0f, 0.0f, 132.0f, 132.0f }, 3, values.data(), -6.0f, 6.0f);
    }
    const auto at = [&] (float inDb, float outDb)
    {
        return image.getPixelAt (juce::roundToInt (1.0f + 130.0f * meterFraction (inDb)),
                                 juce::roundToInt (131.0f - 130.0f * meterFraction (outDb)));
    };
    const auto onCurve = [] (juce::Colour c) { return c.getRed() > 0x80 && c.getRed() > c.getBlue() + 0x40; };
    EXPECT_TRUE (onCurve (at (-40.0f, -40.0f)));                                   // the curve on the unity line
    EXPECT_TRUE (onCurve (at (3.0f, transferOutputDb (3, values.data(), 3.0f)))); // and above the knee
    EXPECT_GT (at (-6.0f, -12.0f).getBrightness(), 0.9f);                                  // the point: 6 dB down
    EXPECT_LT (at (-30.0f, 0.0f).getBrightness(), 0.3f);                                   // nothing far off the curve
}
