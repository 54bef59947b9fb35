#pragma once

#include <array>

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

// A stereo pair of peak meters with a clip mark: the mark lights when either
// channel reaches full scale and stays lit until it is cleared (a click on the
// meter), so a clip between two glances is not missed.
struct StereoMeter
{
    std::array<PeakMeter, 2> channels;
    bool clipped = false;

    void update (float leftPeak, float rightPeak, float seconds);
    // True when a repaint would show something else than `before` does.
    bool differsFrom (const StereoMeter& before) const noexcept;
    float heldDb() const noexcept;
};

// A linear peak in dBFS, limited to the meter's scale; silence and values that are
// not finite read as the floor.
float peakToDb (float peak);

} // namespace veskplugin
