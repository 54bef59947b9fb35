#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace veskhost
{

// A music-like stereo test signal for effects: a chord of sines with a slow swell
// and a short noise burst, deterministic from run to run.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);

// A short phrase of notes for an instrument, as MIDI events in seconds: a legato
// line for the monophonic ones, a beat for the drum kit, chords for the rest.
juce::MidiMessageSequence makeDemoPhrase (int productId);

} // namespace veskhost
