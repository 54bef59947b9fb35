#include "editor/editor.h"
#include "editor/hover_tooltips.h"

#include <gtest/gtest.h>

using veskplugin::HoverTooltips;

namespace
{
juce::MouseEvent eventOn (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, {}, now, 0, false);
}

int tooltipWindowsIn (juce::Component& parent)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        count += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
    return count;
}
} // namespace

// The tooltip window exists while the pointer is over the component or one of its
// controls, one at a time, and goes once the pointer has left (here the real
// pointer is nowhere near the component, which is on no screen).
TEST (HoverTooltips, ExistOnlyWhileThePointerIsOver)
{
    juce::Component owner, control;
    owner.setBounds (0, 0, 200, 100);
    owner.addAndMakeVisible (control);
    control.setBounds (10, 10, 50, 20);
    HoverTooltips tooltips (owner, 600);
    auto& listener = static_cast<juce::MouseListener&> (tooltips);
    EXPECT_FALSE (tooltips.isActive());
    EXPECT_EQ (tooltipWindowsIn (owner), 0);

    listener.mouseEnter (eventOn (owner));
    listener.mouseEnter (eventOn (control));
    EXPECT_TRUE (tooltips.isActive());
    EXPECT_EQ (tooltipWindowsIn (owner), 1);

    listener.mouseExit (eventOn (control));
    EXPECT_TRUE (tooltips.isActive()); // decided once the pointer has entered what comes next
    tooltips.handleUpdateNowIfNeeded();
    EXPECT_FALSE (tooltips.isActive());
    EXPECT_EQ (tooltipWindowsIn (owner), 0);
}

// An editor that nobody points at has no tooltip window polling the pointer.
TEST (HoverTooltips, AnEditorAtRestHasNone)
{
    veskplugin::Processor processor (48);
    veskplugin::Editor editor (processor);
    EXPECT_FALSE (editor.hasTooltipWindow());
    EXPECT_EQ (tooltipWindowsIn (editor), 0);
}
