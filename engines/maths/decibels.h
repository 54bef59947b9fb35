#pragma once

#include "engines/maths/exponential.h"

#include <algorithm>

// Level conversions as the engines write them: gain = 10^(dB / 20) and
// dB = 20 log10 (max (gain, 1e-12)), the floor keeping silence finite.
namespace vesksuite::maths
{

// 10^(dB / 20). Double: within 24 ulp over +-120 dB (the rounding of the
// exponent, as in the C library's pow (10, dB / 20)). Float: the exponent worked
// out in double, within 1 ulp.
inline double decibelsToGain (double decibels) noexcept
{
    return exp2 (decibels * 0.16609640474436813);  // log2 (10) / 20
}

inline float decibelsToGain (float decibels) noexcept
{
    const double exponent = std::min (std::max (static_cast<double> (decibels) * 0.16609640474436813, -151.0), 129.0);
    const double shifted = exponent + bits::roundingShift;
    const auto k = static_cast<std::int32_t> (static_cast<std::int64_t> (bits::of (shifted) - bits::of (bits::roundingShift)));
    const auto r = static_cast<float> ((exponent - (shifted - bits::roundingShift)) * detail::ln2);
    return bits::scaleByPowerOfTwo (1.0f + detail::expm1Series (r), k);
}

// 20 log10 (max (gain, 1e-12)): -240 dB for silence. Double: within 2.5 ulp.
// Float: within 1.5 ulp.
inline double gainToDecibels (double gain) noexcept { return 20.0 * log10 (std::max (gain, 1.0e-12)); }
inline float gainToDecibels (float gain) noexcept { return 20.0f * log10 (std::max (gain, 1.0e-12f)); }

} // namespace vesksuite::maths
