/*
 * Builds timed MIDI sequences, in seconds, from a note list on the command line or from a MIDI
 * file. Both ways end with a sort, which the render loop relies on: it stops at the first event
 * beyond the current block.
 */
#include "vesk-render/note_events.h"

namespace veskhost
{

std::optional<juce::MidiMessageSequence> parseNotes (const juce::String& spec, juce::String& error)
{
    juce::MidiMessageSequence seq;
    for (const auto& entry : juce::StringArray::fromTokens (spec, ",", ""))
    {
        const auto fields = juce::StringArray::fromTokens (entry.trim(), ":", "");
        bool ok = fields.size() == 3 || fields.size() == 4;
        // Digits and points only, so a minus sign is refused here and the check below needs no
        // lower bound for note or start.
        for (const auto& f : fields)
            ok = ok && f.trim().isNotEmpty() && f.trim().containsOnly ("0123456789.");
        const int note = ok ? fields[0].getIntValue() : -1;
        const double start = ok ? fields[1].getDoubleValue() : -1.0;
        const double length = ok ? fields[2].getDoubleValue() : 0.0;
        const int velocity = fields.size() == 4 ? fields[3].getIntValue() : 100;
        if (! ok || note > 127 || length <= 0.0 || velocity < 1 || velocity > 127)
        {
            error = "bad note '" + entry.trim() + "': expected NOTE:START:LENGTH[:VELOCITY] with note 0 to 127, "
                    "times in seconds and velocity 1 to 127";
            return std::nullopt;
        }
        // An entry of 60:0.5:0.25 gives a note-on at 0.5 s with velocity 100 and its note-off at
        // 0.75 s.
        seq.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), start);
        seq.addEvent (juce::MidiMessage::noteOff (1, note), start + length);
    }
    // Pairing looks forward from each note-on for its note-off, so the events must be in time
    // order first.
    seq.sort();
    seq.updateMatchedPairs();
    return seq;
}

std::optional<juce::MidiMessageSequence> readMidiFile (const juce::File& file, juce::String& error)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk())
    {
        error = "MIDI file not found or unreadable: " + file.getFullPathName();
        return std::nullopt;
    }
    if (! midi.readFrom (in))
    {
        error = "not a standard MIDI file: " + file.getFullPathName();
        return std::nullopt;
    }
    // Must come before the merge: the tempo events that turn ticks into seconds may sit in a
    // different track from the notes.
    midi.convertTimestampTicksToSeconds();

    juce::MidiMessageSequence seq;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        seq.addSequence (*midi.getTrack (t), 0.0);
    seq.sort();
    return seq;
}

} // namespace veskhost
