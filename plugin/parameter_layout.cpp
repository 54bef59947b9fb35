#include "plugin/parameter_layout.h"

#include <cstring>

namespace veskplugin
{

float skewForUnit (const char* unit)
{
    if (unit != nullptr && (std::strcmp (unit, "Hz") == 0 || std::strcmp (unit, "ms") == 0))
        return 0.45f;
    return 1.0f;
}

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout (const vesksuite::ProductDescriptor& descriptor)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int n = 0; n < descriptor.parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        const juce::NormalisableRange<float> range (spec.minimum, spec.maximum, 0.001f, skewForUnit (spec.unit), false);
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 1 },
                                                                 spec.name, range, spec.defaultValue));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassParameterId, 1 }, "Bypass", false));
    return layout;
}

} // namespace veskplugin
