#pragma once

#include "catalog/product_descriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace veskhost
{

// A hosted parameter with the id our processor gave it. A VST3 host only sees a
// numeric parameter id; for a Vesk bundle the catalogue tells which id it stands for.
struct HostedParameter
{
    juce::String id;
    juce::AudioProcessorParameter* parameter = nullptr;
    bool inCatalogue = false;        // false for bypass and foreign plug-ins
    bool isProgramChange = false;    // the program list's own parameter, which hosts show as a menu
    vesksuite::ParameterSpec spec {}; // the catalogue entry when inCatalogue
};

struct HostedProduct
{
    int productId = -1; // -1: not a Vesk product
    vesksuite::ProductDescriptor descriptor {};
    std::vector<HostedParameter> parameters;

    const HostedParameter* find (const juce::String& id) const;
};

// Recognises the product by the name the bundle reports and pairs every hosted
// parameter with its catalogue entry.
HostedProduct identifyProduct (juce::AudioPluginInstance& instance);

} // namespace veskhost
