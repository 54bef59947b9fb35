#pragma once

#include <cmath>

// Notes of a key and scale, for pitch correction and harmony. Notes are MIDI note
// numbers (69 is A at 440 Hz) and may carry a fraction.
namespace vesksuite::pitchblocks
{

// The scales, as sets of semitones above the key: bit s is set when the scale has
// the note s semitones up. "scale" 0 is chromatic, 1 major, any other value minor.
constexpr unsigned scaleSets[] = {
    0b111111111111u, // chromatic
    0b101010110101u, // major: 0, 2, 4, 5, 7, 9, 11
    0b010110101101u, // minor: 0, 2, 3, 5, 7, 8, 10
};

inline unsigned scaleSet (int scale) noexcept
{
    return scale == 0 || scale == 1 ? scaleSets[scale] : scaleSets[2];
}

// The note of the scale on `key` (0 is C) nearest to `note`; of two equally near,
// the lower. Rounding halves away from zero, the chromatic scale gives the nearest
// whole note.
inline int nearestScaleNote (float note, int key, int scale) noexcept
{
    const auto centre = static_cast<int> (std::round (note));
    if (scale == 0)
        return centre;

    const auto set = scaleSet (scale);
    auto best = centre;
    auto bestDistance = -1.0f;
    for (int j = centre - key - 7; j <= centre - key + 7; ++j)
    {
        if ((set >> (((j % 12) + 12) % 12) & 1u) == 0)
            continue;
        const auto distance = std::fabs (note - static_cast<float> (key + j));
        if (bestDistance < 0.0f || distance < bestDistance)
        {
            best = key + j;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace vesksuite::pitchblocks
