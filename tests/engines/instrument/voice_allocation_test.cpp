/*
 * Checks which voice an InstrumentEngine gives to each note, by sending note-ons, note-offs and
 * frames and then reading the voices' public state. The polyphonic cases are data: each list of
 * steps is played into a fresh engine, and the voices named in the case are compared afterwards.
 * The monophonic tests follow voice 0 alone through overlapping keys, glides and releases. Note
 * calls change a voice's note and gate at once, but a released voice becomes free, and a glide
 * moves, only as frames are rendered, so the rendering between notes is part of each scenario.
 */
#include "instrument_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

using vesksuite::InstrumentEngine;
using namespace vesktest;

// One step of a note sequence: a note on (velocity > 0), a note off (velocity 0
// through noteOff), a note-on with velocity 0, or frames of processing.
struct Step
{
    // note is read for the first three kinds and frames for run alone; the helpers below set the
    // other one to 0.
    enum Kind { on, off, onZero, run } kind;
    int note = 0;
    int frames = 0;
};

Step on (int note) { return { Step::on, note, 0 }; }
Step off (int note) { return { Step::off, note, 0 }; }
Step onZero (int note) { return { Step::onZero, note, 0 }; }
Step run (int frames) { return { Step::run, 0, frames }; }

// Takes all sixteen voices of a fresh engine, so voice i holds note 60 + i. The steal cases count
// on this mapping: off (70) releases voice 10, off (75) voice 15.
std::vector<Step> holdSixteen()
{
    std::vector<Step> steps;
    for (int n = 60; n < 76; ++n)
        steps.push_back (on (n));
    return steps;
}

// Lets a case append its own steps to a shared opening. The right operand has to be written as
// std::vector<Step> { ... }, since a bare braced list cannot follow +.
std::vector<Step> operator+ (std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// What a voice should hold afterwards: its note (-1 free) and its gate.
struct Expected
{
    int voice;
    int note;
    // Not compared when note is -1, so its value has no effect for a free voice.
    bool gate;
};

struct AllocationCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and use only
    // letters, digits and underscores.
    std::string name;
    std::vector<Step> steps;
    // Only the voices that matter to the case; a change in an unlisted voice shows up only through
    // soundingVoices.
    std::vector<Expected> expected;
    int soundingVoices; // -1: not checked
};

// Time passes only in run steps. Notes with no run between them all fall on the same instant, so
// their order alone decides which voice is older.
void play (InstrumentEngine& engine, const std::vector<Step>& steps)
{
    for (const auto& s : steps)
    {
        switch (s.kind)
        {
            case Step::on: engine.noteOn (s.note, 0.8f); break;
            case Step::off: engine.noteOff (s.note); break;
            case Step::onZero: engine.noteOn (s.note, 0.0f); break;
            case Step::run: renderFrames (engine, (std::size_t) s.frames, nullptr); break;
        }
    }
}

// Counts a released voice too, because it keeps its note until its release has ended: on (60), off
// (60) still gives 1.
int soundingCount (const InstrumentEngine& engine)
{
    int count = 0;
    for (int i = 0; i < InstrumentEngine::voiceCount; ++i)
        count += engine.voice (i).note >= 0 ? 1 : 0;
    return count;
}

class PolyphonicAllocation : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P (PolyphonicAllocation, LeavesTheVoicesAsExpected)
{
    const auto& c = GetParam();
    InstrumentEngine engine (55);
    engine.prepare (48000.0);
    play (engine, c.steps);
    for (const auto& e : c.expected)
    {
        EXPECT_EQ (engine.voice (e.voice).note, e.note) << "voice " << e.voice;
        if (e.note >= 0)
            EXPECT_EQ (engine.voice (e.voice).gate, e.gate) << "voice " << e.voice;
    }
    if (c.soundingVoices >= 0)
        EXPECT_EQ (soundingCount (engine), c.soundingVoices);
}

// Release of 0.3 s: a released voice is free after about 0.36 s.
constexpr int untilFree = 24000;

