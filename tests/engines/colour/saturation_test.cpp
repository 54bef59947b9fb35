#include "engines/colour/colour_engine.h"
#include "engines/colour/saturation_curves.h"

#include "colour_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vesksuite::ColourEngine;
using namespace colourtest;

float curveOf (int id, float b, std::vector<float> p)
{
    const auto g = std::pow (10.0f, (id == 26 ? p[2] : p[0]) * 0.05f);
    return vesksuite::saturationCurve (id, b, vesksuite::curveShape (id, g, p.data()), p.data());
}

TEST (SaturationCurves, StaticTransferAtAFewLevels)
{
    // The folder with fold 1, symmetry 1 and offset 0 passes [-1, 1] and folds
    // larger inputs back.
    const std::vector<float> plainFold { 1.0f, 1.0f, 0.0f, 0.0f, 1.0f };
    for (float b : { -1.0f, -0.5f, 0.0f, 0.25f, 0.75f, 1.0f })
        EXPECT_NEAR (curveOf (29, b, plainFold), b, 1e-6f) << b;
    EXPECT_NEAR (curveOf (29, 1.5f, plainFold), 0.5f, 1e-6f);
    EXPECT_NEAR (curveOf (29, -1.5f, plainFold), -0.5f, 1e-6f);

    // The diode clipper: odd at symmetry 1; at 0.1 the negative half stops at -0.1.
    const std::vector<float> symmetric { 0.0f, 1.0f, 10000.0f, 0.0f, 1.0f };
    for (float b : { 0.1f, 0.5f, 2.0f })
        EXPECT_FLOAT_EQ (curveOf (27, -b, symmetric), -curveOf (27, b, symmetric)) << b;
    const std::vector<float> lopsided { 0.0f, 0.1f, 10000.0f, 0.0f, 1.0f };
    EXPECT_NEAR (curveOf (27, -50.0f, lopsided), -0.1f, 1e-6f);
    EXPECT_NEAR (curveOf (27, 50.0f, lopsided), 1.0f, 1e-6f);
    EXPECT_NEAR (curveOf (27, 0.01f, lopsided), 1.0f - std::exp (-0.01f), 1e-7f);

    // Curves that pass through 0 whatever their bias.
    for (float bias : { -0.5f, 0.0f, 0.5f })
        EXPECT_EQ (curveOf (28, 0.0f, { 12.0f, bias, 4000.0f, 0.0f, 1.0f }), 0.0f) << bias;
    for (float bias : { -0.6f, 0.12f, 0.6f })
        EXPECT_EQ (curveOf (24, 0.0f, { 6.0f, bias, 0.0f, 0.0f, 1.0f }), 0.0f) << bias;
    EXPECT_NEAR (curveOf (52, 0.0f, { 16.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 1.0f }), 0.0f, 1e-8f);

    // Small signals keep unit gain through the drive-normalised curves' slope g / sqrt(g).
    EXPECT_NEAR (curveOf (25, 0.001f, { 12.0f, 3.0f, 12000.0f, 0.0f, 1.0f }), 0.001f * std::sqrt (std::pow (10.0f, 0.6f)), 1e-6f);
    // Large ones stop at 1 / sqrt(g).
    EXPECT_NEAR (curveOf (54, 100.0f, { 12.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }), 1.0f / std::sqrt (std::pow (10.0f, 0.6f)), 1e-6f);
    EXPECT_NEAR (curveOf (26, 1.0e6f, { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }), 1.5707963f, 1e-5f);
}

// The eight-point form of the curves (the tanh four points at a time) against the
// one-point form, bit for bit, for every product at its defaults and the ends of
// its ranges, over inputs from silence to far past full scale.
TEST (SaturationCurves, EightPointsAtOnceGiveTheOnePointBits)
{
    for (int id : { 21, 22, 23, 24, 25, 26, 27, 28, 29, 52, 54 })
    {
        const auto descriptor = vesksuite::describeColourProduct (id);
        std::vector<float> low, high;
        for (int i = 0; i < descriptor.parameterCount; ++i)
        {
            low.push_back (descriptor.parameters[i].minimum);
            high.push_back (descriptor.parameters[i].maximum);
        }
        for (const auto& p : { defaultValues (id), low, high })
        {
            const auto g = std::pow (10.0f, (id == 26 ? p[2] : p[0]) * 0.05f);
            const auto shape = vesksuite::curveShape (id, g, p.data());
            for (int start = -2000; start < 2000; start += 8)
            {
                float points[8];
                for (int i = 0; i < 8; ++i)
                    points[i] = float (start + i) * 0.0021f;
                points[3] = 0.0f;
                float curves[8];
                std::copy (std::begin (points), std::end (points), curves);
                vesksuite::saturationCurves (id, curves, shape, p.data());
                for (int i = 0; i < 8; ++i)
                    ASSERT_EQ (curves[i], vesksuite::saturationCurve (id, points[i], shape, p.data())) << "id " << id << " at " << points[i];
            }
        }
    }
}

