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

// The step a parameter's value moves in, in plain units: 0.001, or for a range
// narrower than 1 the largest power of ten at most a thousandth of it, so that a
// small range still has a thousand values and every value a coarser step allowed
// is still one the parameter can hold.
float stepForRange (float minimum, float maximum);

// A parameter's range: its ends, its step and, for times and frequencies, its skew.
juce::NormalisableRange<float> rangeFor (const vesksuite::ParameterSpec& spec);

// Frequencies and times get a skewed range so the low end gets more travel.
float skewForUnit (const char* unit);

} // namespace veskplugin
