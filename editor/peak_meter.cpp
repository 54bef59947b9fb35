/*
 * Turns linear peaks into dB on a limited scale and moves a meter's bar and its held peak by the
 * time elapsed.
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

    // With seconds at 0.05 the fall is 1 dB: from -10, a -30 peak leaves the bar at -11.
    levelDb = std::max (db, std::max (floorDb, levelDb - fall));

    if (db >= heldDb)
    {
        heldDb = db;
        holdLeft = holdSeconds;
    }
    else if (holdLeft > 0.0f)
    {
        holdLeft -= seconds;
    }
    else
    {
        heldDb = std::max (levelDb, heldDb - fall);
    }
}

} // namespace veskplugin
