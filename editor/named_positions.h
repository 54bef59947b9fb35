#pragma once

#include "catalog/product_descriptor.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace veskplugin
{

// Continuous controls whose engine blends between named positions (the vowels of
// 20, the table families of 58): they must stay continuous, so the panel names
// the positions instead, and what lies between them as a blend of the two.
// Empty for every other parameter.
juce::StringArray namedPositionsOf (int productId, const vesksuite::ParameterSpec&);

// "E", or "E to I 40 %" for a value 40 % of the way from E to I.
juce::String positionText (const juce::StringArray& names, float minimum, double value);

// A position's name, typed in any case; anything else is no position.
std::optional<double> positionFromText (const juce::StringArray& names, float minimum, const juce::String& text);

} // namespace veskplugin
