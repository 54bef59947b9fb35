#include "eq_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace vesktest::dynamics;
using namespace vesksuite::dynamicsblocks;
using vesksuite::DynamicsEngine;

constexpr double twoPi = 2.0 * pi;

// The three-band compressor written out step by step.
struct ReferenceThreeBand
{
    double rate;
    float low[2] {}, mid[2] {}, envelope[3] {};
    float reductions[3] {};

    StereoSample run (const float* p, StereoSample dry)
    {
        const double c1 = std::exp (-twoPi * p[0] / rate);
        const double c2 = std::exp (-twoPi * p[1] / rate);
        float bands[2][3];
        const float x[2] { dry.left, dry.right };
        for (int ch = 0; ch < 2; ++ch)
        {
            low[ch] = low[ch] + (x[ch] - low[ch]) * (float) (1.0 - c1);
            const float rest = x[ch] - low[ch];
            mid[ch] = mid[ch] + (rest - mid[ch]) * (float) (1.0 - c2);
            bands[ch][0] = low[ch];
            bands[ch][1] = mid[ch];
            bands[ch][2] = rest - mid[ch];
        }
        const float attack[3] { 20.0f, 3.0f, 3.0f }, release[3] { 200.0f, 80.0f, 80.0f };
        float sum[2] {};
        for (int b = 0; b < 3; ++b)
        {
            const float target = std::max (std::fabs (bands[0][b]), std::fabs (bands[1][b]));
            envelope[b] = literalFollow (envelope[b], target, target > envelope[b] ? attack[b] : release[b], rate);
            const float over = 20.0f * std::log10 (std::max (envelope[b], 1e-12f)) - p[2 + b];
            reductions[b] = softKneeReduction (over, 1.0f - 1.0f / p[5], 6.0f);
            const float gain = std::pow (10.0f, -0.05f * reductions[b]);
            sum[0] += bands[0][b] * gain;
            sum[1] += bands[1][b] * gain;
        }
        const float makeup = std::pow (10.0f, 0.05f * p[6]);
        const float mix = p[7] / 100.0f;
        return { dry.left + (sum[0] * makeup - dry.left) * mix, dry.right + (sum[1] * makeup - dry.right) * mix };
    }

    float reported() const { return std::max ({ reductions[0], reductions[1], reductions[2], 0.0f }); }
};

// The dynamic equaliser written out step by step.
struct ReferenceDynamicEq
{
    double rate;
    BiquadSection detector[4][2], bell[4][2];
    float envelope[4] {};
    float gains[4] {};

    StereoSample run (const float* p, StereoSample dry)
    {
        const double centres[4] { 120.0, 600.0, 2800.0, 9000.0 };
        float l = dry.left, r = dry.right;
        for (int b = 0; b < 4; ++b)
        {
            const double f = p[4] * centres[b];
            literalDesign (detector[b][0], FilterType::bandPass, f, p[5], 0.0, rate);
            literalDesign (detector[b][1], FilterType::bandPass, f, p[5], 0.0, rate);
            const float target = std::max (std::fabs (processSection (detector[b][0], dry.left)),
                                           std::fabs (processSection (detector[b][1], dry.right)));
            envelope[b] = literalFollow (envelope[b], target, target > envelope[b] ? 5.0f : 100.0f, rate);
            const float level = 20.0f * std::log10 (std::max (envelope[b], 1e-12f));
            const float depth = std::min (1.0f, std::max (0.0f, (level - p[6]) / 18.0f));
            gains[b] = depth * p[b];
            literalDesign (bell[b][0], FilterType::peak, f, p[5], gains[b], rate);
            literalDesign (bell[b][1], FilterType::peak, f, p[5], gains[b], rate);
            l = processSection (bell[b][0], l);
            r = processSection (bell[b][1], r);
        }
        const float mix = p[7] / 100.0f;
        return { dry.left + (l - dry.left) * mix, dry.right + (r - dry.right) * mix };
    }

    float reported() const { return std::max ({ 0.0f, -gains[0], -gains[1], -gains[2], -gains[3] }); }
};

