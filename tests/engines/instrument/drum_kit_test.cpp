#include "played_notes.h"
#include "played_voice_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using vesksuite::InstrumentEngine;
using namespace keystest;

constexpr int drumId = 61;

enum DrumParameter
{
    attack = 1,
    decay = 2,
    body = 3,
    tail = 4,
    kitPitch = 5,
    tone = 6,
    hatLevel = 9,
};

// The kit's map, note -> kind (0 kick, 1 snare, 2 closed hat, 3 open hat, 4 clap,
// 5 tom, 6 cymbal and metal, 7 bell); every other note is ignored.
const std::vector<std::pair<int, int>> drumMap {
    { 35, 0 }, { 36, 0 }, { 37, 1 }, { 38, 1 }, { 39, 4 }, { 40, 1 }, { 41, 5 }, { 42, 2 }, { 43, 5 },
    { 44, 2 }, { 45, 5 }, { 46, 3 }, { 47, 5 }, { 48, 5 }, { 49, 6 }, { 50, 5 }, { 51, 6 }, { 52, 6 },
    { 53, 6 }, { 55, 6 }, { 56, 7 }, { 57, 6 }, { 59, 6 },
};

int soundingVoices (const InstrumentEngine& engine)
{
    int count = 0;
    for (int v = 0; v < InstrumentEngine::voiceCount; ++v)
        count += engine.voice (v).note >= 0;
    return count;
}

int mappedKind (int note)
{
    for (const auto& entry : drumMap)
        if (entry.first == note)
            return entry.second;
    return -1;
}

TEST (DrumKit, MapsTheGeneralMidiNotesToTheirKinds)
{
    for (int note = -1; note <= 128; ++note)
        EXPECT_EQ (InstrumentEngine::drumKindFor (note), mappedKind (note)) << note;

    // Ignored notes take no voice and make no sound; mapped ones sound.
    for (int note = 0; note <= 127; ++note)
    {
        InstrumentEngine engine (drumId);
        engine.prepare (48000.0);
        const auto out = play (engine, 480, defaultValues (drumId), { { 0, note, 1.0f } });
        EXPECT_EQ (peak (out) > 0.0f, mappedKind (note) >= 0) << note;
        EXPECT_EQ (soundingVoices (engine), mappedKind (note) >= 0 ? 1 : 0) << note;
    }
}

struct Setting
{
    std::string name;
    double rate;
    std::vector<float> values;
};

// Every drum note in a row, some on top of each other, a choke, a note-off that
// must change nothing: the engine against the literal routine.
TEST (DrumKit, FollowsTheReference)
{
    const Setting settings[] = {
        { "defaults", 48000.0, defaultValues (drumId) },
        { "an octave up, dark, long", 44100.0, valuesWith (drumId, { { kitPitch, 12.0f }, { tone, 0.0f }, { tail, 2.0f } }) },
        { "an octave down, slow attack, no body", 96000.0, valuesWith (drumId, { { kitPitch, -12.0f }, { attack, 0.05f }, { body, 0.0f } }) },
        { "hats at level 0 still step the noise", 48000.0, valuesWith (drumId, { { hatLevel, 0.0f } }) },
        { "shortest decay", 192000.0, valuesWith (drumId, { { decay, 0.01f }, { tail, 0.05f } }) },
    };
    for (const auto& s : settings)
    {
        const auto step = static_cast<std::size_t> (0.011 * s.rate);
        std::vector<NoteEvent> events;
        std::size_t at = 0;
        for (int note = 35; note <= 59; ++note, at += step)
            events.push_back ({ at, note, 0.4f + 0.02f * float (note - 35) });
        events.push_back ({ at, 46, 1.0f });
        events.push_back ({ at + step, 38, 0.0f });
        events.push_back ({ at + 3 * step, 42, 0.9f }); // chokes the open hat
        const auto frames = at + 10 * step;
        const auto run = playBesideReference (drumId, s.rate, frames, s.values, events);
        EXPECT_LE (run.worst, instrumentLiteralTolerance) << s.name;
        EXPECT_GT (peak (run.actual), 0.01f) << s.name;
    }

    // Ten seconds of the longest ring, so that drifting recursions show.
    const auto ringing = valuesWith (drumId, { { decay, 12.0f }, { tail, 2.0f } });
    const std::vector<NoteEvent> hits { { 0, 36, 1.0f }, { 0, 38, 0.8f }, { 0, 46, 0.9f }, { 0, 49, 1.0f },
                                        { 0, 56, 0.7f }, { 0, 45, 0.8f }, { 0, 39, 0.8f } };
    const auto run = playBesideReference (drumId, 48000.0, 480000, ringing, hits);
    EXPECT_LE (run.worst, instrumentLiteralTolerance) << "ten seconds";
}

