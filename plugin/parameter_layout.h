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

// How many steps of a parameter's value make one of its units: a thousand, or for
// a range narrower than 1 the smallest power of ten that gives it a thousand steps
// or more. Every step count is a multiple of a thousand, so every value a coarser
// step allowed is still one the parameter can hold.
double stepsPerUnitFor (float minimum, float maximum);
// The same as the step itself.
float stepForRange (float minimum, float maximum);

// The host range of one parameter: its catalogue range on the grid of its steps,
// skewed for frequencies and times; a host's normalised round trip of the default
// gives the default exactly.
juce::NormalisableRange<float> rangeFor (const vesksuite::ParameterSpec& spec);

// Frequencies and times get a skewed range so the low end gets more travel.
float skewForUnit (const char* unit);

} // namespace veskplugin
