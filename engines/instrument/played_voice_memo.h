#pragma once

#include "engines/maths/maths.h"

#include <cmath>
#include <limits>

namespace vesksuite
{

// exp (-t / x), kept for the voices of one frame: voices struck together share
// their time t, and voices of a kind their decays x, so within a frame the same
// values come back. Each is the one library call it replaces.
class SharedDecays
{
public:
    double operator() (double t, double x) noexcept
    {
        if (! (t == time))
        {
            time = t;
            count = 0;
        }
        for (int i = 0; i < count; ++i)
            if (entries[i].x == x)
                return entries[i].value;
        const double value = maths::exp (-t / x);
        if (count < capacity)
            entries[count++] = { x, value };
        return value;
    }

private:
    static constexpr int capacity = 16;
    struct Entry
    {
        double x, value;
    };
    double time = std::numeric_limits<double>::quiet_NaN();
    int count = 0;
    Entry entries[capacity] {};
};

// What the wavetable, piano, organ and drum voices share within one frame, or keep
// while the parameters behind it stay put. Every voice of a frame would work these
// out alike; each is refreshed with the same expression whenever its inputs move,
// so keeping them changes no sample. `prepare` forgets them all.
struct PlayedVoiceMemo
{
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    // The LFO's sine, sin(2 pi lfoPhase), at the phase it was taken (58, 59, 60).
    double lfoPhase = unset;
    float lfoSine = 0.0f;

    // 58: the warped scan position 2 w, from the LFO's sine, position, depth, warp.
    double scanInputs[4] = { unset, unset, unset, unset };
    float scanX = 0.0f;
    // 58: this frame's family and spectrum, and the blends toward the next of each.
    struct TableChoice
    {
        int family = 0, spectrum = 0;
        float familyBlend = 0.0f, spectrumBlend = 0.0f;
    } table;

    // 60: each drawbar's gain for its setting.
    double drawbarSetting[9] = { unset, unset, unset, unset, unset, unset, unset, unset, unset };
    float drawbarGain[9] {};

    // 60: the decays of the frame's voices.
    SharedDecays decays;

    // 61: the kit pitch's frequency factor, and the noise low-pass coefficient for tone.
    double kitPitch = unset, pitchFactor = 1.0;
    double tone = unset;
    float noiseCoefficient = 0.0f;
};

} // namespace vesksuite
