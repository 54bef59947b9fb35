#pragma once

#include "catalog/parameter_style.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace veskplugin
{

// What a number typed without a unit means.
enum class BareNumber
{
    plain, // the parameter's plain value (what hosts and command lines send)
    shown  // the number in the unit the value box shows (percent for fractions)
};

// The text a person reads for a plain value: the unit's precision for the value's
// magnitude, kHz above 1000 Hz, seconds above 1000 ms, milliseconds below 1 s,
// fractions in percent, names and whole numbers for choices. Never float noise.
juce::String valueToText (const vesksuite::ParameterSpec&, vesksuite::ParameterStyle, float value);

// The inverse: a number with or without a unit ("1k", "6.5 kHz", "-3 dB", "250ms",
// "35 %", "4:1"), or a choice's name ("Minor", "A", "On"). The result lies in the
// parameter's range; text that says nothing usable gives no value.
std::optional<float> textToValue (const vesksuite::ParameterSpec&, vesksuite::ParameterStyle,
                                  const juce::String& text, BareNumber);

} // namespace veskplugin
