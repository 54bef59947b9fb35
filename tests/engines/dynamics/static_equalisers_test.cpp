#include "eq_test_support.h"
#include "busy_equaliser_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace vesktest::dynamics;
using vesksuite::DynamicsEngine;
using vesksuite::dynamicsblocks::BiquadSection;
using vesksuite::dynamicsblocks::designSection;
using vesksuite::dynamicsblocks::FilterType;
using vesksuite::dynamicsblocks::processSection;

// The static equalisers written out literally, band by band, as the product
// descriptions list them: the engine must agree with this within the literal
// tolerance.
struct ReferenceEqualiser
{
    int id;
    double rate;
    BiquadSection left[12], right[12];

    StereoSample run (const float* p, StereoSample dry)
    {
        int band = 0;
        float l = dry.left, r = dry.right;
        const auto stage = [&] (FilterType type, double f, double q, double gain)
        {
            literalDesign (left[band], type, f, q, gain, rate);
            literalDesign (right[band], type, f, q, gain, rate);
            l = processSection (left[band], l);
            r = processSection (right[band], r);
            ++band;
        };
        const auto db = [] (float x) { return std::pow (10.0f, 0.05f * x); };
        float output = 1.0f, mix = 1.0f;
        switch (id)
        {
            case 11:
                stage (FilterType::lowShelf, p[2], 0.7, p[0]);
                stage (FilterType::lowShelf, 1.8 * p[2], 0.55, -p[1]);
                stage (FilterType::peak, p[5], p[6], p[3]);
                stage (FilterType::highShelf, 1.3 * p[5], 0.65, -p[4]);
                output = db (p[7]);
                break;
            case 12:
                stage (FilterType::highPass, p[0], 0.707, 0.0);
                stage (FilterType::lowShelf, 110.0, 0.7, p[1]);
                stage (FilterType::peak, p[2], p[4], p[3]);
                stage (FilterType::highShelf, 9000.0, 0.7, p[5]);
                output = db (p[6]);
                mix = p[7] / 100.0f;
                break;
            case 13:
                stage (FilterType::highShelf, p[0], p[2], p[1]);
                output = db (p[3]);
                mix = p[4] / 100.0f;
                break;
            case 14:
                stage (FilterType::highPass, p[0], p[3], 0.0);
                stage (FilterType::lowShelf, p[1], 0.8, p[2]);
                output = db (p[4]);
                mix = p[5] / 100.0f;
                break;
            case 15:
            {
                const double centres[6] { 60, 180, 540, 1600, 4800, 12000 };
                for (int k = 0; k < 6; ++k)
                    stage (FilterType::peak, p[6] * centres[k], p[7], p[k]);
                break;
            }
            case 16:
            {
                const double centres[12] { 31, 63, 125, 250, 500, 1000, 2000, 3000, 4000, 6000, 8000, 16000 };
                for (int k = 0; k < 12; ++k)
                    stage (FilterType::peak, centres[k], 1.1 + 0.09 * std::fabs ((double) p[k]), p[k]);
                output = db (p[12]);
                break;
            }
            case 18:
            {
                literalDesign (left[0], FilterType::lowShelf, p[4], 0.7, p[0], rate);
                literalDesign (left[1], FilterType::highShelf, p[5], 0.7, p[1], rate);
                literalDesign (right[0], FilterType::lowShelf, p[4], 0.7, p[2], rate);
                literalDesign (right[1], FilterType::highShelf, p[5], 0.7, p[3], rate);
                const float mid = processSection (left[1], processSection (left[0], (l + r) * 0.70710677f));
                const float side = processSection (right[1], processSection (right[0], (l - r) * 0.70710677f));
                output = db (p[6]);
                l = (mid + side) * 0.70710677f;
                r = (mid - side) * 0.70710677f;
                mix = p[7] / 100.0f;
                break;
            }
            default: break;
        }
        l *= output;
        r *= output;
        return { dry.left + (l - dry.left) * mix, dry.right + (r - dry.right) * mix };
    }
};


class StaticEqualiser : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (DynamicsEngine, StaticEqualiser, ::testing::Values (11, 12, 13, 14, 15, 16, 18));

