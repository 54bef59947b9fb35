/*
 * Gives a control its caption, which for the six bands of product 15 is worked out from the
 * current frequency scale.
 */
#include "editor/band_captions.h"

#include "engines/dynamics/equaliser_bands.h"

namespace veskplugin
{

juce::String captionFor (int productId, const vesksuite::ProductDescriptor& descriptor, int position, const float* values)
{
    constexpr int scalePosition = 6;
    if (productId != 15 || position < 0 || position >= 6 || descriptor.parameterCount <= scalePosition)
        return descriptor.parameters[position].name;

    // Written as the names are: whole hertz, or kilohertz without trailing zeros
    // ("810 Hz", "2.4 kHz", "18 kHz").
    const double centre = vesksuite::sixBandCentres[position] * (double) values[scalePosition];
    // From 999.5 on, rounding would give "1000 Hz", so kilohertz take over there.
    if (centre < 999.5)
        return juce::String (juce::roundToInt (centre)) + " Hz";
    auto kilohertz = juce::String (centre / 1000.0, 2);
    // 2400 gives "2.40", then "2.4"; 10000 gives "10.00", then "10.", where the point stops the
    // loop before it takes the zero of the 10.
    while (kilohertz.endsWithChar ('0'))
        kilohertz = kilohertz.dropLastCharacters (1);
    return kilohertz.trimCharactersAtEnd (".") + " kHz";
}

} // namespace veskplugin
