#include "parameter_style.h"

#include <cmath>
#include <cstring>

namespace vesksuite
{

namespace
{
struct StyleRow
{
    int productId;
    const char* parameterId;
    ValueStyle style;
    const char* labels;
    float gainOffset = 0.0f;
};

// The parameters that the engines read as whole numbers or switches (they round
// them, or compare them with the half step), the organ's drawbars, the continuous
// controls that blend between named positions, the pans and balances, and the
// unitless drives and ratios that multiply.
const StyleRow styleRows[] = {
    { 30, "bits", ValueStyle::count, "bit|bits" },
    { 41, "voices", ValueStyle::count, "voice|voices" },
    { 42, "throughzero", ValueStyle::named, "Off|On" },
    { 43, "stages", ValueStyle::count, "stage|stages" },
    { 44, "fast", ValueStyle::named, "Slow|Fast" },
    { 45, "pan", ValueStyle::named, "Off|On" },
    { 50, "key", ValueStyle::named, "C|C#|D|D#|E|F|F#|G|G#|A|A#|B" },
    { 50, "scale", ValueStyle::named, "Chromatic|Major|Minor" },
    { 51, "key", ValueStyle::named, "C|C#|D|D#|E|F|F#|G|G#|A|A#|B" },
    { 51, "scale", ValueStyle::named, "Chromatic|Major|Minor" },
    { 60, "draw16", ValueStyle::steps, nullptr },
    { 60, "draw513", ValueStyle::steps, nullptr },
    { 60, "draw8", ValueStyle::steps, nullptr },
    { 60, "draw4", ValueStyle::steps, nullptr },
    { 60, "draw223", ValueStyle::steps, nullptr },
    { 60, "draw2", ValueStyle::steps, nullptr },
    { 60, "draw135", ValueStyle::steps, nullptr },
    { 60, "draw113", ValueStyle::steps, nullptr },
    { 60, "draw1", ValueStyle::steps, nullptr },
    { 60, "percharm", ValueStyle::named, "2nd|3rd" },

    // The vowels by their formants (800/1150 Hz is an open A, 300/2200 Hz a closed
    // I); the table families by their spectra: falling harmonics, odd ones, a moving
    // bump; the oscillators' saw-to-pulse blend; the FM graph's chain-to-pairs blend.
    { 20, "vowel", ValueStyle::positions, "A|E|I|O|U" },
    { 55, "shape", ValueStyle::positions, "Saw|Pulse" },
    { 56, "shape", ValueStyle::positions, "Saw|Pulse" },
    { 57, "algorithm", ValueStyle::positions, "Chain|Pairs" },
    { 58, "table", ValueStyle::positions, "Bright|Hollow|Formant" },

    // Positive values lean to the right: the taps' pans, and the balances that
    // lower the left channel above 0 and the right one below.
    { 39, "pan1", ValueStyle::pan, nullptr },
    { 39, "pan2", ValueStyle::pan, nullptr },
    { 39, "pan3", ValueStyle::pan, nullptr },
    { 39, "pan4", ValueStyle::pan, nullptr },
    { 46, "rotation", ValueStyle::pan, nullptr },
    { 47, "balance", ValueStyle::pan, nullptr },

    // Drives the engine multiplies by (the instruments by the drive plus 1), and the
    // operators' frequency ratios.
    { 33, "drive", ValueStyle::gain, nullptr },
    { 44, "drive", ValueStyle::gain, nullptr },
    { 56, "drive", ValueStyle::gain, nullptr, 1.0f },
    { 59, "drive", ValueStyle::gain, nullptr, 1.0f },
    { 62, "drive", ValueStyle::gain, nullptr, 1.0f },
    { 57, "ratio1", ValueStyle::gain, nullptr },
    { 57, "ratio2", ValueStyle::gain, nullptr },
    { 57, "ratio3", ValueStyle::gain, nullptr },
    { 57, "ratio4", ValueStyle::gain, nullptr },
};

bool isUnitless (const char* unit)
{
    return unit == nullptr || *unit == 0;
}
} // namespace

ParameterStyle parameterStyleOf (int productId, const ParameterSpec& spec)
{
    if (spec.id == nullptr)
        return {};

    for (const auto& row : styleRows)
        if (row.productId == productId && std::strcmp (row.parameterId, spec.id) == 0)
            return { row.style, row.labels, row.gainOffset };

    if (isUnitless (spec.unit) && std::fabs (spec.minimum) <= 2.0f && std::fabs (spec.maximum) <= 2.0f)
        return { ValueStyle::fraction, nullptr };
    return {};
}

} // namespace vesksuite
