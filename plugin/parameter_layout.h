#pragma once

#include "catalog/product_descriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace veskplugin
{

inline constexpr const char* bypassParameterId = "bypass";

// One float parameter per descriptor entry, in order, then the bypass switch. Each
// float shows and reads its value as the product's panel does (plugin/parameter_text.h).
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout (int productId,
                                                                         const vesksuite::ProductDescriptor& descriptor);

// The value-to-text and text-to-value of one parameter of a product.
juce::AudioParameterFloatAttributes textAttributesFor (int productId, const vesksuite::ParameterSpec& spec);

// Every float parameter moves in steps of a thousandth of its unit.
inline constexpr double stepsPerUnit = 1000.0;

// The host range of one parameter: its catalogue range in thousandths,
// skewed for frequencies and times; a host's normalised round trip of the default
// gives the default exactly.
juce::NormalisableRange<float> rangeFor (const vesksuite::ParameterSpec& spec);

// Frequencies and times get a skewed range so the low end gets more travel.
float skewForUnit (const char* unit);

} // namespace veskplugin
