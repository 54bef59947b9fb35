#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace veskhost
{

// Loads a VST3 bundle through JUCE's own VST3 hosting, exactly as a host would.
// On failure returns null and describes why in errorMessage.
std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::File& bundle, double sampleRate,
                                                       int blockSize, juce::String& errorMessage);

} // namespace veskhost
