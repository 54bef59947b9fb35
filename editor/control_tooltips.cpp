/*
 * Writes a control's tooltip from its spec and style, passing the limits and the default through
 * valueToText so that they read in the style's own form.
 */
#include "editor/control_tooltips.h"

#include "plugin/parameter_text.h"

namespace veskplugin
{

juce::String tooltipFor (const vesksuite::ParameterSpec& spec, vesksuite::ParameterStyle style, ControlKind kind)
{
    const juce::String name (spec.name);
    if (kind == ControlKind::segments)
    {
        const auto names = juce::StringArray::fromTokens (style.labels != nullptr ? style.labels : "", "|", "");
        juce::String choices;
        // The last name is joined with "or" and those between with commas: "Off or On",
        // "Chromatic, Major or Minor". Testing for the first name first keeps a single name free
        // of a separator.
        for (int k = 0; k < names.size(); ++k)
            choices << (k == 0 ? "" : k == names.size() - 1 ? " or " : ", ") << names[k];
        return name + ": " + choices + " (default " + valueToText (spec, style, spec.defaultValue) + ").\n"
               + "Click a choice, or step with the arrow keys.";
    }

    const auto range = valueToText (spec, style, spec.minimum) + " to " + valueToText (spec, style, spec.maximum);
    const juce::String how = kind == ControlKind::fader ? "Drag the cap up or down" : "Drag up or down";
    return name + ": " + range + " (default " + valueToText (spec, style, spec.defaultValue) + ").\n" + how
           + ", turn the wheel or use the arrow keys; Shift for fine steps.\n"
             "Double-click resets; click the value to type one.";
}

} // namespace veskplugin
