// The four-lane exponential against the scalar one, bit for bit: over every
// exponent of the floats, around its clamps and the steps of its reduction, where
// its results turn subnormal, and at the edges. (The scalar routine's own error
// against the C library is tested beside it.)

#include "engines/maths/exponential_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

namespace maths = vesksuite::maths;

std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

float floatOf (std::uint32_t b)
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

std::vector<float> inputs()
{
    std::vector<float> x;
    // Every 4099th bit pattern of the positive floats and their negatives: all
    // exponents, the subnormals, the infinities and NaNs among them.
    for (std::uint64_t b = 0; b <= 0x7fffffffu; b += 4099)
    {
        x.push_back (floatOf (static_cast<std::uint32_t> (b)));
        x.push_back (-floatOf (static_cast<std::uint32_t> (b)));
    }
    // A dense run over the range the curves use.
    for (int i = -200000; i <= 200000; ++i)
        x.push_back (static_cast<float> (i) * 1.0e-4f);
    // Around the clamps, the steps of the reduction (odd multiples of ln2 / 2),
    // where results turn subnormal (-87.3) and where they overflow (88.7).
    for (float centre : { -104.0f, 89.0f, 0.34657359f, -0.34657359f, 1.03972077f, -1.03972077f, -87.336544f, 88.72284f, 0.0f })
    {
        auto up = centre, down = centre;
        for (int i = 0; i < 200; ++i)
        {
            x.push_back (up);
            x.push_back (down);
            up = std::nextafter (up, std::numeric_limits<float>::infinity());
            down = std::nextafter (down, -std::numeric_limits<float>::infinity());
        }
    }
    for (float edge : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), -0.0f })
    {
        x.push_back (edge);
        x.push_back (-edge);
    }
    while (x.size() % 4 != 0)
        x.push_back (0.5f);
    return x;
}

TEST (EngineMathsLanes, FourLaneExpGivesTheScalarBitsOnEveryLane)
{
    const auto x = inputs();
    for (std::size_t i = 0; i < x.size(); i += 4)
    {
        float lanes[4];
        maths::exp4 (&x[i], lanes);
        for (std::size_t j = 0; j < 4; ++j)
        {
            const auto scalar = maths::exp (x[i + j]);
            // A NaN's payload may follow the operands' order, which the compiler
            // is free to swap; NaN in, NaN out is what counts.
            if (std::isnan (scalar))
                ASSERT_TRUE (std::isnan (lanes[j])) << "exp of NaN";
            else
                ASSERT_EQ (bitsOf (lanes[j]), bitsOf (scalar)) << "exp of " << x[i + j] << " (bits " << std::hex << bitsOf (x[i + j]) << ")";
        }
    }

    // In place, as the shaper's loops call it.
    float inPlace[4] { -3.0f, 0.25f, -100.0f, 88.0f };
    maths::exp4 (inPlace, inPlace);
    EXPECT_EQ (inPlace[1], maths::exp (0.25f));
    EXPECT_EQ (inPlace[2], maths::exp (-100.0f));
    EXPECT_EQ (inPlace[3], maths::exp (88.0f));
}

} // namespace
