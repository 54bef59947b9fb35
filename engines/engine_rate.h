#pragma once

#include <algorithm>
#include <cmath>

namespace vesksuite
{

// The one sample-rate rule that the processor and every engine share. Engines run
// at the host's true rate anywhere in this range and size their lines and tables
// for its top; outside it the processor passes the audio through unchanged rather
// than run a mis-tuned effect.
constexpr double minimumEngineRate = 8000.0;
constexpr double maximumEngineRate = 768000.0;
constexpr double defaultEngineRate = 48000.0;

inline bool isSupportedRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= minimumEngineRate && rate <= maximumEngineRate;
}

// The rate an engine prepares at: the true rate when supported, the nearest end of
// the range otherwise, 48 kHz for a rate that is not a finite number.
inline double engineRate (double rate) noexcept
{
    return std::isfinite (rate) ? std::clamp (rate, minimumEngineRate, maximumEngineRate) : defaultEngineRate;
}

} // namespace vesksuite
