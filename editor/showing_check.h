#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veskplugin
{

// Whether a component shows on the screen, cheap enough to ask on every tick:
// its own and its parents' visibility are plain flags, but whether the window is
// minimised is a question to the window system, so that is asked only every
// eighth time and remembered in between.
class ShowingCheck
{
public:
    bool operator() (const juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;
        auto* peer = component.getPeer();
        if (peer == nullptr)
            return false;
        if (asked++ % 8 == 0)
            minimised = peer->isMinimised();
        return ! minimised;
    }

private:
    unsigned asked = 0;
    bool minimised = false;
};

} // namespace veskplugin
