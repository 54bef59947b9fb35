#pragma once

#include "catalog/product_descriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace veskplugin
{

inline constexpr const char* bypassParameterId = "bypass";

// One float parameter per descriptor entry, in order, then the bypass switch.
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout (const vesksuite::ProductDescriptor& descriptor);

// Frequencies and times get a skewed range so the low end gets more travel.
float skewForUnit (const char* unit);

} // namespace veskplugin
