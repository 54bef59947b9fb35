#include "instrument_test_support.h"
#include "literal_tolerance.h"
#include "played_voice_reference.h"
#include "reference_voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Keys held at a sustain of 0 fall silent once their decay is over, and the engine
// then skips their sound. When the sustain rises with the keys still down, the
// sound must come back exactly where the literal form has it: phases, time,
// percussion and the shared noise all moved on meanwhile. Legato notes played
// during the silence must land where they would have too.
namespace
{

using vesksuite::InstrumentEngine;
using namespace vesktest;

struct SilentHold
{
    std::string name;
    int id;
    double rate;
    std::vector<int> notes;
    float decay;  // the envelope is within 1e-5 of 0 after about twice this
    double rise;  // seconds: the sustain rises, the keys still down; up half a second later
};

class SilentHoldAgainstReference : public ::testing::TestWithParam<SilentHold>
{
};

TEST_P (SilentHoldAgainstReference, ComesBackWhereTheLiteralFormIs)
{
    const auto& c = GetParam();
    auto silent = instrumentDefaults (c.id);
    silent[(size_t) parameterIndex (c.id, "decay")] = c.decay;
    silent[(size_t) parameterIndex (c.id, "sustain")] = 0.0f;
    auto risen = silent;
    risen[(size_t) parameterIndex (c.id, "sustain")] = 0.8f;

    const auto at = [&c] (double seconds) { return (int) (seconds * c.rate); };
    const int frames = at (c.rise + 1.0), riseFrom = at (c.rise), silentFrom = at (2.5 * c.decay);
    std::vector<reference::NoteEvent> events;
    for (int note : c.notes)
        events.push_back ({ 0, note, 0.9f });
    if (c.id == 62)
        events.push_back ({ (silentFrom + riseFrom) / 2, c.notes.back() + 7, 0.6f }); // legato in the silence
    for (int note : c.notes)
        events.push_back ({ at (c.rise + 0.5), note, 0.0f });
    if (c.id == 62)
        events.push_back ({ at (c.rise + 0.5), c.notes.back() + 7, 0.0f });

    InstrumentEngine engine (c.id);
    engine.prepare (c.rate);
    std::vector<float> got[2], want[2];
    if (c.id == 62)
    {
        const auto expected = reference::render (c.id, c.rate, silent, events, frames, 0.0, &risen, riseFrom);
        for (const auto& f : expected)
        {
            want[0].push_back (f.left);
            want[1].push_back (f.right);
        }
    }
    else
    {
        keystest::ReferenceInstrument literal (c.id, c.rate);
        std::size_t next = 0;
        for (int n = 0; n < frames; ++n)
        {
            for (; next < events.size() && events[next].frame == n; ++next)
                events[next].velocity > 0.0f ? literal.noteOn (events[next].note, events[next].velocity)
                                             : literal.noteOff (events[next].note);
            float l, r;
            literal.process (l, r, (n < riseFrom ? silent : risen).data());
            want[0].push_back (l);
            want[1].push_back (r);
        }
    }

    std::size_t next = 0;
    for (int n = 0; n < frames; ++n)
    {
        for (; next < events.size() && events[next].frame == n; ++next)
            events[next].velocity > 0.0f ? engine.noteOn (events[next].note, events[next].velocity)
                                         : engine.noteOff (events[next].note);
        float l, r;
        engine.process (l, r, (n < riseFrom ? silent : risen).data());
        got[0].push_back (l);
        got[1].push_back (r);
    }

    float worst = 0.0f, silentPeak = 0.0f, risenPeak = 0.0f;
    for (int n = 0; n < frames; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            worst = std::max (worst, std::abs (got[ch][(size_t) n] - want[ch][(size_t) n]));
            if (n >= silentFrom && n < riseFrom)
                silentPeak = std::max (silentPeak, std::abs (got[ch][(size_t) n]));
            if (n >= riseFrom)
                risenPeak = std::max (risenPeak, std::abs (got[ch][(size_t) n]));
        }
    }
    EXPECT_LE (worst, instrumentLiteralTolerance);
    EXPECT_LT (silentPeak, 1e-6f) << "the held keys fell silent";
    EXPECT_GT (risenPeak, 1e-3f) << "and sound again once the sustain rises";
}

INSTANTIATE_TEST_SUITE_P (
    InstrumentEngine, SilentHoldAgainstReference,
    // The piano's modes decay with the envelope's decay time: they still ring when
    // the sustain rises.
    ::testing::Values (SilentHold { "tine_piano_chord", 59, 48000.0, { 40, 64, 100 }, 0.5f, 1.5 },
                       SilentHold { "tine_piano_44k", 59, 44100.0, { 57 }, 0.5f, 1.5 },
                       SilentHold { "tonewheel_organ_chord", 60, 48000.0, { 48, 60, 67 }, 0.02f, 3.0 },
                       SilentHold { "pitch_drop_bass_legato", 62, 48000.0, { 33 }, 0.02f, 3.0 },
                       SilentHold { "pitch_drop_bass_96k", 62, 96000.0, { 40 }, 0.02f, 3.0 }),
    [] (const auto& info) { return info.param.name; });

} // namespace
