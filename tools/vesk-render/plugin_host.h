#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace veskhost
{

// The file a VST3 host opens for a bundle: the bundle folder itself, or on Windows
// the module inside it (Contents/x86_64-win/<name>.vst3).
juce::File moduleFileOf (const juce::File& bundle);

// Loads a VST3 bundle through JUCE's own VST3 hosting, exactly as a host would.
// On failure returns null and describes why in errorMessage.
std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::File& bundle, double sampleRate,
                                                       int blockSize, juce::String& errorMessage);

} // namespace veskhost
