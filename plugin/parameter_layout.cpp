#include "plugin/parameter_layout.h"

#include "plugin/parameter_text.h"

#include <cmath>
#include <cstring>

namespace veskplugin
{

float skewForUnit (const char* unit)
{
    if (unit != nullptr && (std::strcmp (unit, "Hz") == 0 || std::strcmp (unit, "ms") == 0))
        return 0.45f;
    return 1.0f;
}

namespace
{
constexpr double coarsestStep = 0.001;

// The step of a range narrower than 1, a power of ten, exactly as a double.
double fineStepFor (double span)
{
    // A hair above the exponent, so a span of 0.01 held as a float (a little
    // below 0.01) still counts as 0.01.
    return std::pow (10.0, std::floor (std::log10 (span * coarsestStep) + 1e-6));
}
} // namespace

float stepForRange (float minimum, float maximum)
{
    const double span = (double) maximum - (double) minimum;
    if (! (span < 1.0) || ! (span > 0.0))
        return (float) coarsestStep;
    return (float) fineStepFor (span);
}

juce::NormalisableRange<float> rangeFor (const vesksuite::ParameterSpec& spec)
{
    const float step = stepForRange (spec.minimum, spec.maximum);
    const juce::NormalisableRange<float> plain (spec.minimum, spec.maximum, step, skewForUnit (spec.unit), false);
    if (step == (float) coarsestStep)
        return plain;

    // A fine step taken in single precision would land the ends and the values
    // between a unit of the last place beside the decimal grid: the grid is worked
    // out in double precision instead, and the ends are held as they are.
    const double fine = fineStepFor ((double) spec.maximum - (double) spec.minimum);
    juce::NormalisableRange<float> range (
        spec.minimum, spec.maximum, [plain] (float, float, float proportion) { return plain.convertFrom0to1 (proportion); },
        [plain] (float, float, float value) { return plain.convertTo0to1 (value); },
        [fine] (float start, float end, float value)
        {
            if (! (value > start))
                return start;
            if (! (value < end))
                return end;
            const double steps = std::floor (((double) value - (double) start) / fine + 0.5);
            return juce::jlimit (start, end, (float) ((double) start + steps * fine));
        });
    // What hosts and controls read of the range.
    range.interval = step;
    range.skew = plain.skew;
    return range;
}

juce::AudioParameterFloatAttributes textAttributesFor (int productId, const vesksuite::ParameterSpec& spec)
{
    const auto style = vesksuite::parameterStyleOf (productId, spec);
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
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 1 }, spec.name, rangeFor (spec),
                                                                 spec.defaultValue, textAttributesFor (productId, spec)));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassParameterId, 1 }, "Bypass", false));
    return layout;
}

} // namespace veskplugin