double gainAt (int id, double rate, const std::vector<float>& values, double frequency, float amplitude = 0.01f)
{
    const auto frames = static_cast<std::size_t> (rate / 4); // a quarter second; measure the last half
    const auto out = render (id, rate, sine (frames, frequency, rate, amplitude), values.data());
    const auto window = static_cast<std::size_t> (rate / 8);
    return amplitudeAt (out, false, frames - window, window, frequency, rate) / amplitude;
}

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

// The bass preamp's three bands, nearly linear at a low level and zero drive.
TEST (ToneStack, EachControlActsOnItsBand)
{
    const auto flat = valuesWith (54, { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f } });
    // One-pole splits overlap, so each control reaches a little into the next band.
    struct Case { int control; double frequency; double lowestDb; double highestDb; };
    for (const auto& c : { Case { 1, 40.0, 9.0, 12.5 }, Case { 1, 8000.0, -0.5, 0.5 },
                           Case { 3, 12000.0, 10.0, 12.5 }, Case { 3, 40.0, -0.5, 0.5 },
                           Case { 2, 800.0, 8.0, 12.5 }, Case { 2, 40.0, 0.0, 5.0 }, Case { 2, 12000.0, 0.0, 4.0 } })
    {
        auto boosted = flat;
        boosted[static_cast<std::size_t> (c.control)] = 12.0f;
        const auto change = decibels (gainAt (54, 48000.0, boosted, c.frequency) / gainAt (54, 48000.0, flat, c.frequency));
        EXPECT_GE (change, c.lowestDb) << "control " << c.control << " at " << c.frequency;
        EXPECT_LE (change, c.highestDb) << "control " << c.control << " at " << c.frequency;
    }
}

// Tape: the delay of the wet path is 4 ms, and wow swings it by up to "wow" ms.
// Found from the best lag of the cross-correlation of a quiet noise and the output.
int bestLag (const StereoSignal& in, const StereoSignal& out, std::size_t centre, int maxLag)
{
    int best = 0;
    double bestValue = -1.0;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (std::size_t i = centre - 256; i < centre + 256; ++i)
            sum += double (out[i].left) * in[i - static_cast<std::size_t> (lag)].left;
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}

TEST (TapeStage, DelayIsFourMillisecondsAndWowSwingsIt)
{
    const double rate = 48000.0;
    const auto input = testNoise (48000, 9, 0.01f);
    // Drive 0 dB, bias 0, HF trim +6 dB for an open band; wow 0 and 1.
    const auto still = render (21, rate, input, valuesWith (21, { { 0, 0.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 6.0f } }).data());
    const auto swung = render (21, rate, input, valuesWith (21, { { 0, 0.0f }, { 2, 0.0f }, { 3, 1.0f }, { 4, 6.0f } }).data());
    // m peaks near 0.3125 s (0.8 Hz wow at its crest) and dips near 0.9375 s.
    EXPECT_EQ (bestLag (input, still, 15000, 400), 192);
    const auto late = bestLag (input, swung, 15000, 400);
    const auto early = bestLag (input, swung, 45000, 400);
    EXPECT_GE (late, 192 + 40);  // about +1 ms
    EXPECT_LE (late, 192 + 56);
    EXPECT_LE (early, 192 - 40); // about -1 ms
    EXPECT_GE (early, 192 - 56);
}

// Drive turns a sine's energy into harmonics; at 0 dB drive a quiet signal comes
// through nearly unchanged in level.
TEST (SaturationFamily, LowDriveIsNearlyTransparentAndHighDriveAddsHarmonics)
{
    struct Case { int id; int drive; };
    for (const auto& c : { Case { 21, 0 }, Case { 22, 0 }, Case { 23, 0 }, Case { 24, 0 }, Case { 25, 0 },
                           Case { 26, 2 }, Case { 27, 0 }, Case { 28, 0 }, Case { 52, 0 }, Case { 54, 0 } })
    {
        const auto descriptor = vesksuite::describeColourProduct (c.id);
        auto low = defaultValues (c.id);
        low[static_cast<std::size_t> (c.drive)] = descriptor.parameters[c.drive].minimum;
        auto high = defaultValues (c.id);
        high[static_cast<std::size_t> (c.drive)] = descriptor.parameters[c.drive].maximum;
        const double rate = 48000.0;
        const auto frames = std::size_t (9600);
        const auto tone = sine (frames, 500.0, rate, 0.5f);
        const auto quiet = render (c.id, rate, tone, low.data());
        const auto loud = render (c.id, rate, tone, high.data());
        const auto window = std::size_t (4800);
        const auto third = [&] (const StereoSignal& s) { return amplitudeAt (s, false, frames - window, window, 1500.0, rate) / amplitudeAt (s, false, frames - window, window, 500.0, rate); };
        EXPECT_LT (third (quiet), third (loud)) << c.id;
        EXPECT_GT (third (loud), 0.02) << c.id;
    }
}

} // namespace
