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
    steps     // moves in whole steps on the panel, though the engine takes fractions (drawbars)
};

struct ParameterStyle
{
    ValueStyle style = ValueStyle::amount;
    // named: one label per whole step from the minimum, separated by '|';
    // count: the noun in singular and plural ("voice|voices"); otherwise null.
    const char* labels = nullptr;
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
