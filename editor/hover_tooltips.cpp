#include "editor/hover_tooltips.h"

namespace veskplugin
{

HoverTooltips::HoverTooltips (juce::Component& o, int delayMs) : owner (o), delay (delayMs)
{
    owner.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    cancelPendingUpdate();
    owner.removeMouseListener (this);
}

void HoverTooltips::mouseEnter (const juce::MouseEvent&)
{
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delay);
}

// Moving from one control to the next leaves one before it enters the other, so
// whether the pointer is still over the component is asked once both are done.
void HoverTooltips::mouseExit (const juce::MouseEvent&)
{
    triggerAsyncUpdate();
}

void HoverTooltips::handleAsyncUpdate()
{
    if (! owner.isMouseOverOrDragging (true))
        window.reset();
}

} // namespace veskplugin
