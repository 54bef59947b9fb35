#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace veskplugin
{

// VST3 hosts hand MIDI controllers and the pitch wheel to a plug-in only as
// parameter changes, through a controller-to-parameter map the plug-in offers. An
// instrument maps the pitch wheel and the sustain pedal, on every channel, to two
// parameters of its own that hosts do not offer for automation; the processor
// turns their changes back into MIDI. (JUCE's stock emulation instead adds 2080
// parameters, one per controller and channel, that crowd every host's list.)
struct HostControllers
{
    static constexpr const char* pitchWheelId = "pitchwheel";
    static constexpr const char* sustainPedalId = "sustainpedal";

    // Adds the two parameters to an instrument's processor.
    static void addTo (juce::AudioProcessor& processor, juce::AudioParameterFloat*& pitchWheel,
                       juce::AudioParameterFloat*& sustainPedal);

    // The VST3 parameter number a parameter id gets in the module.
    static juce::uint32 vst3ParameterNumber (const char* id) noexcept;

    // Answers the VST3 host's query for the controller map; -1 (no such interface)
    // for anything else.
    static juce::int32 queryMidiMapping (const Steinberg::TUID iid, void** obj);
};

} // namespace veskplugin
