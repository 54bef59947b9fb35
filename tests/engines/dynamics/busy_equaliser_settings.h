#pragma once

#include <vector>

namespace vesktest::dynamics
{

// A setting of each equaliser away from its defaults, with every band at work and,
// where the product has one, a partial mix.
inline std::vector<float> busyEqualiserSetting (int id)
{
    switch (id)
    {
        case 11: return { 9, 6, 120, 8, 5, 6000, 1.5f, -2 };
        case 12: return { 80, 6, 2500, -9, 2.5f, 4, -3, 80 };
        case 13: return { 6000, 9, 0.4f, -2, 70 };
        case 14: return { 40, 120, 6, 2.2f, -1, 90 };
        case 15: return { 6, -9, 4, -3, 12, -6, 1.2f, 2.0f };
        case 16: return { 6, -3, 9, -12, 15, -15, 3, 0, -6, 12, -9, 4, -2 };
        case 17: return { -12, 9, -6, 6, 1.3f, 1.5f, -30, 85 };
        case 18: return { 6, -4, -9, 8, 300, 5000, 2, 75 };
        default: return {};
    }
}

} // namespace vesktest::dynamics
