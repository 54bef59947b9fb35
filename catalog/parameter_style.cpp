/*
 * Works out how a parameter's value is shown and stepped: an explicit table entry decides first,
 * then the unit and range. It keeps no state, and the labels it returns are literals that need no
 * freeing.
 */
#include "parameter_style.h"

#include <cmath>
#include <cstring>

namespace vesksuite
{

namespace
{
// Matched on product and parameter id together, so an entry for "drive" on one product would leave
// "drive" on the others alone.
struct StyleRow
{
    int productId;
    const char* parameterId;
    ValueStyle style;
    const char* labels;
};

// The parameters that the engines read as whole numbers or switches (they round
// them, or compare them with the half step), and the organ's drawbars.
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
};

bool isUnitless (const char* unit)
{
    return unit == nullptr || *unit == 0;
}
} // namespace

ParameterStyle parameterStyleOf (int productId, const ParameterSpec& spec)
{
    // Unused descriptor slots have a null id, which strcmp must not be given.
    if (spec.id == nullptr)
        return {};

    // Has to come before the range test: "pan" of product 45 runs from 0 to 1 without a unit and
    // would otherwise become a percentage instead of Off and On.
    for (const auto& row : styleRows)
        if (row.productId == productId && std::strcmp (row.parameterId, spec.id) == 0)
            return { row.style, row.labels };

    // Both ends must lie within 2: "softness" (0.5 to 2) is a fraction, "fold" (1 to 12) stays an
    // amount.
    if (isUnitless (spec.unit) && std::fabs (spec.minimum) <= 2.0f && std::fabs (spec.maximum) <= 2.0f)
        return { ValueStyle::fraction, nullptr };
    return {};
}

} // namespace vesksuite
