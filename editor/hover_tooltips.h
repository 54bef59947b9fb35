#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veskplugin
{

// The tooltips of a component and its children. A tooltip window asks where the
// pointer is several times a second for as long as it exists, so it exists only
// while the pointer is over the component: made when the pointer comes in, gone
// once it has left.
class HoverTooltips final : public juce::MouseListener, private juce::AsyncUpdater
{
public:
    HoverTooltips (juce::Component& owner, int delayMs);
    ~HoverTooltips() override;

    bool isActive() const noexcept { return window != nullptr; }
    // Settles a pending exit now rather than from the message loop.
    using juce::AsyncUpdater::handleUpdateNowIfNeeded;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void handleAsyncUpdate() override;

    juce::Component& owner;
    const int delay;
    std::unique_ptr<juce::TooltipWindow> window;
};

} // namespace veskplugin
