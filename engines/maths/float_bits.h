#pragma once

#include <cstdint>
#include <cstring>

// The few bit-level tools the engines' maths is built from. Everything here is
// exact: it rounds nothing, so the routines above it give the same bits with any
// compiler and C library, and stay plain enough for the compiler to vectorise
// the loops that call them.
namespace vesksuite::maths::bits
{

inline std::uint64_t of (double x) noexcept
{
    std::uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

inline std::uint32_t of (float x) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

inline double toDouble (std::uint64_t b) noexcept
{
    double x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

inline float toFloat (std::uint32_t b) noexcept
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

// Round to the nearest whole number, ties to even, by pushing the fraction out of
// the significand: exact for |x| < 2^51 (doubles) and 2^22 (floats); callers
// clamp first. NaN stays NaN.
constexpr double roundingShift = 6755399441055744.0;  // 1.5 * 2^52
constexpr float roundingShiftFloat = 12582912.0f;     // 1.5 * 2^23

inline double nearest (double x) noexcept { return (x + roundingShift) - roundingShift; }
inline float nearest (float x) noexcept { return (x + roundingShiftFloat) - roundingShiftFloat; }

// 2^k for a whole k from -1022 to 1023 (doubles) or -126 to 127 (floats), built
// from its exponent field.
// Unsigned arithmetic keeps a NaN's stray exponent (which the NaN then swallows)
// clear of undefined behaviour.
inline double powerOfTwo (int k) noexcept
{
    return toDouble ((static_cast<std::uint64_t> (static_cast<std::int64_t> (k)) + 1023u) << 52);
}

inline float powerOfTwoFloat (std::int32_t k) noexcept
{
    return toFloat ((static_cast<std::uint32_t> (k) + 127u) << 23);
}

// x times 2^k for k from -2044 to 2046, in two exact steps so that neither
// factor overflows: the result rounds once, where it is subnormal.
inline double scaleByPowerOfTwo (double x, int k) noexcept
{
    const int half = k / 2;
    return x * powerOfTwo (half) * powerOfTwo (k - half);
}

inline float scaleByPowerOfTwo (float x, std::int32_t k) noexcept
{
    const std::int32_t half = k / 2;
    return x * powerOfTwoFloat (half) * powerOfTwoFloat (k - half);
}

inline float copySign (float magnitude, float sign) noexcept
{
    return toFloat ((of (magnitude) & 0x7fffffffu) | (of (sign) & 0x80000000u));
}

inline double copySign (double magnitude, double sign) noexcept
{
    return toDouble ((of (magnitude) & 0x7fffffffffffffffull) | (of (sign) & 0x8000000000000000ull));
}

} // namespace vesksuite::maths::bits