// Together the cases fix the order of choice: the voice already playing the note, then the first
// free one, then a released one, then the oldest held. Among released voices the age of the note
// decides, not the moment of its release: with 70 let go before 66, note 80 still takes voice 6,
// which started before voice 10. In same_note_reuses_its_voice the third note-on leaves two voices
// sounding although others are free.
INSTANTIATE_TEST_SUITE_P (
    InstrumentEngine, PolyphonicAllocation,
    ::testing::Values (
        AllocationCase { "free_voices_in_order", { on (60), on (64), on (67) },
                         { { 0, 60, true }, { 1, 64, true }, { 2, 67, true }, { 3, -1, false } }, 3 },
        AllocationCase { "seventeenth_steals_the_oldest_held", holdSixteen() + std::vector<Step> { on (80) },
                         { { 0, 80, true }, { 1, 61, true }, { 15, 75, true } }, 16 },
        AllocationCase { "eighteenth_steals_the_next_oldest", holdSixteen() + std::vector<Step> { on (80), on (81) },
                         { { 0, 80, true }, { 1, 81, true }, { 2, 62, true } }, 16 },
        AllocationCase { "released_voice_before_held_oldest_released_first",
                         holdSixteen() + std::vector<Step> { off (70), off (66), on (80) },
                         { { 6, 80, true }, { 10, 70, false }, { 0, 60, true } }, 16 },
        AllocationCase { "released_voice_even_if_younger_than_held", holdSixteen() + std::vector<Step> { off (75), on (80) },
                         { { 15, 80, true }, { 0, 60, true } }, 16 },
        AllocationCase { "same_note_reuses_its_voice", { on (60), on (62), on (60) },
                         { { 0, 60, true }, { 1, 62, true }, { 2, -1, false } }, 2 },
        AllocationCase { "same_note_reuses_its_released_voice", { on (60), on (62), off (60), on (60) },
                         { { 0, 60, true }, { 1, 62, true } }, 2 },
        AllocationCase { "voice_zero_first_once_free", { on (60), on (62), off (60), run (untilFree), on (64) },
                         { { 0, 64, true }, { 1, 62, true } }, 2 },
        AllocationCase { "first_free_after_voice_zero", { on (60), on (62), on (64), off (62), run (untilFree), on (67) },
                         { { 0, 60, true }, { 1, 67, true }, { 2, 64, true } }, 3 },
        AllocationCase { "note_off_releases_every_voice_of_the_note", { on (60), off (60) }, { { 0, 60, false } }, 1 },
        AllocationCase { "velocity_zero_is_a_note_off", { on (60), onZero (60) }, { { 0, 60, false } }, 1 },
        AllocationCase { "released_voice_frees_itself", { on (60), off (60), run (untilFree) }, { { 0, -1, false } }, 0 },
        AllocationCase { "out_of_range_notes_ignored", { on (128), on (-1), off (-5), off (200), on (60) },
                         { { 0, 60, true }, { 1, -1, false } }, 1 }),
    [] (const auto& info) { return info.param.name; });

TEST (InstrumentEngineNotes, StealsInStampOrderAndCountsEveryNoteOn)
{
    InstrumentEngine engine (55);
    engine.prepare (48000.0);
    play (engine, holdSixteen());
    // Stamps count note-ons from 1, so voice 0 holds the lowest. The seventeenth note therefore
    // takes voice 0 and gives it stamp 17.
    for (int i = 0; i < InstrumentEngine::voiceCount; ++i)
        EXPECT_EQ (engine.voice (i).stamp, (std::uint64_t) i + 1);
    engine.noteOn (90, 1.0f);
    EXPECT_EQ (engine.voice (0).stamp, 17u);
    EXPECT_EQ (engine.voice (0).velocity, 1.0f);
}

TEST (InstrumentEngineNotes, VelocityIsLimitedAndNonFiniteIgnored)
{
    InstrumentEngine engine (55);
    engine.prepare (48000.0);
    engine.noteOn (60, 3.0f);
    EXPECT_EQ (engine.voice (0).velocity, 1.0f);
    // Infinity is refused like NaN, not limited to 1 as 3.0 was: neither note takes a voice, so
    // the count stays at 1.
    engine.noteOn (62, std::numeric_limits<float>::quiet_NaN());
    engine.noteOn (64, std::numeric_limits<float>::infinity());
    EXPECT_EQ (soundingCount (engine), 1);
}

TEST (InstrumentEngineNotes, ResetFreesEveryVoiceButKeepsTheBend)
{
    InstrumentEngine engine (55);
    engine.prepare (48000.0);
    engine.pitchBend (1.5f);
    play (engine, holdSixteen());
    renderFrames (engine, 100, nullptr);
    engine.reset();
    EXPECT_EQ (soundingCount (engine), 0);
    EXPECT_EQ (engine.getBendSemitones(), 1.5);
    // The notes were already sounding before the reset, so exact zeros show that nothing of them
    // rings on. The engine then takes notes again without another prepare.
    const auto out = renderFrames (engine, 64, nullptr);
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], 0.0f);
    engine.noteOn (60, 0.5f);
    EXPECT_EQ (engine.voice (0).stamp, 1u); // the age counter starts again
}

TEST (InstrumentEngineNotes, PitchBendIsLimitedAndNonFiniteMeansNone)
{
    InstrumentEngine engine (57);
    // The first pair spells out its type, which fixes the type of the braced entries after it.
    for (auto [given, stored] : { std::pair { 2.0f, 2.0 }, { -100.0f, -48.0 }, { 60.0f, 48.0 },
                                  { std::numeric_limits<float>::quiet_NaN(), 0.0 },
                                  { -std::numeric_limits<float>::infinity(), 0.0 } })
    {
        // One engine takes all the values in turn, so NaN arrives while 48 is stored; reading 0
        // shows that it replaces the old bend. Infinity also gives 0, not the limit of 48.
        engine.pitchBend (given);
        EXPECT_EQ (engine.getBendSemitones(), stored) << given;
    }
}

