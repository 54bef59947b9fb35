#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace veskhost
{

// Parses "NOTE:START:LENGTH[:VELOCITY],..." (note 0 to 127, seconds, velocity 1 to
// 127, default 100) into timed MIDI events in seconds.
std::optional<juce::MidiMessageSequence> parseNotes (const juce::String& spec, juce::String& error);

// Reads a standard MIDI file, all tracks merged, with timestamps in seconds.
std::optional<juce::MidiMessageSequence> readMidiFile (const juce::File& file, juce::String& error);

} // namespace veskhost
