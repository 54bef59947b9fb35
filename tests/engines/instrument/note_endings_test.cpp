#include "instrument_test_support.h"

#include <gtest/gtest.h>

namespace
{

using vesksuite::InstrumentEngine;
using namespace vesktest;

int soundingVoices (const InstrumentEngine& engine)
{
    int count = 0;
    for (int i = 0; i < InstrumentEngine::voiceCount; ++i)
        count += engine.voice (i).note >= 0 ? 1 : 0;
    return count;
}

// Sixteen held notes and two steals still fading when all-sound-off comes: every
// one of them is gone within 5 ms at every rate, and a note struck at once plays
// on a fresh pool while they fade.
TEST (NoteEndings, AllSoundOffFadesEveryVoiceWithinFiveMilliseconds)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto values = instrumentDefaults (57);
        InstrumentEngine engine (57);
        engine.prepare (rate);
        for (int note = 40; note < 58; ++note)
            engine.noteOn (note, 1.0f);
        renderFrames (engine, 64, values.data());
        ASSERT_EQ (engine.fadingVoiceCount(), 2);

        engine.allSoundOff();
        EXPECT_EQ (soundingVoices (engine), 0);
        EXPECT_EQ (engine.fadingVoiceCount(), 18);
        engine.noteOn (70, 1.0f);
        EXPECT_EQ (engine.voice (0).note, 70);
        EXPECT_EQ (engine.voice (0).stamp, 1u) << "the note memory starts afresh";

        const auto fadeFrames = (std::size_t) (InstrumentEngine::silenceSeconds * rate);
        renderFrames (engine, fadeFrames, values.data());
        EXPECT_EQ (engine.fadingVoiceCount(), 0);
        EXPECT_EQ (soundingVoices (engine), 1);
    }
}

// The fade leaves exact silence behind, also through the output filter of 57 and
// 62, and a fade cut short by nothing: every product.
TEST (NoteEndings, AllSoundOffEndsInSilence)
{
    for (int id = 55; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        const auto values = instrumentDefaults (id);
        InstrumentEngine engine (id);
        engine.prepare (48000.0);
        for (int note : { 36, 38, 46, 60 })
            engine.noteOn (note, 1.0f);
        const auto held = renderFrames (engine, 4800, values.data());
        float peak = 0.0f;
        for (float x : held.left)
            peak = std::max (peak, std::abs (x));
        ASSERT_GT (peak, 1e-3f);

        engine.allSoundOff();
        renderFrames (engine, 240, values.data());
        const auto after = renderFrames (engine, 480, values.data());
        float residue = 0.0f;
        for (std::size_t i = 0; i < after.left.size(); ++i)
            residue = std::max ({ residue, std::abs (after.left[i]), std::abs (after.right[i]) });
        EXPECT_LT (residue, 1e-6f);
        EXPECT_EQ (after.left.back(), 0.0f);
        EXPECT_FALSE (anyVoiceSounding (engine));
    }
}

// All-notes-off releases as note-offs do: held notes go to their release, voices
// already released and drums play on untouched; the monophonic voice releases on
// its own note instead of passing from held note to held note.
TEST (NoteEndings, AllNotesOffReleasesLikeNoteOffs)
{
    InstrumentEngine poly (55);
    poly.prepare (48000.0);
    poly.noteOn (60, 1.0f);
    poly.noteOn (64, 1.0f);
    renderFrames (poly, 2000, nullptr);
    poly.noteOff (64);
    renderFrames (poly, 100, nullptr);
    const float released = poly.voice (1).level;
    poly.allNotesOff();
    for (int i : { 0, 1 })
    {
        EXPECT_FALSE (poly.voice (i).gate);
        EXPECT_EQ (poly.voice (i).stage, 4u);
    }
    EXPECT_EQ (poly.voice (1).level, released);

    for (int id : { 56, 62 })
    {
        SCOPED_TRACE (id);
        InstrumentEngine mono (id);
        mono.prepare (48000.0);
        mono.noteOn (48, 1.0f);
        mono.noteOn (55, 0.5f);
        mono.noteOn (60, 0.7f);
        renderFrames (mono, 100, nullptr);
        mono.allNotesOff();
        EXPECT_EQ (mono.voice (0).note, 60);
        EXPECT_EQ (mono.voice (0).stage, 4u);
        EXPECT_FALSE (mono.voice (0).gate);
        // Nothing is held any more: a later note-off of an older key moves nothing.
        mono.noteOff (48);
        EXPECT_EQ (mono.voice (0).note, 60);
        mono.noteOn (62, 1.0f);
        EXPECT_EQ (mono.voice (0).pitch, 62.0) << "a new phrase, no glide";
    }

    InstrumentEngine drums (61);
    drums.prepare (48000.0);
    drums.noteOn (49, 1.0f);
    renderFrames (drums, 100, nullptr);
    const auto before = drums.voice (0);
    drums.allNotesOff();
    EXPECT_EQ (drums.voice (0).note, before.note);
    EXPECT_EQ (drums.voice (0).time, before.time);
}

} // namespace
