/*
 * Turns linear peaks into decibel readings that rise at once and fall with time. StereoMeter
 * passes each channel's peak to PeakMeter::update, which moves the bar first and then the held
 * peak, since the held peak may not sink below the bar.
 */
#include "editor/peak_meter.h"

#include <algorithm>
#include <cmath>

namespace veskplugin
{

float peakToDb (float peak)
{
    if (! std::isfinite (peak) || peak <= 0.0f)
        return PeakMeter::floorDb;
    return std::clamp (20.0f * std::log10 (peak), PeakMeter::floorDb, PeakMeter::ceilingDb);
}

void PeakMeter::update (float peak, float seconds)
{
    const float db = peakToDb (peak);
    const float fall = fallDbPerSecond * std::max (0.0f, seconds);

    // At 20 dB per second, a bar at -6 dB falls to -16 dB after half a second of silence; a louder
    // peak takes over immediately.
    levelDb = std::max (db, std::max (floorDb, levelDb - fall));

    if (db >= heldDb)
    {
        heldDb = db;
        holdLeft = holdSeconds;
    }
    else if (holdLeft > 0.0f)
    {
        // The reading that uses up the hold leaves the held peak where it is; the fall starts with
        // the next one.
        holdLeft -= seconds;
    }
    else
    {
        heldDb = std::max (levelDb, heldDb - fall);
    }
}

void StereoMeter::update (float leftPeak, float rightPeak, float seconds)
{
    channels[0].update (leftPeak, seconds);
    channels[1].update (rightPeak, seconds);
    // Full scale is a clip; a peak that is not a number says nothing.
    clipped = clipped || leftPeak >= 1.0f || rightPeak >= 1.0f;
}

bool StereoMeter::differsFrom (const StereoMeter& before) const noexcept
{
    // A twentieth of a decibel is below what the bars and figures show.
    constexpr float shownStep = 0.05f;
    if (clipped != before.clipped)
        return true;
    for (size_t c = 0; c < 2; ++c)
        if (std::abs (channels[c].levelDb - before.channels[c].levelDb) > shownStep
            || std::abs (channels[c].heldDb - before.channels[c].heldDb) > shownStep)
            return true;
    return false;
}

float StereoMeter::heldDb() const noexcept
{
    return std::max (channels[0].heldDb, channels[1].heldDb);
}

} // namespace veskplugin