// The engine follows the literal chain, also while every parameter moves (so every
// band is redesigned on every sample).
TEST_P (StaticEqualiser, MatchesTheLiteralChain)
{
    const int id = GetParam();
    const auto from = defaultValues (id);
    const auto to = busyEqualiserSetting (id);
    for (const double rate : literalRates)
    {
        SCOPED_TRACE (rate);
        ReferenceEqualiser reference { id, rate, {}, {} };
        expectLiteralWhileGliding (id, reference, testNoise (6000, 7u + (unsigned) id, 0.8f), from, to,
                                   [] (const ReferenceEqualiser&) { return 0.0f; });
    }
}

// The measured response of the engine is the designed response of its band list
// (the list the spectrum view draws), output gain included.
TEST_P (StaticEqualiser, MeasuredResponseIsTheDesignedCurve)
{
    const int id = GetParam();
    const double rate = 48000.0;
    auto values = busyEqualiserSetting (id);
    const auto output = vesksuite::equaliserOutput (id);
    if (output.mixParameter >= 0)
        values[(std::size_t) output.mixParameter] = 100.0f; // the dry share is checked with the view
    vesksuite::BandDesign bands[vesksuite::maxEqualiserBands];
    const int count = vesksuite::equaliserBands (id, values.data(), bands);
    const double outputDb = output.outputParameter >= 0 ? (double) values[(std::size_t) output.outputParameter] : 0.0;

    for (double frequency : { 45.0, 140.0, 700.0, 2600.0, 9000.0, 17000.0 })
    {
        if (id == 18)
        {
            // Mid signal through the mid shelves, side signal through the side shelves.
            EXPECT_NEAR (measuredGainDb (id, rate, values, frequency, 1.0f),
                         designedGainDb (bands, 2, frequency, rate) + outputDb, 0.02) << frequency << " Hz mid";
            EXPECT_NEAR (measuredGainDb (id, rate, values, frequency, -1.0f),
                         designedGainDb (bands + 2, 2, frequency, rate) + outputDb, 0.02) << frequency << " Hz side";
        }
        else
        {
            EXPECT_NEAR (measuredGainDb (id, rate, values, frequency), designedGainDb (bands, count, frequency, rate) + outputDb,
                         0.02) << frequency << " Hz";
        }
    }
}

// Points of the curves known in closed form: a bell reaches its gain at its
// centre, a shelf half its gain at its turnover, a high-pass of Q q has gain q at
// its cut-off, and the output and shelf gains add.
TEST (StaticEqualiser, CurvesReachTheirKnownPoints)
{
    struct Case
    {
        int id;
        std::vector<std::pair<int, float>> changes;
        double frequency;
        float rightScale; // -1 feeds a pure side signal to id 18
        double expectedDb;
    };
    const std::vector<Case> cases {
        { 11, { { 3, 12.0f }, { 6, 2.0f } }, 8000.0, 1.0f, 12.0 },                 // high boost bell at its centre
        { 11, { { 0, 18.0f }, { 1, 18.0f }, { 2, 100.0f } }, 1.0, 1.0f, 0.0 },     // boost and cut cancel at DC
        { 11, { { 7, -6.0f } }, 1000.0, 1.0f, -6.0 },                              // output only
        { 12, { { 0, 200.0f } }, 200.0, 1.0f, 20.0 * std::log10 (0.707) },         // high-pass at its cut-off
        { 12, { { 2, 2000.0f }, { 3, -12.0f }, { 4, 5.0f } }, 2000.0, 1.0f, -12.0 }, // mid bell
        { 13, { { 0, 8000.0f }, { 1, 12.0f }, { 2, 1.0f } }, 8000.0, 1.0f, 6.0 },  // shelf half way
        { 14, { { 0, 100.0f }, { 2, 0.0f }, { 3, 3.0f } }, 100.0, 1.0f, 20.0 * std::log10 (3.0) }, // resonant peak
        { 15, { { 3, 12.0f }, { 6, 1.5f } }, 2400.0, 1.0f, 12.0 },                 // 1.6 kHz band moved by 1.5
        { 16, { { 5, 15.0f } }, 1000.0, 1.0f, 15.0 },
        { 16, { { 5, -15.0f } }, 1000.0, 1.0f, -15.0 },
        { 18, { { 0, -18.0f }, { 4, 200.0f } }, 200.0, 1.0f, -9.0 },               // mid low shelf, mono input
        { 18, { { 0, -18.0f }, { 4, 200.0f } }, 200.0, -1.0f, 0.0 },               // ... leaves the side alone
        { 18, { { 3, 12.0f }, { 5, 4000.0f } }, 4000.0, -1.0f, 6.0 },              // side high shelf
    };
    for (const auto& c : cases)
    {
        const auto values = valuesWithChanges (c.id, c.changes);
        const double frequency = c.frequency < 10.0 ? 10.0 : c.frequency; // "DC": well below the shelves
        const double tolerance = c.frequency < 10.0 ? 0.15 : 0.03;
        EXPECT_NEAR (measuredGainDb (c.id, 48000.0, values, frequency, c.rightScale), c.expectedDb, tolerance)
            << "id " << c.id << " at " << c.frequency << " Hz";
    }
}

