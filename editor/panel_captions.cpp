/*
 * Picks a control's panel text in order: a short caption from the table, then for the bands of 15
 * a frequency worked out from the current values, else the descriptor's name.
 */
#include "editor/panel_captions.h"

#include "engines/dynamics/equaliser_bands.h"

namespace veskplugin
{

namespace
{
struct ShortCaption
{
    int productId;
    const char* parameterId;
    const char* caption;
};

constexpr ShortCaption shortCaptions[] {
    { 50, "key", "Key" },
    { 50, "scale", "Scale" },
    { 51, "key", "Key" },
    { 51, "scale", "Scale" },
};
} // namespace

juce::String captionFor (int productId, const vesksuite::ProductDescriptor& descriptor, int position, const float* values)
{
    const auto& spec = descriptor.parameters[position];
    for (const auto& row : shortCaptions)
        if (row.productId == productId && juce::String (row.parameterId) == spec.id)
            return row.caption;

    constexpr int scalePosition = 6;
    // values is read only past this test, which also makes sure that a parameter 6 exists to be
    // read.
    if (productId != 15 || position < 0 || position >= 6 || descriptor.parameterCount <= scalePosition)
        return spec.name;

    // Written as the names are: whole hertz, or kilohertz without trailing zeros
    // ("810 Hz", "2.4 kHz", "18 kHz").
    const double centre = vesksuite::sixBandCentres[position] * (double) values[scalePosition];
    // From 999.5 up, rounding would give "1000 Hz", so the value goes on as kilohertz: "1.00"
    // loses its zeros, then its point, and reads "1 kHz".
    if (centre < 999.5)
        return juce::String (juce::roundToInt (centre)) + " Hz";
    auto kilohertz = juce::String (centre / 1000.0, 2);
    while (kilohertz.endsWithChar ('0'))
        kilohertz = kilohertz.dropLastCharacters (1);
    return kilohertz.trimCharactersAtEnd (".") + " kHz";
}

} // namespace veskplugin
