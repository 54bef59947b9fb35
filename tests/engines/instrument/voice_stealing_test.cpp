#include "instrument_test_support.h"

#include <gtest/gtest.h>

namespace
{

using vesksuite::InstrumentEngine;
using namespace vesktest;

float largestStep (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float step = 0.0f;
    for (std::size_t i = std::max<std::size_t> (from, 1); i < to; ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}

// Id 57 as plain sines, so that the steady sound changes slowly from sample to
// sample and a cut voice would show as a step.
std::vector<float> sineValues()
{
    auto values = instrumentDefaults (57);
    for (const char* id : { "index2", "index3", "index4", "feedback" })
        values[(size_t) parameterIndex (57, id)] = 0.0f;
    values[(size_t) parameterIndex (57, "sustain")] = 1.0f;
    return values;
}

struct StealCase
{
    const char* name;
    int newNote; // 33 steals voice 0 (note 36) when sixteen are held; 36 restarts it
};

class StolenVoice : public ::testing::TestWithParam<StealCase>
{
};

// A voice taken for a new note while it sounds fades out over about 10 ms instead
// of stopping dead: no step larger than the steady sound's own.
TEST_P (StolenVoice, FadesWithoutAClick)
{
    const auto values = sineValues();
    InstrumentEngine engine (57);
    engine.prepare (48000.0);
    for (int k = 0; k < 16; ++k)
        engine.noteOn (36 + k, 1.0f);

    // Voice 0 (65.4 Hz) at the crest of its sine when the new note comes.
    const auto at = (std::size_t) std::lround (60.25 * 48000.0 / (440.0 * std::pow (2.0, (36 - 69) / 12.0)));
    auto out = renderFrames (engine, at, values.data()).left;
    engine.noteOn (GetParam().newNote, 1.0f);
    EXPECT_EQ (engine.voice (0).note, GetParam().newNote);
    EXPECT_EQ (engine.fadingVoiceCount(), 1);
    const auto after = renderFrames (engine, 4800, values.data()).left;
    out.insert (out.end(), after.begin(), after.end());

    // A voice cut dead at its crest would step by about ten times the steady step;
    // the fade and the new note's attack add a little to it.
    const float steady = largestStep (out, at - 4800, at);
    EXPECT_LE (largestStep (out, at, at + 960), steady * 1.5f);
    EXPECT_EQ (engine.fadingVoiceCount(), 0) << "the fade is over after 100 ms";
}

INSTANTIATE_TEST_SUITE_P (InstrumentEngine, StolenVoice,
                          ::testing::Values (StealCase { "seventeenth_note", 33 }, StealCase { "same_note_again", 36 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (InstrumentEngineStealing, AMonophonicNoteDuringTheReleaseFadesTheOldOne)
{
    auto values = instrumentDefaults (62);
    values[(size_t) parameterIndex (62, "release")] = 2.0f;
    InstrumentEngine engine (62);
    engine.prepare (48000.0);
    engine.noteOn (40, 1.0f);
    renderFrames (engine, 2000, values.data());
    engine.noteOff (40);
    renderFrames (engine, 100, values.data());
    engine.noteOn (45, 1.0f);
    EXPECT_EQ (engine.fadingVoiceCount(), 1);
    EXPECT_EQ (engine.voice (0).pitch, 45.0);
    EXPECT_EQ (engine.voice (0).stage, 1u);
}

TEST (InstrumentEngineStealing, ManyStealsInARowStayBounded)
{
    const auto values = sineValues();
    InstrumentEngine engine (57);
    engine.prepare (48000.0);
    float peak = 0.0f;
    for (int k = 0; k < 200; ++k)
    {
        engine.noteOn (30 + k % 60, 1.0f);
        for (float x : renderFrames (engine, 7, values.data()).left)
            peak = std::max (peak, std::abs (x));
        ASSERT_LE (engine.fadingVoiceCount(), InstrumentEngine::voiceCount);
    }
    // Sixteen voices plus sixteen fading ones at most, each below 0.35 * -9 dB.
    EXPECT_LT (peak, 32.0f * 0.35f * 0.36f);
}

} // namespace
