#pragma once

#include "product_descriptor.h"

namespace vesksuite
{

// How a parameter's value reads and moves on a panel and in a host. The stored
// value is always the plain number of the parameter's range; the style only
// says how a person sees and steps it.
enum class ValueStyle
{
    amount,   // a continuous value in its unit ("6.50 kHz", "-6.0 dB")
    fraction, // a unitless proportion, shown in percent ("35 %")
    count,    // the engine rounds it to a whole number ("6 voices")
    named,    // the engine rounds it to a whole step, each step has a name ("Minor", "On")
    steps,    // moves in whole steps on the panel, though the engine takes fractions (drawbars)
    positions, // continuous, blending between named positions ("E", "E to I 40 %")
    pan,      // a left-right position from -1 to 1 ("L 30", "C", "R 30")
    gain      // a multiplying factor ("2.50x"): a drive into a saturator, an operator's ratio
};

struct ParameterStyle
{
    ValueStyle style = ValueStyle::amount;
    // named: one label per whole step from the minimum, separated by '|';
    // count: the noun in singular and plural ("voice|voices"); positions: one name
    // per whole step from the minimum; otherwise null.
    const char* labels = nullptr;
    // gain: what the engine adds to the value before it multiplies by it (a drive
    // of 0 that multiplies by 1 shows "1.00x").
    float gainOffset = 0.0f;
};

// The style of one parameter of a product: from the catalogue's table of choices,
// counts and stepped controls, else a unitless value within +-2 is a fraction and
// everything else an amount in its unit.
ParameterStyle parameterStyleOf (int productId, const ParameterSpec& spec);

// True for the styles that the panel moves in whole steps.
inline bool movesInWholeSteps (ValueStyle style)
{
    return style == ValueStyle::count || style == ValueStyle::named || style == ValueStyle::steps;
}

} // namespace vesksuite