// Ids 56 and 62 play one voice with legato.
class Monophonic : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (InstrumentEngine, Monophonic, ::testing::Values (56, 62));

TEST_P (Monophonic, ReturnsToTheHeldNoteWithoutANewAttack)
{
    InstrumentEngine engine (GetParam());
    engine.prepare (48000.0);
    engine.noteOn (60, 0.5f);
    renderFrames (engine, 2000, nullptr);
    engine.noteOn (64, 0.9f);
    EXPECT_EQ (engine.voice (0).note, 64);
    EXPECT_EQ (engine.voice (0).velocity, 0.9f);
    EXPECT_EQ (engine.voice (1).note, -1);
    renderFrames (engine, 2000, nullptr);
    // Taken just before the key is let go. The return to 60 must change note and velocity but
    // leave both of these alone, as a restarted envelope or oscillator would be heard as a new
    // attack.
    const auto stage = engine.voice (0).stage;
    const auto phase = engine.voice (0).phase[0];
    engine.noteOff (64);
    EXPECT_EQ (engine.voice (0).note, 60);
    EXPECT_EQ (engine.voice (0).velocity, 0.5f);
    EXPECT_TRUE (engine.voice (0).gate);
    EXPECT_EQ (engine.voice (0).stage, stage);
    EXPECT_EQ (engine.voice (0).phase[0], phase);
    engine.noteOff (60);
    EXPECT_FALSE (engine.voice (0).gate);
    // With no key left to return to, the voice enters its release, which is stage 4.
    EXPECT_EQ (engine.voice (0).stage, 4u);
}

TEST_P (Monophonic, ReleasingANoteThatIsNotSoundingChangesNothing)
{
    InstrumentEngine engine (GetParam());
    engine.prepare (48000.0);
    engine.noteOn (60, 0.5f);
    engine.noteOn (64, 0.5f);
    // 60 is held but not sounding, so letting it go only removes it from the held keys. Were it
    // kept, the next note-off would return to 60 and the voice would not reach stage 4.
    engine.noteOff (60);
    EXPECT_EQ (engine.voice (0).note, 64);
    EXPECT_TRUE (engine.voice (0).gate);
    engine.noteOff (64);
    EXPECT_EQ (engine.voice (0).stage, 4u); // 60 is no longer held
}

TEST_P (Monophonic, GlidesOnlyWithinAPhrase)
{
    const int id = GetParam();
    auto values = instrumentDefaults (id);
    values[(size_t) parameterIndex (id, "glide")] = 0.1f;
    InstrumentEngine engine (id);
    engine.prepare (48000.0);

    engine.noteOn (48, 1.0f);
    renderFrames (engine, 100, values.data());
    EXPECT_EQ (engine.voice (0).pitch, 48.0); // a new phrase starts at its own pitch

    // 48 is still down, so this note belongs to the same phrase and glides. The 0.1 s glide is a
    // time constant: after 4800 frames at 48 kHz the pitch is 60 - 12 / e, about 55.59.
    engine.noteOn (60, 1.0f);
    renderFrames (engine, 4800, values.data()); // one glide time: 1 - 1/e of the way
    EXPECT_NEAR (engine.voice (0).pitch, 60.0 - 12.0 * std::exp (-1.0), 1e-3);

    engine.noteOff (60);
    engine.noteOff (48);
    // Three seconds let the release end and free the voice. The next note then opens a new phrase
    // and must stand at 72 after one frame, with no glide from the old pitch.
    renderFrames (engine, 48000 * 3, values.data());
    EXPECT_EQ (engine.voice (0).note, -1);
    engine.noteOn (72, 1.0f);
    renderFrames (engine, 1, values.data());
    EXPECT_EQ (engine.voice (0).pitch, 72.0);
}

TEST_P (Monophonic, GlideZeroJumps)
{
    const int id = GetParam();
    auto values = instrumentDefaults (id);
    values[(size_t) parameterIndex (id, "glide")] = 0.0f;
    InstrumentEngine engine (id);
    engine.prepare (48000.0);
    engine.noteOn (48, 1.0f);
    renderFrames (engine, 10, values.data());
    // The overlap with 48 would start a glide; with the time at 0 the pitch is exactly 55 after a
    // single frame.
    engine.noteOn (55, 1.0f);
    renderFrames (engine, 1, values.data());
    EXPECT_EQ (engine.voice (0).pitch, 55.0);
}

TEST_P (Monophonic, VelocityZeroReleasesLikeANoteOff)
{
    InstrumentEngine engine (GetParam());
    engine.prepare (48000.0);
    engine.noteOn (60, 0.5f);
    engine.noteOn (60, 0.0f);
    EXPECT_EQ (engine.voice (0).stage, 4u);
}

} // namespace
