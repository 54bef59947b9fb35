#include "plugin/parameter_layout.h"

#include "plugin/parameter_text.h"

#include <cmath>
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

double stepsPerUnitFor (float minimum, float maximum)
{
    constexpr double coarsest = 1000.0;
    const double span = (double) maximum - (double) minimum;
    if (! (span < 1.0) || ! (span > 0.0))
        return coarsest;
    // A hair below the exponent, so a span of 0.01 held as a float (a little
    // below 0.01) still counts as 0.01.
    return std::pow (10.0, std::ceil (std::log10 (coarsest / span) - 1e-6));
}

float stepForRange (float minimum, float maximum)
{
    return (float) (1.0 / stepsPerUnitFor (minimum, maximum));
}

juce::NormalisableRange<float> rangeFor (const vesksuite::ParameterSpec& spec)
{
    const float skew = skewForUnit (spec.unit);
    const float start = spec.minimum, end = spec.maximum, defaultValue = spec.defaultValue;

    const auto fromNormalised = [skew] (float low, float high, float proportion)
    {
        if (skew != 1.0f && proportion > 0.0f)
            proportion = std::exp (std::log (proportion) / skew);
        return low + (high - low) * proportion;
    };
    const auto toNormalised = [skew] (float low, float high, float value)
    {
        const float proportion = juce::jlimit (0.0f, 1.0f, (value - low) / (high - low));
        return skew == 1.0f ? proportion : std::pow (proportion, skew);
    };

    // A host hands the default back as the single-precision position it was given,
    // which lands a few millionths beside it: any value from that position or either
    // float neighbour of it is the default itself, so a default of 0 stays 0.
    const float defaultPosition = toNormalised (start, end, defaultValue);
    const float belowDefault = fromNormalised (start, end, std::nextafter (defaultPosition, 0.0f));
    const float aboveDefault = fromNormalised (start, end, std::nextafter (defaultPosition, 1.0f));
    const float nearLow = std::min (belowDefault, defaultValue), nearHigh = std::max (aboveDefault, defaultValue);

    // Every other value snaps to the nearest step: a thousandth, finer for a range
    // narrower than 1. Every range and default of the catalogue lies on that grid, so
    // it is counted from 0 and worked out in double precision: a value on it (250 Hz)
    // comes out as the float nearest to it rather than a step of float rounding
    // beside it, and 0 as 0.
    const double stepsPerUnit = stepsPerUnitFor (start, end);
    const auto snap = [defaultValue, nearLow, nearHigh, stepsPerUnit] (float low, float high, float value)
    {
        if (value >= nearLow && value <= nearHigh)
            return defaultValue;
        const double steps = std::floor ((double) value * stepsPerUnit + 0.5);
        return juce::jlimit (low, high, (float) (steps / stepsPerUnit));
    };

    juce::NormalisableRange<float> range (start, end, fromNormalised, toNormalised, snap);
    // The step and skew stay readable, as for any range: hosts count steps from them.
    range.interval = (float) (1.0 / stepsPerUnit);
    range.skew = skew;
    range.symmetricSkew = false;
    return range;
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
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, 1 }, spec.name, rangeFor (spec),
                                                                 spec.defaultValue, textAttributesFor (productId, spec)));
    }

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassParameterId, 1 }, "Bypass", false));
    return layout;
}

} // namespace veskplugin
