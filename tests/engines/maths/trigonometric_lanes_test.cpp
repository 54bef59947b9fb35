// The branch-free arcsine against the C library, and its four-lane form against
// it bit for bit.

#include "engines/maths/trigonometric_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

namespace maths = vesksuite::maths;

template <typename Real>
auto bitsOf (Real x)
{
    // Eight-byte types map to a 64-bit integer, the rest to 32 bits. Comparing bits tells -0.0f
    // from 0.0f, which == does not.
    std::conditional_t<sizeof (Real) == 8, std::uint64_t, std::uint32_t> b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

TEST (EngineMaths, BranchFreeArcsineStaysWithinTwoUlpOfTheLibrary)
{
    double worst = 0.0;
    for (int i = 0; i <= 4000000; ++i)
    {
        // Both 2 * i, at most 8000000, and i are exact in a float, so the sweep hits -1 at i = 0,
        // 0 at 2000000 and 1 at 4000000.
        const float x = -1.0f + 2.0f * float (i) / 4000000.0f;
        const long double reference = std::asin (static_cast<long double> (x));
        const auto rounded = std::fabs (static_cast<float> (reference));
        // One ulp is the gap to the next float above the rounded magnitude; zero and subnormals
        // are spaced denorm_min apart.
        const auto ulp = rounded >= std::numeric_limits<float>::min() ? std::nextafter (rounded, 2.0f) - rounded
                                                                       : std::numeric_limits<float>::denorm_min();
        worst = std::max (worst, static_cast<double> (std::fabs (maths::asinFast (x) - reference) / ulp));
    }
    EXPECT_LE (worst, 2.0);
    EXPECT_EQ (maths::asinFast (1.0f), 1.57079637f);
    EXPECT_EQ (maths::asinFast (-1.0f), -1.57079637f);
    EXPECT_EQ (bitsOf (maths::asinFast (-0.0f)), bitsOf (-0.0f));
    // For tiny x the cubic term x^3 / 6 is far below one ulp, so the result must be x itself.
    EXPECT_EQ (maths::asinFast (1e-30f), 1e-30f);
    // 1.0000001f rounds to the first float above 1.
    for (float outside : { 1.0000001f, -2.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
        EXPECT_TRUE (std::isnan (maths::asinFast (outside))) << outside;
}

TEST (EngineMathsLanes, FourLaneArcsineGivesTheScalarBitsOnEveryLane)
{
    std::vector<float> x;
    // Runs to 1.1 either side, so some groups of four mix valid lanes with NaN ones.
    for (int i = -1100000; i <= 1100000; ++i)
        x.push_back (float (i) / 1000000.0f);
    for (float edge : { 0.5f, std::nextafter (0.5f, 0.0f), std::nextafter (0.5f, 1.0f), 1.0f, std::nextafter (1.0f, 0.0f),
                        -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN() })
    {
        x.push_back (edge);
        x.push_back (-edge);
    }
    // Each call takes four inputs; 2200001 + 18 values leave a remainder of 3, so one is added.
    while (x.size() % 4 != 0)
        x.push_back (0.25f);
    for (std::size_t i = 0; i < x.size(); i += 4)
    {
        float lanes[4];
        maths::asinFast4 (&x[i], lanes);
        for (std::size_t j = 0; j < 4; ++j)
        {
            const auto scalar = maths::asinFast (x[i + j]);
            if (std::isnan (scalar))
                ASSERT_TRUE (std::isnan (lanes[j])) << "asin of " << x[i + j];
            else
                ASSERT_EQ (bitsOf (lanes[j]), bitsOf (scalar)) << "asin of " << x[i + j];
        }
    }
}

} // namespace
