#include "engines/instrument/instrument_engine.h"
#include "vesk-render/note_events.h"

#include <gtest/gtest.h>

#include <cmath>

// The demo material beside vesk-render: a chord progression for the melodic
// instruments and a drum pattern for the kit. Each file reads as vesk-render reads
// it, and plays on its instruments from start to finish, ending in silence.
namespace
{

juce::File demoFile (const char* name)
{
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory()
        .getChildFile ("tools/vesk-render/demo").getChildFile (name);
}

juce::MidiMessageSequence readDemo (const char* name)
{
    juce::String error;
    auto sequence = veskhost::readMidiFile (demoFile (name), error);
    EXPECT_TRUE (sequence.has_value()) << name << ": " << error;
    return sequence ? *sequence : juce::MidiMessageSequence();
}

struct Played
{
    float peak = 0.0f;
    bool finite = true;
    bool silentAtEnd = false;
};

// Plays the events through the engine at 48 kHz with default parameters, then
// `tail` seconds more.
Played play (int productId, const juce::MidiMessageSequence& sequence, double tail)
{
    constexpr double rate = 48000.0;
    vesksuite::InstrumentEngine engine (productId);
    engine.prepare (rate);
    const auto frames = (int) ((sequence.getEndTime() + tail) * rate);
    Played played;
    int next = 0;
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        for (; next < sequence.getNumEvents() && sequence.getEventTime (next) * rate <= i; ++next)
        {
            const auto& m = sequence.getEventPointer (next)->message;
            if (m.isNoteOn())
                engine.noteOn (m.getNoteNumber(), m.getVelocity() / 127.0f);
            else if (m.isNoteOff())
                engine.noteOff (m.getNoteNumber());
        }
        engine.process (left, right, nullptr);
        played.finite = played.finite && std::isfinite (left) && std::isfinite (right);
        played.peak = std::max ({ played.peak, std::fabs (left), std::fabs (right) });
    }
    played.silentAtEnd = left == 0.0f && right == 0.0f;
    return played;
}

TEST (DemoMidi, ChordProgressionPlaysOnEachMelodicInstrument)
{
    const auto chords = readDemo ("chords.mid");
    int held = 0, mostHeld = 0, notes = 0;
    for (int i = 0; i < chords.getNumEvents(); ++i)
    {
        const auto& m = chords.getEventPointer (i)->message;
        if (m.isNoteOn())
        {
            ++notes;
            mostHeld = std::max (mostHeld, ++held);
            EXPECT_GE (m.getNoteNumber(), 24);
            EXPECT_LE (m.getNoteNumber(), 96);
        }
        else if (m.isNoteOff())
            --held;
    }
    EXPECT_GE (notes, 16);
    EXPECT_EQ (held, 0) << "every note ends";
    EXPECT_LE (mostHeld, vesksuite::InstrumentEngine::voiceCount) << "no voice is stolen";
    EXPECT_GT (chords.getEndTime(), 8.0);
    EXPECT_LT (chords.getEndTime(), 20.0);

    for (int id : { 55, 57, 58, 59, 60 })
    {
        const auto played = play (id, chords, 3.0);
        EXPECT_TRUE (played.finite) << id;
        EXPECT_GT (played.peak, 0.05f) << id;
        EXPECT_LT (played.peak, 1.0f) << id;
        EXPECT_TRUE (played.silentAtEnd) << id;
    }
}

TEST (DemoMidi, DrumPatternPlaysKickSnareAndHats)
{
    const auto drums = readDemo ("drums.mid");
    bool kick = false, snare = false, hat = false;
    for (int i = 0; i < drums.getNumEvents(); ++i)
    {
        const auto& m = drums.getEventPointer (i)->message;
        if (! m.isNoteOn())
            continue;
        const int kind = vesksuite::InstrumentEngine::drumKindFor (m.getNoteNumber());
        EXPECT_GE (kind, 0) << "note " << m.getNoteNumber() << " plays no drum";
        kick = kick || kind == 0;
        snare = snare || kind == 1;
        hat = hat || kind == 2;
    }
    EXPECT_TRUE (kick && snare && hat);
    EXPECT_GT (drums.getEndTime(), 6.0);

    // The default kit rings out 15 times its 0.6 s decay scale.
    const auto played = play (61, drums, 9.5);
    EXPECT_TRUE (played.finite);
    EXPECT_GT (played.peak, 0.1f);
    EXPECT_LT (played.peak, 1.0f);
    EXPECT_TRUE (played.silentAtEnd);
}

} // namespace
