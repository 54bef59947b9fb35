/*
 * Plays scripted and random phrases through the instrument engine and judges the samples that come
 * out. valuesWith lays a case's settings over an instrument's defaults, and renderEvents feeds key
 * events to the engine between samples while it collects both channels. The phrase cases hold that
 * output against reference::render, given the same values, events and bend. The pitch cases
 * measure one held note, and the dense cases look at bounds and at the silence after the last
 * release. Engines are built inside the tests and prepared with their rate before a note reaches
 * them, so no state passes from case to case.
 */
#include "instrument_test_support.h"
#include "literal_tolerance.h"
#include "reference_voices.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{

using vesksuite::InstrumentEngine;
using namespace vesktest;
using reference::NoteEvent;

// One phrase for the comparison with the reference. The name becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct PhraseCase
{
    std::string name;
    int id;
    double rate;
    std::vector<std::pair<const char*, float>> settings;
    // Must be in ascending order of frame, because renderEvents walks the list once and never
    // looks back.
    std::vector<NoteEvent> events;
    // Has to reach far enough past the last release for the tail to end, since the last sample is
    // required to be exactly zero.
    int frames;
    float bend = 0.0f;
};

// Settings are applied in order, so a name given twice keeps its last value. OutputPitch relies on
// this when it appends its own sustain.
std::vector<float> valuesWith (int id, const std::vector<std::pair<const char*, float>>& settings)
{
    auto values = instrumentDefaults (id);
    for (const auto& [name, value] : settings)
        values[(size_t) parameterIndex (id, name)] = value;
    return values;
}

