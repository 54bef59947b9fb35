#include "eq_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace vesktest::dynamics;
using namespace vesksuite::dynamicsblocks;
using vesksuite::DynamicsEngine;

// The ladder written out step by step: two steps per sample, on the midpoint and
// on the sample, each smoothed into m.
struct ReferenceLadder
{
    double rate;
    float envelope = 0.0f;
    double s[2][4] {};
    float previous[2] {};
    double m[2] {};

    StereoSample run (const float* p, StereoSample dry)
    {
        const float peak = std::max (std::fabs (dry.left), std::fabs (dry.right));
        envelope = literalFollow (envelope, peak, peak > envelope ? p[4] : 3.0f * p[4], rate);
        const float mod = p[3] * std::min (envelope, 1.0f);
        const float fc = p[0] * std::pow (2.0f, mod);
        const double cutoff = std::min (std::max ((double) fc, 20.0), 0.4 * rate);
        const double g = std::tan (pi * cutoff / (2.0 * rate));
        const double G = g / (1.0 + g);
        const double k = 3.95 * p[1];
        const double D = 1.0 + k * G * G * G * G;
        const double drive = std::pow (10.0, 0.05 * p[2]);
        const double compensation = 1.0 + 0.5 * p[1];

        float out[2];
        const float x[2] { dry.left, dry.right };
        for (int ch = 0; ch < 2; ++ch)
        {
            const double inputs[2] { (double) ((previous[ch] + x[ch]) / 2.0f) * drive, (double) x[ch] * drive };
            for (double xin : inputs)
            {
                double* st = s[ch];
                const double F = (G * G * G * st[0] + G * G * st[1] + G * st[2] + st[3]) / (1.0 + g);
                double in = std::tanh ((xin - k * F) / D);
                double y = 0.0;
                for (int j = 0; j < 4; ++j)
                {
                    const double v = G * (std::tanh (in) - std::tanh (st[j]));
                    y = st[j] + v;
                    st[j] = y + v;
                    if (std::fabs (st[j]) < 1e-25)
                        st[j] = 0.0;
                    in = y;
                }
                m[ch] = m[ch] + 0.65 * (y - m[ch]);
            }
            if (std::fabs (m[ch]) < 1e-25)
                m[ch] = 0.0;
            previous[ch] = x[ch];
            out[ch] = (float) (m[ch] * compensation);
        }
        const float output = std::pow (10.0f, 0.05f * p[5]);
        const float mix = p[6] / 100.0f;
        return { dry.left + (out[0] * output - dry.left) * mix, dry.right + (out[1] * output - dry.right) * mix };
    }
};

// The formant filter written out step by step.
struct ReferenceFormant
{
    double rate;
    double phase = 0.0;
    BiquadSection sections[3][2];

    StereoSample run (const float* p, StereoSample dry)
    {
        const float table[5][3] { { 800, 1150, 2900 }, { 400, 1700, 2600 }, { 300, 2200, 3000 },
                                  { 500, 800, 2600 },  { 350, 650, 2400 } };
        const float weights[3] { 1.0f, 0.7f, 0.4f };
        const float pos = p[0] + p[1] + (float) std::sin (phase) * p[3];
        int a, b;
        float fraction;
        if (pos < 0.0f)
            a = b = 0, fraction = 0.0f;
        else if (pos > 4.0f)
            a = b = 4, fraction = 0.0f;
        else
        {
            a = (int) std::floor (pos);
            b = std::min (a + 1, 4);
            fraction = pos - (float) a;
        }
        float sum[2] {};
        for (int k = 0; k < 3; ++k)
        {
            const float f = std::exp (fraction * std::log (table[b][k]) + (1.0f - fraction) * std::log (table[a][k]))
                            * std::pow (2.0f, p[5] / 12.0f);
            literalDesign (sections[k][0], FilterType::bandPass, f, p[4], 0.0, rate);
            literalDesign (sections[k][1], FilterType::bandPass, f, p[4], 0.0, rate);
            sum[0] += processSection (sections[k][0], dry.left) * weights[k];
            sum[1] += processSection (sections[k][1], dry.right) * weights[k];
        }
        phase += 2.0 * pi * p[2] / rate;
        if (phase >= 2.0 * pi)
            phase -= 2.0 * pi;
        const float output = std::pow (10.0f, 0.05f * p[6]);
        const float mix = p[7] / 100.0f;
        return { dry.left + (sum[0] * output - dry.left) * mix, dry.right + (sum[1] * output - dry.right) * mix };
    }
};

template <typename Reference>
void expectLiteral (int id, const std::vector<float>& from, const std::vector<float>& to, float level)
{
    for (const double rate : literalRates)
    {
        SCOPED_TRACE (rate);
        Reference reference { rate };
        expectLiteralWhileGliding (id, reference, testNoise (9000, 23u + (unsigned) id, level), from, to,
                                   [] (const Reference&) { return 0.0f; });
    }
}

TEST (LadderFilter, MatchesTheLiteralRoutine)
{
    expectLiteral<ReferenceLadder> (19, { 200, 0.0f, 0, 3, 5, 0, 100 }, { 12000, 1.0f, 24, -2, 200, -6, 60 },
                     1.0f);
}