// Each kind rings until 15 times the kit's decay scale (at least 0.1 s), then frees
// its voice: from there on the output is exactly zero.
TEST (DrumKit, EveryKindEndsInExactSilence)
{
    const double rate = 48000.0;
    struct Case
    {
        float decay, tail;
    };
    for (auto c : { Case { 0.01f, 0.05f }, Case { 0.05f, 0.5f } })
    {
        const double scale = (double (c.tail) + 0.5) * double (c.decay);
        const double end = std::max (15.0 * scale, 0.1);
        const auto values = valuesWith (drumId, { { decay, c.decay }, { tail, c.tail } });
        // The frame whose time first passes the end still sounds; then the voice is free.
        const auto lastFrame = static_cast<std::size_t> (std::floor (end * rate)) + 1;
        for (int note : { 36, 38, 42, 46, 39, 45, 49, 56 })
        {
            InstrumentEngine engine (drumId);
            engine.prepare (rate);
            const auto ringing = play (engine, lastFrame, values, { { 0, note, 1.0f } });
            EXPECT_EQ (ringing.left[0], 0.0f) << "the fade-in starts from silence";
            EXPECT_GT (peak (ringing), 1e-3f) << note;
            EXPECT_EQ (soundingVoices (engine), 1) << "note " << note << ", scale " << scale;
            EXPECT_TRUE (silentFrom (play (engine, 1 + static_cast<std::size_t> (0.05 * rate), values, {}), 1)) << note;
            EXPECT_EQ (soundingVoices (engine), 0) << "note " << note << ", scale " << scale;
        }
    }
}

TEST (DrumKit, DrumsPlayOutWhateverTheNoteOffs)
{
    const auto values = defaultValues (drumId);
    const auto held = play (drumId, 48000.0, 9600, values, { { 0, 38, 1.0f } });
    const auto released = play (drumId, 48000.0, 9600, values, { { 0, 38, 1.0f }, { 10, 38, 0.0f } });
    for (std::size_t i = 0; i < held.size(); ++i)
        ASSERT_EQ (held.left[i], released.left[i]) << i;
}

// Kit pitch +12 doubles the snare's two partials; the kick sweeps from 173 Hz
// toward 48 Hz with a 25 ms time constant.
TEST (DrumKit, KitPitchMovesEveryOscillator)
{
    const double rate = 48000.0;
    const auto values = valuesWith (drumId, { { tone, 0.0f }, { tail, 2.0f }, { decay, 2.0f } });
    const auto up = valuesWith (drumId, { { tone, 0.0f }, { tail, 2.0f }, { decay, 2.0f }, { kitPitch, 12.0f } });
    const auto snare = play (drumId, rate, 9600, values, { { 0, 38, 1.0f } }).left;
    const auto snareUp = play (drumId, rate, 9600, up, { { 0, 38, 1.0f } }).left;
    EXPECT_NEAR (measuredFrequency (snare, 480, 2400, 2400, 180.0, rate), 180.0, 0.1);
    EXPECT_NEAR (measuredFrequency (snareUp, 480, 2400, 2400, 360.0, rate), 360.0, 0.1);

    // Late in the kick only the 48 Hz floor is left of the sweep.
    const auto kick = play (drumId, rate, 48000, values, { { 0, 36, 1.0f } }).left;
    EXPECT_NEAR (measuredFrequency (kick, 19200, 9600, 9600, 48.0, rate), 48.0 * (1.0 + 125.0 / 48.0 * std::exp (-0.6 / 0.025)), 0.05);
}

} // namespace
