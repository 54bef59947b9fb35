#pragma once

#include "vesk-render/hosted_product.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace veskhost
{

// Loads an impulse-response file into a hosted cabinet product (53) as the editor's
// LOAD IR button does: the file becomes a response by the plug-in's own import
// rules, and reaches the module through its stored state, as a saved session
// would bring it back. On failure returns false with the reason in `error`.
bool importImpulseResponse (juce::AudioPluginInstance& instance, const HostedProduct& product, const juce::File& file,
                            double sampleRate, juce::String& error);

} // namespace veskhost
