#include "engines/instrument/played_notes.h"
#include "vesk-render/note_events.h"

#include <gtest/gtest.h>

#include <cmath>

// The demo material beside vesk-render: a chord progression for the melodic
// instruments and a drum pattern for the kit. Each file reads as vesk-render reads
// it, and plays on its instruments from start to finish, ending in silence.
namespace
{
constexpr double rate = 48000.0;

// The build names this source relative to the build directory, where the test
// program sits, or by its full path.
juce::File demoFile (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory()
        .getChildFile (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory()
        .getChildFile ("tools/vesk-render/demo").getChildFile (name);
}

juce::MidiMessageSequence readDemo (const char* name)
{
    juce::String error;
    auto sequence = veskhost::readMidiFile (demoFile (name), error);
    EXPECT_TRUE (sequence.has_value()) << name << ": " << error;
    return sequence ? *sequence : juce::MidiMessageSequence();
}

// The file's notes as engine events, each on the first frame at or after its time.
std::vector<keystest::NoteEvent> noteEvents (const juce::MidiMessageSequence& sequence)
{
    std::vector<keystest::NoteEvent> events;
    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        const auto& m = sequence.getEventPointer (i)->message;
        const auto frame = (std::size_t) std::ceil (sequence.getEventTime (i) * rate);
        if (m.isNoteOn())
            events.push_back ({ frame, m.getNoteNumber(), m.getVelocity() / 127.0f });
        else if (m.isNoteOff())
            events.push_back ({ frame, m.getNoteNumber(), 0.0f });
    }
    return events;
}

// Plays the file on an instrument with its default settings, then `tail` seconds more.
keystest::Stereo play (int productId, const juce::MidiMessageSequence& sequence, double tail)
{
    const auto frames = (std::size_t) ((sequence.getEndTime() + tail) * rate);
    return keystest::play (productId, rate, frames, keystest::defaultValues (productId), noteEvents (sequence));
}

bool allFinite (const keystest::Stereo& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (! std::isfinite (s.left[i]) || ! std::isfinite (s.right[i]))
            return false;
    return true;
}

TEST (DemoMidi, ChordProgressionEndsEveryNoteWithoutStealing)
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
}

class DemoChords : public testing::TestWithParam<int>
{
};

TEST_P (DemoChords, PlayAudiblyAndEndInSilence)
{
    const auto played = play (GetParam(), readDemo ("chords.mid"), 3.0);
    EXPECT_TRUE (allFinite (played));
    EXPECT_GT (keystest::peak (played), 0.05f);
    EXPECT_LT (keystest::peak (played), 1.0f);
    EXPECT_TRUE (keystest::silentFrom (played, played.size() - (std::size_t) (0.25 * rate)));
}

INSTANTIATE_TEST_SUITE_P (MelodicInstruments, DemoChords, testing::Values (55, 57, 58, 59, 60));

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
    EXPECT_TRUE (allFinite (played));
    EXPECT_GT (keystest::peak (played), 0.1f);
    EXPECT_LT (keystest::peak (played), 1.0f);
    EXPECT_TRUE (keystest::silentFrom (played, played.size() - (std::size_t) (0.25 * rate)));
}

} // namespace
