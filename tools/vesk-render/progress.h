#pragma once

#include <juce_core/juce_core.h>

namespace veskhost
{

// A progress bar on stderr, shown only when the render has taken more than a
// second and stderr is a terminal (never in logs or pipes).
class Progress
{
public:
    explicit Progress (juce::int64 totalSamples);
    void update (juce::int64 done);
    void finish();

private:
    juce::int64 total;
    juce::uint32 startMs;
    bool terminal;
    bool shown = false;
    int lastPercent = -1;
};

} // namespace veskhost
