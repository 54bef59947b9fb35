#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veskplugin
{

// The editor's display clock: ticks at a steady rate, carried by the window's own
// frame callback (which the framework runs anyway, to paint), so that the editor
// adds no timer of its own to wake the message thread. Between frames nothing
// runs; a window that has no frames (not on the screen) gets no ticks.
class FrameClock
{
public:
    FrameClock (juce::Component& owner, int rateHz, std::function<void()> tick);

    // One frame at `nowMs` (a millisecond clock): ticks when a tick is due. Frames
    // come at the screen's rate, so a tick is due a little early rather than a
    // whole frame late; after a stall the clock starts again from now rather than
    // catching up.
    void frame (double nowMs);

    double periodMs() const noexcept { return period; }

private:
    const double period;
    const std::function<void()> tick;
    double due = 0.0;
    juce::VBlankAttachment attachment;
};

} // namespace veskplugin