// Renders one sample at a time so that an event takes effect at its exact frame. A velocity of
// zero in an event means that the key goes up.
Stereo renderEvents (InstrumentEngine& engine, const std::vector<NoteEvent>& events, int frames, const float* values)
{
    Stereo out;
    std::size_t next = 0;
    for (int n = 0; n < frames; ++n)
    {
        // Delivers what is due before the sample of the same frame is made. Several events may
        // share a frame: at frame 14000 the chord releases 60 and 67, both in this loop, and next
        // then stands past them.
        for (; next < events.size() && events[next].frame <= n; ++next)
        {
            if (events[next].velocity > 0.0f)
                engine.noteOn (events[next].note, events[next].velocity);
            else
                engine.noteOff (events[next].note);
        }
        float l, r;
        engine.process (l, r, values);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

class VoiceAgainstReference : public ::testing::TestWithParam<PhraseCase>
{
};

TEST_P (VoiceAgainstReference, StaysWithinTheToleranceOfTheLiteralForm)
{
    const auto& c = GetParam();
    const auto values = valuesWith (c.id, c.settings);
    InstrumentEngine engine (c.id);
    engine.prepare (c.rate);
    // The bend is set once, before the first note, and holds for the whole phrase; the reference
    // gets the same value.
    engine.pitchBend (c.bend);
    const auto got = renderEvents (engine, c.events, c.frames, values.data());
    const auto expected = reference::render (c.id, c.rate, values, c.events, c.frames, c.bend);

    float peak = 0.0f;
    for (int n = 0; n < c.frames; ++n)
    {
        // A fatal check, so a voice that has drifted away stops at its first bad frame instead of
        // reporting up to 528000 of them.
        ASSERT_NEAR (got.left[(size_t) n], expected[(size_t) n].left, instrumentLiteralTolerance) << "frame " << n;
        ASSERT_NEAR (got.right[(size_t) n], expected[(size_t) n].right, instrumentLiteralTolerance) << "frame " << n;
        peak = std::max (peak, std::abs (got.left[(size_t) n]));
    }
    // Without this, an engine and a reference that were both silent would agree and pass.
    EXPECT_GT (peak, 0.01f) << "the phrase must be audible";
    EXPECT_EQ (got.left.back(), 0.0f) << "and silent once released";
}

// Struck at frame 0 and released at 12000, which is a quarter of a second at 48 kHz.
const std::vector<NoteEvent> oneNote { { 0, 69, 0.8f }, { 12000, 69, 0.0f } };
const std::vector<NoteEvent> chord { { 0, 60, 1.0f }, { 100, 64, 0.7f }, { 3000, 67, 0.5f }, { 9000, 64, 0.0f },
                                     { 14000, 60, 0.0f }, { 14000, 67, 0.0f } };
// Ten seconds held, so that a recursion standing in for a decay or an oscillator
// shows any drift, then the release.
const std::vector<NoteEvent> longChord { { 0, 48, 0.9f }, { 0, 55, 0.7f }, { 0, 64, 1.0f }, { 480000, 48, 0.0f },
                                         { 480000, 55, 0.0f }, { 480000, 64, 0.0f } };
const std::vector<NoteEvent> longNote { { 0, 45, 0.9f }, { 480000, 45, 0.0f } };
// Ten seconds held and one second for the release at 48 kHz, 528000 frames; the long phrases let
// go at frame 480000.
constexpr int longFrames = 480000 + 48000;
// Each new key goes down while the earlier ones are held, and they come up newest first. After 57
// is released 52 is still down, and after that 45, so the phrase covers the way back to older keys
// too.
const std::vector<NoteEvent> legato { { 0, 45, 0.9f }, { 6000, 52, 0.6f }, { 9000, 57, 1.0f }, { 12000, 57, 0.0f },
                                      { 15000, 52, 0.0f }, { 16000, 45, 0.0f } };

// Frames are counts, not times, so a higher rate leaves less time for the tail. At 192 kHz the
// legato phrase has 24000 frames after its last release, only 125 ms, and at 96 kHz the chord has
// 16000, about 167 ms. Those cases therefore set a short release; a new one at a high rate needs
// the same or more frames.
INSTANTIATE_TEST_SUITE_P (
    InstrumentEngine, VoiceAgainstReference,
    ::testing::Values (
        PhraseCase { "knob_throne_note", 55, 48000.0, {}, oneNote, 40000 },
        PhraseCase { "knob_throne_chord_resonant_96k", 55, 96000.0, { { "resonance", 1.0f }, { "detune", 35.0f }, { "lfodepth", 1.0f }, { "release", 0.05f } }, chord, 30000 },
        PhraseCase { "knob_throne_pulse_tracking_bend", 55, 44100.0, { { "shape", 1.0f }, { "pulse", 0.1f }, { "tracking", 1.0f } }, chord, 40000, 1.5f },
        PhraseCase { "solo_line_legato", 56, 48000.0, {}, legato, 40000 },
        PhraseCase { "solo_line_no_glide_hot", 56, 44100.0, { { "glide", 0.0f }, { "drive", 6.0f }, { "sub", 1.0f } }, legato, 40000 },
        PhraseCase { "quad_carrier_note", 57, 48000.0, {}, oneNote, 40000 },
        PhraseCase { "quad_carrier_pairs_chord", 57, 96000.0, { { "algorithm", 0.6f }, { "feedback", 2.0f }, { "ratio4", 16.0f }, { "release", 0.05f } }, chord, 30000, -2.0f },
        PhraseCase { "floor_boom_legato", 62, 48000.0, {}, legato, 40000 },
        PhraseCase { "floor_boom_click_drive", 62, 192000.0, { { "click", 1.0f }, { "drive", 12.0f }, { "glide", 0.0f }, { "release", 0.02f } }, legato, 40000 },
        PhraseCase { "knob_throne_ten_seconds", 55, 48000.0, { { "decay", 12.0f }, { "sustain", 0.5f }, { "lfodepth", 1.0f } }, longChord, longFrames },
        PhraseCase { "solo_line_ten_seconds", 56, 48000.0, { { "decay", 12.0f }, { "sustain", 0.5f } }, longNote, longFrames },
        PhraseCase { "quad_carrier_ten_seconds", 57, 48000.0, { { "decay", 12.0f }, { "moddecay", 8.0f }, { "modsustain", 0.0f }, { "algorithm", 0.5f } }, longChord, longFrames },
        PhraseCase { "floor_boom_ten_seconds", 62, 48000.0, { { "decay", 12.0f }, { "sustain", 0.5f }, { "dropdecay", 0.5f } }, longNote, longFrames }),
    [] (const auto& info) { return info.param.name; });

// Pitch of A4 measured on the output of each instrument, set to a plain waveform.
struct PitchCase
{
    int id;
    std::vector<std::pair<const char*, float>> settings;
};

class OutputPitch : public ::testing::TestWithParam<std::tuple<PitchCase, double>>
{
};

TEST_P (OutputPitch, IsWithinOneCent)
{
    const auto& [c, rate] = GetParam();
    auto settings = c.settings;
    // Full sustain keeps the level up for the whole half second that is measured.
    settings.push_back ({ "sustain", 1.0f });
    const auto values = valuesWith (c.id, settings);
    // Bend counts in semitones: +2 must give 440 * 2^(2/12), about 493.9 Hz, and -1 about 415.3
    // Hz.
    for (auto [bend, expected] : { std::pair { 0.0f, 440.0 }, { 2.0f, 440.0 * std::pow (2.0, 2.0 / 12.0) },
                                   { -1.0f, 440.0 * std::pow (2.0, -1.0 / 12.0) } })
    {
        // A new engine for each bend, so that no phase or tail of the previous note enters the
        // measurement.
        InstrumentEngine engine (c.id);
        engine.prepare (rate);
        engine.pitchBend (bend);
        engine.noteOn (69, 1.0f);
        const auto out = renderFrames (engine, (std::size_t) (0.5 * rate), values.data());
        const double f = zeroCrossingFrequency (out.left, rate, (std::size_t) (0.05 * rate));
        // One cent at 440 Hz is about 0.25 Hz.
        EXPECT_NEAR (cents (f, expected), 0.0, 1.0) << "id " << c.id << " at " << rate << " Hz, bend " << bend << ": " << f;
    }
}

// Combine crosses four instruments with four rates into sixteen tests of three bends each. The
// settings switch off what would add crossings or move the pitch, such as detune, modulation and
// the upper operators' indices.
INSTANTIATE_TEST_SUITE_P (
    InstrumentEngine, OutputPitch,
    ::testing::Combine (::testing::Values (PitchCase { 55, { { "shape", 0.0f }, { "detune", 0.0f }, { "lfodepth", 0.0f }, { "resonance", 0.0f } } },
                                           PitchCase { 56, { { "shape", 0.0f }, { "sub", 0.0f }, { "resonance", 0.0f } } },
                                           PitchCase { 57, { { "index2", 0.0f }, { "index3", 0.0f }, { "index4", 0.0f }, { "feedback", 0.0f } } },
                                           PitchCase { 62, { { "drop", 0.0f }, { "click", 0.0f }, { "drive", 0.0f } } }),
                        ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0)));

// Dense random notes at full velocity, with the output at its top: the sum stays
// finite and bounded, and everything ends once the keys are up.
class DenseNotes : public ::testing::TestWithParam<int>
{
};

TEST_P (DenseNotes, StayBoundedAndEndInSilence)
{
    const int id = GetParam();
    auto values = valuesWith (id, { { "output", 6.0f }, { "release", 0.05f } });
    InstrumentEngine engine (id);
    engine.prepare (48000.0);
    // The seed is fixed for each id, so a failure repeats on the same standard library. The
    // distributions may draw other numbers from the same seed on another library, so the bounds
    // must not depend on one sequence.
    std::mt19937 random (1234u + (unsigned) id);
    std::uniform_int_distribution<int> note (0, 127), gap (1, 200);
    // Keys held, oldest first. A note drawn again while it is down stands here twice and is
    // released twice.
    std::vector<int> down;
    float peak = 0.0f;
    for (int step = 0; step < 600; ++step)
    {
        // Drawn on release steps as well, where it goes unused, so the random sequence does not
        // depend on the branch taken.
        const int n = note (random);
        // Steps 2, 5, 8 and so on release the oldest key and the others strike one. Over 600 steps
        // that makes 400 strikes and 200 releases, far more held keys than there are voices, so
        // notes keep competing for them.
        if (step % 3 == 2 && ! down.empty())
        {
            engine.noteOff (down.front());
            down.erase (down.begin());
        }
        else
        {
            engine.noteOn (n, 1.0f);
            down.push_back (n);
        }
        const auto out = renderFrames (engine, (std::size_t) gap (random), values.data());
        for (std::size_t i = 0; i < out.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i]));
            peak = std::max ({ peak, std::abs (out.left[i]), std::abs (out.right[i]) });
        }
    }
    // Sixteen voices at full scale through the +6 dB output stage, with room for
    // resonance and drive overshoot.
    EXPECT_LT (peak, 16.0f * 2.0f * 0.35f * 2.0f);
    // The ceiling above comes to 22.4; this floor keeps a silent engine from passing under it.
    EXPECT_GT (peak, 0.05f);

    for (int n : down)
        engine.noteOff (n);
    // One second against a release setting of 0.05. After it no voice may still count as sounding,
    // and the tail must be exact zeros rather than merely small values.
    renderFrames (engine, 48000, values.data());
    EXPECT_FALSE (anyVoiceSounding (engine));
    const auto tail = renderFrames (engine, 256, values.data());
    for (std::size_t i = 0; i < tail.left.size(); ++i)
        ASSERT_EQ (tail.left[i], 0.0f) << i;
}

INSTANTIATE_TEST_SUITE_P (InstrumentEngine, DenseNotes, ::testing::Values (55, 56, 57, 62));

} // namespace
