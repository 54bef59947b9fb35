/*
 * Renders test signals through products 30, 49 and 53 of the Colour engine and checks the output
 * against values worked out by hand or by a second engine. Settings start from the product's
 * defaults, with the listed entries replaced by index. Products 30 and 49 go through the render
 * overload that takes a product id. The tests of product 53 build their engines themselves,
 * because each must be prepared and given an impulse response before it renders. Where a filter
 * sits in the path, a test lets it settle, inverts it, or sends the reference through the same
 * filter.
 */
#include "engines/colour/colour_engine.h"

#include "colour_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{

using vesksuite::ColourEngine;
using namespace colourtest;

// A constant input settles the degrader's output filter on the quantised level.
TEST (GritMill, BitsQuantiseToTheirLevelsRoundingHalvesAway)
{
    // With 3 bits the step is 1/4: 0.3 is 1.2 steps and lands on 0.25, while -0.375 is -1.5 steps
    // and goes out to -0.5. The bit count itself is rounded too: 3.4 acts as 3, but 3.5 acts as 4,
    // so 0.35 is 2.8 steps of 1/8 and gives 0.375.
    struct Case { float bits; float input; float level; };
    for (const auto& c : { Case { 3.0f, 0.3f, 0.25f }, Case { 3.4f, 0.35f, 0.25f }, Case { 3.5f, 0.35f, 0.375f },
                           Case { 16.0f, 0.3f, 9830.0f / 32768.0f }, Case { 3.0f, -0.375f, -0.5f }, Case { 3.0f, 0.125f, 0.25f } })
    {
        const auto values = valuesWith (30, { { 0, c.bits }, { 1, 48000.0f }, { 2, 0.0f }, { 3, 18000.0f } });
        const auto out = render (30, 48000.0, StereoSignal (400, StereoSample { c.input, c.input }), values.data());
        EXPECT_FLOAT_EQ (out.back().left, c.level) << c.bits << " bits, input " << c.input;
    }
}

// The held value is recovered from the output by undoing the one-pole filter.
TEST (GritMill, HoldsEachValueForRateDividedIntoTheHostRate)
{
    const double rate = 48000.0;
    const auto values = valuesWith (30, { { 0, 16.0f }, { 1, 1000.0f }, { 2, 0.0f }, { 3, 10000.0f } });
    // A ramp makes each newly held value differ from the last: 48 frames raise it by 48/1024,
    // about 0.047, far above the 1e-4 used below to spot a change.
    StereoSignal ramp (960);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = { float (i) / 1024.0f, 0.0f };
    const auto out = render (30, rate, ramp, values.data());
    const auto a = std::exp (-2.0 * pi * 10000.0 / rate);
    const auto k = static_cast<float> (1.0 - a);
    std::vector<float> held;
    float previous = 0.0f;
    for (const auto& frame : out)
    {
        // The filter computes y = a * previous + k * x with k = 1 - a, so x = (y - previous) / k +
        // previous. Here k is about 0.73.
        held.push_back ((frame.left - previous) / k + previous);
        previous = frame.left;
    }
    // The held value changes once every 48 frames and stays put in between.
    std::vector<std::size_t> changes;
    for (std::size_t i = 1; i < held.size(); ++i)
        if (std::fabs (held[i] - held[i - 1]) > 1e-4f)
            changes.push_back (i);
    // 960 frames hold 20 periods of 48, hence about 19 changes; without this check the divisions
    // and loops below could run on too few.
    ASSERT_GE (changes.size(), 18u);
    for (std::size_t i = 1; i < changes.size(); ++i)
    {
        EXPECT_GE (changes[i] - changes[i - 1], 47u);
        EXPECT_LE (changes[i] - changes[i - 1], 49u);
    }
    // Single gaps may be a frame off, but the mean may not, so a hold period that drifts fails
    // here.
    EXPECT_NEAR (double (changes.back() - changes.front()) / double (changes.size() - 1), 48.0, 0.1);
}

TEST (VoiceForward, NeutralSettingsPassTheInputUnchanged)
{
    const auto values = valuesWith (49, { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f } });
    const auto input = testNoise (2000, 4, 0.9f);
    EXPECT_TRUE (bitIdentical (render (49, 48000.0, input, values.data()), input));
}

TEST (VoiceForward, ClarityAndWeightActOnTheirBands)
{
    const double rate = 48000.0;
    // Returns the gain at one frequency. The first 12000 frames let the filters settle, and the
    // 12000 after them span whole cycles of every frequency tested, for example 10 cycles at 40
    // Hz.
    const auto levelAt = [&] (const std::vector<float>& values, double frequency) {
        const auto out = render (49, rate, sine (24000, frequency, rate, 0.001f), values.data());
        return amplitudeAt (out, true, 12000, 12000, frequency, rate) / 0.001;
    };
    const auto neutral = valuesWith (49, { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f } });
    const auto clear = valuesWith (49, { { 0, 0.0f }, { 1, 12.0f }, { 2, 0.0f } });
    const auto heavy = valuesWith (49, { { 0, 0.0f }, { 1, 0.0f }, { 2, 9.0f }, { 3, 400.0f } });
    const auto db = [] (double r) { return 20.0 * std::log10 (r); };
    EXPECT_NEAR (db (levelAt (neutral, 1000.0)), 0.0, 0.01);
    EXPECT_NEAR (db (levelAt (clear, 15000.0)), 10.5, 1.5); // a one-pole split at 3500 Hz
    EXPECT_GT (db (levelAt (clear, 15000.0)), db (levelAt (clear, 5000.0)));
    EXPECT_NEAR (db (levelAt (clear, 100.0)), 0.0, 0.2);
    EXPECT_NEAR (db (levelAt (heavy, 40.0)), 9.0, 0.5);
    EXPECT_NEAR (db (levelAt (heavy, 12000.0)), 0.0, 0.6);
}

