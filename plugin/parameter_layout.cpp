/*
 * Builds the parameter set a host sees from a product's descriptor. makeParameterLayout walks the
 * descriptor's entries and gives each a range shaped by skewForUnit and the text conversions from
 * textAttributesFor, then appends the bypass switch. The conversions are closures that run later,
 * when text is needed, so they carry their own copies of the spec and style.
 */
#include "plugin/parameter_layout.h"

#include "plugin/parameter_text.h"

#include <cstring>

namespace veskplugin
{

float skewForUnit (const char* unit)
{
    // With 0.45, half of the control's travel covers about the lowest 21 percent of the span (0.5
    // to the power 1 / 0.45); 1 is linear.
    if (unit != nullptr && (std::strcmp (unit, "Hz") == 0 || std::strcmp (unit, "ms") == 0))
        return 0.45f;
    return 1.0f;
}

juce::AudioParameterFloatAttributes textAttributesFor (int productId, const vesksuite::ParameterSpec& spec)
{
    const auto style = vesksuite::parameterStyleOf (productId, spec);
    // Text that cannot be read sets the parameter to its default, since this callback has to
    // return some float.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([spec, style] (float value, int maximumLength)
                                      {
                                          const auto text = valueToText (spec, style, value);
                                          return maximumLength > 0 ? text.substring (0, maximumLength) : text;
                                      })
        .withValueFromStringFunction ([spec, style] (const juce::String& text)
                                      { return textToValue (spec, style, text, BareNumber::plain).value_or (spec.defaultValue); });
}

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout (int productId,
                                                                         const vesksuite::ProductDescriptor& descriptor)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int n = 0; n < descriptor.parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        const juce::NormalisableRange<float> range (spec.minimum, spec.maximum, 0.001f, skewForUnit (spec.unit), false);
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 1 }, spec.name, range,
                                                                 spec.defaultValue, textAttributesFor (productId, spec)));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassParameterId, 1 }, "Bypass", false));
    return layout;
}

} // namespace veskplugin
