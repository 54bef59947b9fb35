#include "instrument_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using vesksuite::InstrumentEngine;
using namespace vesktest;

// Frames until the voice leaves `stage`, at most `limit`.
int framesInStage (InstrumentEngine& engine, const float* values, std::uint32_t stage, int limit)
{
    float l, r;
    int frames = 0;
    while (engine.voice (0).stage == stage && engine.voice (0).note >= 0 && frames < limit)
    {
        engine.process (l, r, values);
        ++frames;
    }
    return frames;
}

struct EnvelopeCase
{
    double rate;
    float attack, decay, sustain, release;
};

class EnvelopeStages : public ::testing::TestWithParam<EnvelopeCase>
{
};

// Attack is linear over its time; decay and release are exponential with 6 and 9
// time constants per stated time and end within 1e-5 of their target.
TEST_P (EnvelopeStages, TakeTheirTimes)
{
    const auto c = GetParam();
    auto values = instrumentDefaults (55);
    values[1] = c.attack;
    values[2] = c.decay;
    values[3] = c.sustain;
    values[4] = c.release;
    InstrumentEngine engine (55);
    engine.prepare (c.rate);
    engine.noteOn (60, 1.0f);

    float l, r;
    engine.process (l, r, values.data());
    EXPECT_EQ (engine.voice (0).stage, 1u);
    const int attack = 1 + framesInStage (engine, values.data(), 1, (int) ((2.0 * c.attack + 1.0) * c.rate));
    EXPECT_NEAR (attack, c.attack * c.rate, 2.0);
    EXPECT_EQ (engine.voice (0).level, 1.0f);

    // One time constant of the decay (a sixth of its time) into the decay stage.
    const int tau = (int) std::lround (c.decay / 6.0 * c.rate);
    for (int i = 0; i < tau; ++i)
        engine.process (l, r, values.data());
    EXPECT_NEAR (engine.voice (0).level - c.sustain, (1.0 - c.sustain) * std::exp (-1.0), 2e-3);

    framesInStage (engine, values.data(), 2, (int) ((2.0 * c.decay + 1.0) * c.rate));
    ASSERT_EQ (engine.voice (0).stage, 3u) << "the decay must reach the sustain level";
    EXPECT_EQ (engine.voice (0).level, c.sustain);

    engine.process (l, r, values.data());
    EXPECT_EQ (engine.voice (0).level, c.sustain);
    EXPECT_TRUE (engine.voice (0).gate);

    engine.noteOff (60);
    const int release = framesInStage (engine, values.data(), 4, (int) ((2.0 * c.release + 1.0) * c.rate));
    EXPECT_EQ (engine.voice (0).note, -1);
    const double expected = c.sustain > 1e-5f ? c.release / 9.0 * std::log (c.sustain / 1e-5) * c.rate : 1.0;
    EXPECT_NEAR (release, expected, 2.0);
}

INSTANTIATE_TEST_SUITE_P (InstrumentEngine, EnvelopeStages,
                          ::testing::Values (EnvelopeCase { 48000.0, 0.1f, 0.2f, 0.5f, 0.3f },
                                             EnvelopeCase { 44100.0, 0.001f, 0.01f, 0.7f, 0.005f },
                                             EnvelopeCase { 96000.0, 0.05f, 0.35f, 0.7f, 1.0f },
                                             // Sustain 0: the decay ends within 1e-5 of 0, the voice
                                             // idles at 0 until the key is released, then frees at once.
                                             EnvelopeCase { 48000.0, 0.01f, 0.1f, 0.0f, 0.3f },
                                             // The long decay whose float steps would stall short of
                                             // the sustain level.
                                             EnvelopeCase { 192000.0, 0.01f, 12.0f, 0.7f, 0.05f }));

TEST (InstrumentEngineLifecycle, SilentBeforePrepareAndWithoutNotes)
{
    for (int id = 55; id <= 62; ++id)
    {
        InstrumentEngine engine (id);
        engine.noteOn (60, 1.0f);
        float l = 0.3f, r = -0.3f;
        engine.process (l, r, nullptr);
        EXPECT_EQ (l, 0.0f) << id;
        EXPECT_EQ (r, 0.0f) << id;

        engine.prepare (48000.0);
        for (int i = 0; i < 100; ++i)
        {
            l = 1.0f, r = 1.0f;
            engine.process (l, r, nullptr);
            ASSERT_EQ (l, 0.0f) << id;
            ASSERT_EQ (r, 0.0f) << id;
        }
    }
}

TEST (InstrumentEngineLifecycle, PrepareFollowsTheSharedRateRule)
{
    InstrumentEngine engine (55);
    for (auto [given, used] : { std::pair { 44100.0, 44100.0 }, { 1000.0, 8000.0 }, { 2.0e6, 768000.0 },
                                { std::numeric_limits<double>::quiet_NaN(), 48000.0 },
                                { std::numeric_limits<double>::infinity(), 48000.0 } })
    {
        engine.prepare (given);
        EXPECT_EQ (engine.getSampleRate(), used) << given;
    }
}

TEST (InstrumentEngineLifecycle, PrepareFreesVoicesAndClearsTheBend)
{
    InstrumentEngine engine (56);
    engine.prepare (48000.0);
    engine.pitchBend (2.0f);
    engine.noteOn (60, 1.0f);
    engine.noteOn (64, 1.0f);
    engine.prepare (96000.0);
    EXPECT_EQ (engine.voice (0).note, -1);
    EXPECT_EQ (engine.getBendSemitones(), 0.0);
    // The held notes were forgotten: a new note starts a phrase, not a glide.
    engine.noteOn (67, 1.0f);
    engine.noteOff (67);
    EXPECT_EQ (engine.voice (0).stage, 4u);
}

TEST (InstrumentEngineLifecycle, NonFiniteOrOutOfRangeValuesActAsDefaultsOrLimits)
{
    auto bad = instrumentDefaults (55);
    for (auto& v : bad)
        v = std::numeric_limits<float>::quiet_NaN();
    InstrumentEngine a (55), b (55);
    a.prepare (48000.0);
    b.prepare (48000.0);
    a.noteOn (60, 1.0f);
    b.noteOn (60, 1.0f);
    const auto withNaN = renderFrames (a, 2000, bad.data());
    const auto withDefaults = renderFrames (b, 2000, nullptr);
    EXPECT_EQ (withNaN.left, withDefaults.left);
    EXPECT_EQ (withNaN.right, withDefaults.right);

    auto huge = instrumentDefaults (55);
    huge[1] = 1e9f;  // attack held at 5 s
    huge[0] = 1e9f;  // output held at +6 dB
    InstrumentEngine c (55);
    c.prepare (48000.0);
    c.noteOn (60, 1.0f);
    renderFrames (c, 4800, huge.data());
    EXPECT_NEAR (c.voice (0).level, 4800.0 / (5.0 * 48000.0), 1e-5);
}

} // namespace