// For a constant 0.5 the level is -6.02 dB, which is 17.98 dB above -24. Six tenths of that is
// 10.79 dB, and the 3 dB of gain leaves -7.79 dB. One second of input gives the level time to
// settle before the last frame is read.
TEST (VoiceForward, FrontPullsALoudConstantInputDownBySixTenthsOfItsOvershoot)
{
    const auto values = valuesWith (49, { { 0, 1.0f }, { 1, 0.0f }, { 2, 0.0f } });
    const auto out = render (49, 48000.0, StereoSignal (48000, StereoSample { 0.5f, 0.5f }), values.data());
    const auto level = 20.0 * std::log10 (0.5);
    const auto expectedDb = 3.0 - 0.6 * (level + 24.0);
    EXPECT_NEAR (20.0 * std::log10 (out.back().left / 0.5), expectedDb, 0.01); // about -7.8 dB
}

TEST (SpeakerParlor, AUnitResponseGivesTheInputThroughAGentleBandLimit)
{
    const double rate = 48000.0;
    ColourEngine engine (53);
    engine.prepare (rate);
    // A single tap of 1 makes the convolution return its input, so only the band limit can alter
    // the tone.
    engine.setImpulseResponse ({ 1.0f });
    const auto values = valuesWith (53, { { 0, 20.0f }, { 1, 18000.0f }, { 2, 0.0f } });
    const auto out = render (engine, sine (24000, 1000.0, rate, 0.5f), values.data());
    EXPECT_NEAR (amplitudeAt (out, false, 12000, 12000, 1000.0, rate), 0.5, 0.02);
}

TEST (SpeakerParlor, RoomAddsEarlyAndLateTapsOfTheFilteredSignal)
{
    const double rate = 48000.0;
    const auto values = valuesWith (53, { { 2, 1.0f } });
    const auto dry = valuesWith (53, { { 2, 0.0f } });
    // Two engines keep their filter and delay states apart. They differ only in entry 2, so the
    // dry output is exactly the signal that the room's taps should repeat.
    ColourEngine wetEngine (53), dryEngine (53);
    for (auto* e : { &wetEngine, &dryEngine })
    {
        e->prepare (rate);
        e->setImpulseResponse ({ 1.0f });
    }
    const auto input = impulse (4000, 1.0f, 1.0f);
    const auto withRoom = render (wetEngine, input, values.data());
    const auto filtered = render (dryEngine, input, dry.data());
    // The room adds 0.4 of the filtered signal 23 ms (left) or 31 ms (right) later
    // and 0.2 of it 47 ms later.
    const auto early = [] (bool right) { return right ? std::size_t (1488) : std::size_t (1104); };
    for (bool right : { false, true })
    {
        for (std::size_t i = 0; i < withRoom.size(); ++i)
        {
            const auto& s = filtered;
            const auto get = [&] (std::size_t k) { return right ? s[k].right : s[k].left; };
            auto expected = get (i);
            // The guard also keeps the unsigned index from wrapping below zero before the tap's
            // delay has passed. At 48 kHz, 23 ms is 1104 frames, 31 ms is 1488 and 47 ms is 2256.
            if (i >= early (right))
                expected += 0.4f * get (i - early (right));
            if (i >= 2256)
                expected += 0.2f * get (i - 2256);
            ASSERT_NEAR (right ? withRoom[i].right : withRoom[i].left, expected, 1e-6f) << (right ? "right " : "left ") << i;
        }
    }
}

TEST (SpeakerParlor, TheConvolutionEqualsTheDirectSumForAShortResponse)
{
    const std::vector<float> response { 0.5f, -0.25f, 0.125f, 0.75f, 0.0f, -0.5f };
    ColourEngine engine (53);
    engine.prepare (48000.0);
    engine.setImpulseResponse (response);
    // "lowcut" at 5 Hz would sit below its range; at 20 Hz and "highcut" 18 kHz the
    // convolved signal is seen through the band limit, so compare the convolved
    // part alone against a second engine fed the direct sum with a unit response.
    const auto input = testNoise (600, 21, 0.5f);
    StereoSignal direct (input.size());
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        double l = 0.0, r = 0.0;
        // Stopping at j <= n treats input before the start as silence, so frame 1 is 0.5 * x[1] -
        // 0.25 * x[0].
        for (std::size_t j = 0; j < response.size() && j <= n; ++j)
        {
            l += input[n - j].left * response[j];
            r += input[n - j].right * response[j];
        }
        direct[n] = { float (l), float (r) };
    }
    ColourEngine unit (53);
    unit.prepare (48000.0);
    unit.setImpulseResponse ({ 1.0f });
    // Fully wet at 0 dB the output is the wet signal to within the mix's rounding.
    const auto values = valuesWith (53, { { 2, 0.3f } });
    const auto convolved = render (engine, input, values.data());
    // Both engines use the same settings, so band limit and mix act alike on both signals and any
    // difference beyond rounding comes from the convolution.
    const auto reference = render (unit, direct, values.data());
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR (convolved[i].left, reference[i].left, 1e-7f) << i;
        ASSERT_NEAR (convolved[i].right, reference[i].right, 1e-7f) << i;
    }
}

} // namespace