template <typename Reference>
void expectLiteral (int id, const std::vector<float>& from, const std::vector<float>& to)
{
    for (const double rate : literalRates)
    {
        SCOPED_TRACE (rate);
        Reference reference { rate };
        expectLiteralWhileGliding (id, reference, testNoise (12000, 11u + (unsigned) id, 0.7f), from, to,
                                   [] (const Reference& r) { return r.reported(); });
    }
}

TEST (ThreeBandCompressor, MatchesTheLiteralRoutine)
{
    expectLiteral<ReferenceThreeBand> (10, { 120, 2500, -30, -24, -36, 4, 6, 100 },
                     { 800, 9000, -12, -40, -20, 10, -3, 70 });
}

// With ratio 1, or levels well below every threshold, the bands add back up to the
// input: the output is the input times the make-up gain, crossovers wherever.
TEST (ThreeBandCompressor, WithoutReductionItIsTransparent)
{
    struct Case
    {
        std::vector<float> values;
        float inputScale;
        float gain;
    };
    const Case cases[] {
        { { 180, 3500, -48, -48, -48, 1, 6, 100 }, 1.0f, std::pow (10.0f, 0.3f) },      // ratio 1, loud
        { { 1000, 1200, -48, -48, -48, 1, 0, 100 }, 1.0f, 1.0f },                      // crossovers close together
        { { 60, 12000, 0, 0, 0, 12, -12, 100 }, 0.05f, std::pow (10.0f, -0.6f) },      // far below the thresholds
    };
    for (const auto& c : cases)
    {
        auto input = testNoise (8000, 5u, c.inputScale);
        const auto output = render (10, 48000.0, input, c.values);
        for (std::size_t i = 0; i < output.size(); ++i)
        {
            ASSERT_NEAR (output[i].left, input[i].left * c.gain, 2e-6f * c.gain) << i;
            ASSERT_NEAR (output[i].right, input[i].right * c.gain, 2e-6f * c.gain) << i;
        }
    }
}

// A signal in one band is compressed in that band only; with two loud bands the
// meter shows the larger reduction, not the sum.
TEST (ThreeBandCompressor, CompressesPerBandAndReportsTheLargest)
{
    const double rate = 48000.0;
    const std::vector<float> values { 180, 3500, -30, -30, -30, 4, 0, 100 };

    struct Case
    {
        double frequency;
        int band;
    };
    for (const auto c : { Case { 50.0, 0 }, Case { 900.0, 1 }, Case { 12000.0, 2 } })
    {
        const auto input = sine (24000, c.frequency, rate, 0.5f); // -6 dBFS, 24 dB over
        ReferenceThreeBand reference { rate };
        for (const auto& frame : input)
            reference.run (values.data(), frame);
        // The one-pole crossovers overlap gently, so the neighbours hear some of the
        // tone too, but the band it lies in reduces by far the most.
        EXPECT_GT (reference.reductions[c.band], 15.0f) << c.frequency << " Hz";
        for (int band = 0; band < 3; ++band)
            if (band != c.band)
                EXPECT_LT (reference.reductions[band], reference.reductions[c.band] - 6.0f)
                    << c.frequency << " Hz band " << band;
        const auto output = render (10, rate, input, values);
        const double gainDb = 20.0 * std::log10 (amplitudeAt (output, false, c.frequency, rate, 12000) / 0.5);
        EXPECT_LT (gainDb, -8.0) << c.frequency << " Hz";
    }

    // Two loud bands at once.
    auto input = sine (24000, 50.0, rate, 0.5f);
    const auto high = sine (24000, 12000.0, rate, 0.5f);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = { input[i].left + high[i].left, input[i].right + high[i].right };
    DynamicsEngine engine (10);
    engine.prepare (rate);
    ReferenceThreeBand reference { rate };
    for (auto frame : input)
    {
        reference.run (values.data(), frame);
        engine.process (frame.left, frame.right, values.data());
    }
    EXPECT_GT (reference.reductions[0], 10.0f);
    EXPECT_GT (reference.reductions[2], 10.0f);
    EXPECT_FLOAT_EQ (engine.gainReduction(), std::max (reference.reductions[0], reference.reductions[2]));
    // Each band publishes its own gain, the reduction with a minus sign.
    EXPECT_FLOAT_EQ (engine.bandValue (0), -reference.reductions[0]);
    EXPECT_FLOAT_EQ (engine.bandValue (1), -reference.reductions[1]);
    EXPECT_FLOAT_EQ (engine.bandValue (2), -reference.reductions[2]);
    EXPECT_EQ (engine.bandValue (3), 0.0f);
}

