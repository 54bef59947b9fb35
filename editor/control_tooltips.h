#pragma once

#include "catalog/parameter_style.h"

#include <juce_core/juce_core.h>

namespace veskplugin
{

// How a control is worked: each kind takes the mouse, the wheel and the keys its
// own way.
enum class ControlKind { knob, fader, segments };

// The tooltip of one control: what it sets, over which range and from which
// default, then how to move it finely, reset it and type a value.
juce::String tooltipFor (const vesksuite::ParameterSpec&, vesksuite::ParameterStyle, ControlKind);

} // namespace veskplugin
