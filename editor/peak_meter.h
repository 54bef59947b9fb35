#pragma once

namespace veskplugin
{

// The ballistics of a peak meter read at the editor's timer rate: the bar jumps up
// to a new peak and falls smoothly; a held peak stays for a moment, then falls too.
struct PeakMeter
{
    static constexpr float floorDb = -90.0f;
    static constexpr float ceilingDb = 24.0f;
    static constexpr float fallDbPerSecond = 20.0f;
    static constexpr float holdSeconds = 1.0f;

    float levelDb = floorDb;
    float heldDb = floorDb;
    float holdLeft = 0.0f;

    // One reading of a linear peak, `seconds` after the previous one.
    void update (float peak, float seconds);
};

// A linear peak in dBFS, limited to the meter's scale; silence and values that are
// not finite read as the floor.
float peakToDb (float peak);

} // namespace veskplugin