TEST (DynamicEqualiser, MatchesTheLiteralRoutine)
{
    expectLiteral<ReferenceDynamicEq> (17, { -12, 6, -18, 9, 0.7f, 0.6f, -40, 100 },
                     { 18, -9, 12, -18, 1.8f, 4.0f, -10, 60 });
}

// From every range's lower end to its upper end (the widest and the narrowest Q,
// the lowest and the highest bells, the deepest cuts and boosts) and back:
// sharing a design between channels and keeping the angles changes nothing there.
TEST (DynamicEqualiser, MatchesTheLiteralRoutineAtTheEndsOfItsRanges)
{
    const auto d = vesksuite::describeDynamicsProduct (17);
    expectLiteral<ReferenceDynamicEq> (17, rangeEndsOf (d, false), rangeEndsOf (d, true));
    expectLiteral<ReferenceDynamicEq> (17, rangeEndsOf (d, true), rangeEndsOf (d, false));
}

// Steady sine at bell 1's centre (600 Hz), its peak 9 dB over the threshold in
// that band; bells 0 and 2 hear it some 13 dB lower, below the threshold. The
// detector (5 ms attack against 100 ms release) settles about 0.7 dB under the
// sine's peak, so the bell acts a little less than the full 3 dB.
TEST (DynamicEqualiser, ActsOnlyAboveItsThreshold)
{
    const double rate = 48000.0;
    const float threshold = -24.0f;
    const float amplitude = std::pow (10.0f, (threshold + 9.0f) / 20.0f);
    const auto input = sine (24000, 600.0, rate, amplitude);

    struct Case
    {
        float range;
        float expectedBand; // dB on bell 1
        float expectedMeter;
    };
    for (const auto c : { Case { -6.0f, -3.0f, 3.0f }, Case { 6.0f, 3.0f, 0.0f }, Case { 0.0f, 0.0f, 0.0f } })
    {
        const std::vector<float> values { c.range, c.range, c.range, c.range, 1.0f, 1.0f, threshold, 100.0f };
        DynamicsEngine engine (17);
        engine.prepare (rate);
        auto output = input;
        for (auto& frame : output)
            engine.process (frame.left, frame.right, values.data());
        EXPECT_NEAR (engine.bandValue (1), c.expectedBand, 0.35f) << "range " << c.range;
        EXPECT_NEAR (engine.gainReduction(), c.expectedMeter, 0.35f) << "range " << c.range;
        EXPECT_EQ (engine.gainReduction() > 0.0f, c.range < 0.0f) << "range " << c.range;
        for (int bell : { 0, 2, 3 })
            EXPECT_EQ (engine.bandValue (bell), 0.0f) << "range " << c.range << " bell " << bell;
        const double gainDb = 20.0 * std::log10 (amplitudeAt (output, false, 600.0, rate, 12000) / amplitude);
        EXPECT_NEAR (gainDb, engine.bandValue (1), 0.02) << "range " << c.range;
    }

    // The same sine 20 dB lower stays below the threshold: the bells keep 0 dB and
    // the signal passes unchanged.
    const auto quiet = sine (24000, 600.0, rate, amplitude * 0.1f);
    const auto output = render (17, rate, quiet, { -18, -18, -18, -18, 1, 1, threshold, 100 });
    for (std::size_t i = 0; i < quiet.size(); ++i)
        ASSERT_NEAR (output[i].left, quiet[i].left, 1e-7f) << i;
}

} // namespace
