#include "engines/single_precision_tanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The engines' tanh must give the C library's single-precision tanh to the bit,
// since the saturating products are checked sample by sample against routines that
// call the library. Every float was compared once; this keeps a dense sample of
// them (every 4099th bit pattern of either sign) and the points where the routine
// changes course.
namespace
{

std::uint32_t bits (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

float fromBits (std::uint32_t b)
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

void expectLibraryTanh (float x)
{
    const auto expected = std::tanh (x);
    const auto actual = vesksuite::singlePrecisionTanh (x);
    if (std::isnan (expected))
        EXPECT_TRUE (std::isnan (actual)) << std::hexfloat << x;
    else
        EXPECT_EQ (bits (actual), bits (expected)) << std::hexfloat << x << " gives " << actual << " not " << expected;
}

TEST (SinglePrecisionTanh, EqualsTheLibraryOnADenseSampleOfFloats)
{
    for (std::uint64_t b = 0; b <= 0xffffffffull; b += 4099)
        expectLibraryTanh (fromBits (static_cast<std::uint32_t> (b)));
}

TEST (SinglePrecisionTanh, EqualsTheLibraryWhereTheRoutineChangesCourse)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    std::vector<float> points { 0.0f, std::numeric_limits<float>::denorm_min(), 1.0e-40f,
                                std::numeric_limits<float>::min(), 1.0e-20f, 1.0e-8f, 0.5f, 1.0f, 22.0f,
                                std::numeric_limits<float>::max(), infinity };
    for (auto centre : { 1.0f, 22.0f })
    {
        auto below = centre, above = centre;
        for (int step = 0; step < 64; ++step)
        {
            below = std::nextafter (below, 0.0f);
            above = std::nextafter (above, infinity);
            points.push_back (below);
            points.push_back (above);
        }
    }
    for (auto x : points)
    {
        expectLibraryTanh (x);
        expectLibraryTanh (-x);
    }

    EXPECT_EQ (bits (vesksuite::singlePrecisionTanh (-0.0f)), bits (-0.0f));
    EXPECT_EQ (vesksuite::singlePrecisionTanh (infinity), 1.0f);
    EXPECT_EQ (vesksuite::singlePrecisionTanh (-infinity), -1.0f);
    EXPECT_TRUE (std::isnan (vesksuite::singlePrecisionTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (vesksuite::singlePrecisionTanh (-std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
