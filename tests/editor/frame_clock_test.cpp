#include "editor/frame_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using veskplugin::FrameClock;

namespace
{
// Ten seconds of frames at a screen's rate, each `jitterMs` early or late in turn;
// the ticks counted and the shortest time between two of them.
struct Run
{
    int ticks = 0;
    double shortestMs = 1.0e9;
};

Run runFrames (double screenHz, double jitterMs, double seconds = 10.0)
{
    juce::Component owner;
    Run run;
    double lastTick = -1.0e9, now = 0.0;
    FrameClock clock (owner, 30, [&]
                      {
                          ++run.ticks;
                          run.shortestMs = std::min (run.shortestMs, now - lastTick);
                          lastTick = now;
                      });
    const int frames = (int) std::lround (seconds * screenHz);
    for (int n = 0; n < frames; ++n)
    {
        now = 1000.0 + 1000.0 * n / screenHz + (n % 2 == 0 ? jitterMs : -jitterMs);
        clock.frame (now);
    }
    return run;
}
} // namespace

// Whatever the screen's rate, the display ticks 30 times a second on average (or
// at every frame of a slower screen), never at two frames in a row of a fast
// screen, and a screen whose frames come unevenly does not make it tick at every
// frame.
TEST (FrameClock, TicksAtItsOwnRateWhateverTheScreen)
{
    struct Case
    {
        double screenHz, jitterMs;
        int ticks;
    };
    for (const auto& c : { Case { 60.0, 0.0, 300 }, Case { 60.0, 1.5, 300 }, Case { 100.0, 0.0, 300 },
                           Case { 144.0, 0.0, 300 }, Case { 75.0, 0.0, 300 }, Case { 50.0, 0.0, 300 },
                           Case { 24.0, 0.0, 240 } })
    {
        const auto run = runFrames (c.screenHz, c.jitterMs);
        EXPECT_NEAR (run.ticks, c.ticks, 2) << c.screenHz << " Hz, jitter " << c.jitterMs;
        const double frameMs = 1000.0 / c.screenHz;
        EXPECT_GE (run.shortestMs, std::min (frameMs, 0.75 * 1000.0 / 30.0) - 2.0 * c.jitterMs - 1.0e-9)
            << c.screenHz << " Hz, jitter " << c.jitterMs;
    }
}

// After a stall (the message thread busy, the window off the screen) the clock
// goes on from where it is instead of ticking for every period it missed.
TEST (FrameClock, DoesNotCatchUpAfterAStall)
{
    juce::Component owner;
    int ticks = 0;
    FrameClock clock (owner, 30, [&] { ++ticks; });
    clock.frame (1000.0);
    EXPECT_EQ (ticks, 1);
    for (int n = 0; n < 6; ++n) // a tenth of a second of frames, two seconds later
        clock.frame (3000.0 + n * 1000.0 / 60.0);
    EXPECT_LE (ticks, 4);
    EXPECT_GE (ticks, 3);
}
