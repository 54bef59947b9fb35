#include "editor/frame_clock.h"

namespace veskplugin
{

namespace
{
// How early a tick may come: a few milliseconds, less than half of any screen's
// frame, so that at 60 frames a second every second frame ticks for 30 ticks.
constexpr double earlyMs = 4.0;
} // namespace

FrameClock::FrameClock (juce::Component& owner, int rateHz, std::function<void()> t)
    : period (1000.0 / (double) juce::jmax (1, rateHz)),
      tick (std::move (t)),
      attachment (&owner, [this] { frame (juce::Time::getMillisecondCounterHiRes()); })
{
}

void FrameClock::frame (double nowMs)
{
    if (nowMs < due - earlyMs)
        return;
    due = nowMs - due > period ? nowMs + period : due + period;
    tick();
}

} // namespace veskplugin