// Small-signal response without resonance: flat well below the cut-off, about
// -12 dB (four stages of -3 dB) at it, steep above it. The cut-off is limited to
// 0.4 of the rate, so asking for more changes nothing.
TEST (LadderFilter, CutoffShapesTheResponseAndIsLimited)
{
    const double rate = 48000.0;
    const std::vector<float> values { 1000, 0, 0, 0, 50, 0, 100 };
    EXPECT_NEAR (measuredGainDb (19, rate, values, 100.0), 0.0, 0.3);
    EXPECT_NEAR (measuredGainDb (19, rate, values, 1000.0), -12.0, 1.0);
    EXPECT_LT (measuredGainDb (19, rate, values, 8000.0), -55.0);

    const auto input = testNoise (4000, 3u, 0.5f);
    const auto limited = render (19, 44100.0, input, { 17640, 0.5f, 6, 0, 50, 0, 100 });
    const auto asked = render (19, 44100.0, input, { 20000, 0.5f, 6, 0, 50, 0, 100 });
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (limited[i].left, asked[i].left) << i;
}

// Resonance raises a peak at the cut-off, yet even at its maximum the loop stays
// below self-oscillation: after full-scale noise the ringing dies away, below
// -120 dB within a second where the cut-off is high, and second by second at
// 20 Hz, where the resonance is so narrow that it rings for many seconds.
TEST (LadderFilter, ResonancePeaksButNeverSelfOscillates)
{
    const double rate = 48000.0;
    const double flat = measuredGainDb (19, rate, { 1000, 0, 0, 0, 50, 0, 100 }, 1000.0);
    const double resonant = measuredGainDb (19, rate, { 1000, 1, 0, 0, 50, 0, 100 }, 1000.0);
    EXPECT_GT (resonant - flat, 12.0);

    for (const double cutoff : { 20.0, 1000.0, 20000.0 })
    {
        auto input = testNoise (24000, 9u, 1.0f);
        const std::size_t seconds = 4;
        input.resize (24000 + seconds * 48000, { 0.0f, 0.0f });
        const auto output = render (19, rate, input, { (float) cutoff, 1, 30, 4, 1, 12, 100 });
        ASSERT_TRUE (allFinite (output)) << cutoff;

        float previous = 1e30f;
        for (std::size_t second = 0; second < seconds; ++second)
        {
            float peak = 0.0f;
            for (std::size_t i = 24000 + second * 48000; i < 24000 + (second + 1) * 48000; ++i)
                peak = std::max (peak, std::fabs (output[i].left));
            if (cutoff > 20.0 && second > 0)
                EXPECT_LT (peak, 1e-6f) << cutoff << " Hz, second " << second;
            EXPECT_LT (peak, 0.8f * previous + 1e-30f) << cutoff << " Hz, second " << second;
            previous = peak;
        }
    }
}

TEST (FormantFilter, MatchesTheLiteralRoutine)
{
    expectLiteral<ReferenceFormant> (20, { 0, -1, 3, 2, 2, -12, 6, 100 }, { 4, 1, 8, 0.5f, 15, 12, -6, 50 },
                     0.8f);
}

// From every range's lower end to its upper end (the narrowest resonance, the
// fastest and deepest sweep, the widest shift) and back.
TEST (FormantFilter, MatchesTheLiteralRoutineAtTheEndsOfItsRanges)
{
    const auto d = vesksuite::describeDynamicsProduct (20);
    expectLiteral<ReferenceFormant> (20, rangeEndsOf (d, false), rangeEndsOf (d, true), 0.8f);
    expectLiteral<ReferenceFormant> (20, rangeEndsOf (d, true), rangeEndsOf (d, false), 0.8f);
}

// The formants sit where the vowel table puts them: interpolated geometrically,
// scaled by the shift, and clipped to the first or last vowel past the row's ends.
TEST (FormantFilter, VowelsPlaceTheFormants)
{
    struct Case
    {
        float vowel, morph, shift, rate;
        double f1, f2, f3;
    };
    const Case cases[] {
        { 2, 0, 0, 0.4f, 300, 2200, 3000 },
        { 1.5f, 0, 0, 0.4f, std::sqrt (400.0 * 300.0), std::sqrt (1700.0 * 2200.0), std::sqrt (2600.0 * 3000.0) },
        { 4, 1, 0, 0.4f, 350, 650, 2400 },
        { 0, -1, 0, 0.4f, 800, 1150, 2900 },
        { 2, 0, 12, 0.4f, 600, 4400, 6000 },
        { 2, 0, 0, 0.0f, 300, 2200, 3000 }, // rate 0 with depth: the LFO stays at phase 0
    };
    for (const auto& c : cases)
    {
        const float depth = c.rate == 0.0f ? 2.0f : 0.0f;
        const std::vector<float> values { c.vowel, c.morph, c.rate, depth, 5, c.shift, 0, 100 };
        DynamicsEngine engine (20);
        engine.prepare (48000.0);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 1000; ++i)
            engine.process (l, r, values.data());
        const double expected[3] { c.f1, c.f2, c.f3 };
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (engine.band (k).left.cachedFrequency / expected[k], 1.0, 1e-6)
                << "vowel " << c.vowel << " morph " << c.morph << " formant " << k;
    }
}

// The response of a still vowel peaks at its formants.
TEST (FormantFilter, ResponsePeaksAtTheVowelsFormants)
{
    const std::vector<float> values { 2, 0, 0, 0, 8, 0, 0, 100 }; // 300, 2200, 3000 Hz
    const double rate = 48000.0;
    const double f1 = measuredGainDb (20, rate, values, 300.0);
    const double f2 = measuredGainDb (20, rate, values, 2200.0);
    EXPECT_NEAR (f1, 0.0, 0.5); // unit band-pass at its centre, weight 1
    EXPECT_GT (f1 - measuredGainDb (20, rate, values, 900.0), 12.0);
    EXPECT_GT (f2 - measuredGainDb (20, rate, values, 1200.0), 6.0);
    EXPECT_GT (f2 - measuredGainDb (20, rate, values, 6000.0), 6.0);
}

} // namespace
