/*
 * Draws a 40-character bar on stderr, redrawn only when the whole percentage changes, and wipes it
 * at the end.
 */
#include "vesk-render/progress.h"

#include <cstdio>
#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
 #define VESK_STDERR_IS_TERMINAL (_isatty (_fileno (stderr)) != 0)
#else
 #include <unistd.h>
 #define VESK_STDERR_IS_TERMINAL (isatty (STDERR_FILENO) != 0)
#endif

namespace veskhost
{

// A total of at least 1 keeps the percentage from dividing by zero.
Progress::Progress (juce::int64 totalSamples)
    : total (juce::jmax<juce::int64> (1, totalSamples)),
      startMs (juce::Time::getMillisecondCounter()),
      terminal (VESK_STDERR_IS_TERMINAL)
{
}

void Progress::update (juce::int64 done)
{
    if (! terminal || juce::Time::getMillisecondCounter() - startMs < 1000)
        return;
    // At 48128 of 96064 samples this is 50, which fills 20 of the 40 places. Passing more than the
    // total would make the count of dots negative.
    const int percent = (int) (100 * done / total);
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    shown = true;
    const int filled = percent * 40 / 100;
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (40 - filled), '.') << "] "
              << percent << "%" << std::flush;
}

void Progress::finish()
{
    // The longest line is 47 characters, at 100%, so 48 spaces cover it.
    if (shown)
        std::cerr << "\r" << std::string (48, ' ') << "\r" << std::flush;
}

} // namespace veskhost
