#pragma once

// The ports of a product's LV2 plug-in, shared by the module and the generator of
// its bundle description, so that both always number them alike. Free of JUCE and
// of the LV2 headers: the generator is a plain program over the catalogue.
namespace vesklv2
{

// Port indices, in this order: the audio inputs (effects only), the two audio
// outputs, one control input per catalogue parameter in descriptor order, the
// enable switch (the host's bypass), the reported latency, for instruments the
// MIDI input, and the host's freewheeling (offline rendering) flag, last so that
// the ports before it keep the numbers sessions saved. An absent port is -1.
struct PortLayout
{
    int audioInputs = 0; // ports 0 and 1 when there are two
    int firstAudioOutput = 0;
    int firstParameter = 0;
    int parameterCount = 0;
    int enable = -1;
    int latency = -1;
    int midiInput = -1;
    int freeWheeling = -1;
    int portCount = 0;

    bool isParameter (int index) const { return index >= firstParameter && index < firstParameter + parameterCount; }
};

PortLayout portLayoutOf (int productId);

// The fixed ports' symbols. No parameter id of the catalogue uses one of them.
inline constexpr const char* audioInputSymbols[] = { "audio_in_1", "audio_in_2" };
inline constexpr const char* audioOutputSymbols[] = { "audio_out_1", "audio_out_2" };
inline constexpr const char* enableSymbol = "enable";
inline constexpr const char* latencySymbol = "latency";
inline constexpr const char* midiInputSymbol = "midi_in";
inline constexpr const char* freeWheelingSymbol = "freewheel";

// The key under which the plug-in's state travels in a host's LV2 state: the same
// bytes as the VST3 state.
inline constexpr const char* stateKeyUri = "https://veskaudio.com/lv2/state";

} // namespace vesklv2
