#pragma once

#include "vesk-render/render_options.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace veskhost
{

// What a render and a snapshot read before they load the module: the audio to play
// (its rate is the run's unless --rate says otherwise) and the --state-in state.
struct RenderInputs
{
    std::optional<juce::AudioBuffer<float>> audio;
    double rate = 48000.0;
    juce::MemoryBlock state;
};

// Reads `audioFile` (none when it is the empty file) and the state the options
// name. Returns nothing and sets error on the first that cannot be read.
std::optional<RenderInputs> readRenderInputs (const RenderOptions& options, const juce::File& audioFile,
                                              juce::String& error);

} // namespace veskhost
