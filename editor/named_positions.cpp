/*
 * Converts between a control's value and a list of names spaced one unit apart from its minimum.
 * The list is looked up by product and parameter id and then handed to both directions; an empty
 * list gives empty text and no value.
 */
#include "editor/named_positions.h"

#include <cmath>
#include <cstring>

namespace veskplugin
{

namespace
{
struct PositionRow
{
    int productId;
    const char* parameterId;
    const char* names;
};

// The vowels by their formants (800/1150 Hz is an open A, 300/2200 Hz a closed I);
// the table families by their spectra: falling harmonics, odd ones, a moving bump.
constexpr PositionRow positionRows[] {
    { 20, "vowel", "A|E|I|O|U" },
    { 58, "table", "Bright|Hollow|Formant" },
};
} // namespace

juce::StringArray namedPositionsOf (int productId, const vesksuite::ParameterSpec& spec)
{
    for (const auto& row : positionRows)
        if (row.productId == productId && spec.id != nullptr && std::strcmp (row.parameterId, spec.id) == 0)
            return juce::StringArray::fromTokens (row.names, "|", "");
    return {};
}

juce::String positionText (const juce::StringArray& names, float minimum, double value)
{
    if (names.isEmpty())
        return {};
    const double position = juce::jlimit (0.0, (double) (names.size() - 1), value - (double) minimum);
    // At the top value below is already the last index and percent is 0, so names[below + 1] is
    // not reached. With minimum 0, the value 1.4 gives below 1 and percent 40: "E to I 40 %".
    const int below = juce::jmin ((int) std::floor (position), names.size() - 1);
    const int percent = (int) std::lround (100.0 * (position - below));
    if (percent == 0)
        return names[below];
    // A fraction of 0.995 or more rounds to 100 and reads as the next name alone.
    if (percent == 100)
        return names[below + 1];
    return names[below] + " to " + names[below + 1] + " " + juce::String (percent) + " %";
}

std::optional<double> positionFromText (const juce::StringArray& names, float minimum, const juce::String& text)
{
    const int index = names.indexOf (text.trim(), true);
    if (index < 0)
        return std::nullopt;
    return (double) minimum + index;
}

} // namespace veskplugin