// Everything at 0 dB (high-passes at their lowest) passes the signal unchanged,
// apart from the high-passes' effect near 20 Hz.
TEST_P (StaticEqualiser, FlatSettingsAreTransparent)
{
    const int id = GetParam();
    auto values = defaultValues (id);
    if (id == 14)
        values[2] = 0.0f; // the bass lift boosts 3 dB by default
    for (double frequency : { 100.0, 1000.0, 10000.0 })
        EXPECT_NEAR (measuredGainDb (id, 48000.0, values, frequency), 0.0, id == 12 || id == 14 ? 0.03 : 1e-5)
            << frequency << " Hz";

    if (id == 12 || id == 14)
        return;
    const auto input = testNoise (2000, 3u, 0.9f);
    const auto output = render (id, 48000.0, input, values);
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR (output[i].left, input[i].left, 2e-6f) << i;
        ASSERT_NEAR (output[i].right, input[i].right, 2e-6f) << i;
    }
}

// Band frequencies are held below 0.45 of the rate: the same setting designs
// lower at a lower rate; and the graphic equaliser's Q follows its gain.
TEST (StaticEqualiser, DesignsRespectTheRateLimitAndProportionalQ)
{
    struct Case
    {
        int id;
        std::vector<std::pair<int, float>> changes;
        double rate;
        int band;
        double frequency;
        double q;
    };
    const std::vector<Case> cases {
        { 12, {}, 44100.0, 3, 9000.0, 0.7 },
        { 12, {}, 16000.0, 3, 7200.0, 0.7 },
        { 15, { { 6, 1.5f } }, 44100.0, 5, 18000.0, 1.0 },
        { 15, { { 6, 1.5f } }, 32000.0, 5, 14400.0, 1.0 },
        { 16, {}, 32000.0, 11, 14400.0, 1.1 },
        { 16, { { 5, 15.0f } }, 48000.0, 5, 1000.0, 2.45 },
        { 16, { { 5, -15.0f } }, 48000.0, 5, 1000.0, 2.45 },
        { 17, { { 4, 2.0f } }, 44100.0, 3, 18000.0, 1.0 },
        { 17, { { 4, 2.0f } }, 32000.0, 3, 14400.0, 1.0 },
        { 17, { { 4, 2.0f } }, 32000.0, 15, 14400.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        DynamicsEngine engine (c.id);
        engine.prepare (c.rate);
        const auto values = valuesWithChanges (c.id, c.changes);
        float l = 0.1f, r = 0.1f;
        engine.process (l, r, values.data());
        for (const auto* section : { &engine.band (c.band).left, &engine.band (c.band).right })
        {
            EXPECT_NEAR (section->cachedFrequency, c.frequency, 1e-9) << "id " << c.id << " band " << c.band;
            EXPECT_NEAR (section->cachedQ, c.q, 1e-12) << "id " << c.id << " band " << c.band;
        }
    }
}

} // namespace
