#include "engines/single_precision_tanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The engines' tanh, one at a time and four at a time, must give the C library's
// single-precision tanh to the bit, since the saturating products are checked
// sample by sample against routines that call the library. Every float was
// compared once; this keeps a dense sample of them (every 4099th bit pattern of
// either sign) and the points where the routines change course.
namespace
{

constexpr auto infinity = std::numeric_limits<float>::infinity();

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

void expectSameFloat (float actual, float expected, float x, const char* what)
{
    if (std::isnan (expected))
        EXPECT_TRUE (std::isnan (actual)) << what << " of " << std::hexfloat << x;
    else
        EXPECT_EQ (bits (actual), bits (expected)) << what << " of " << std::hexfloat << x << " gives " << actual
                                                   << " not " << expected;
}

// Checks the inputs one at a time and, four at a time, in every lane.
void expectLibraryTanh (const std::vector<float>& inputs)
{
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const auto x = inputs[i];
        expectSameFloat (vesksuite::singlePrecisionTanh (x), std::tanh (x), x, "tanh");
        float lanes[4];
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = inputs[(i + static_cast<std::size_t> (lane)) % inputs.size()];
        vesksuite::singlePrecisionTanh4 (lanes);
        for (int lane = 0; lane < 4; ++lane)
        {
            const auto y = inputs[(i + static_cast<std::size_t> (lane)) % inputs.size()];
            expectSameFloat (lanes[lane], std::tanh (y), y, "tanh in four lanes");
        }
    }
}

std::vector<float> denseSample()
{
    std::vector<float> sample;
    for (std::uint64_t b = 0; b <= 0xffffffffull; b += 4099)
        sample.push_back (fromBits (static_cast<std::uint32_t> (b)));
    return sample;
}

// The points themselves, their neighbours a few floats either side, and the
// negatives of all of them.
std::vector<float> around (std::vector<float> centres)
{
    std::vector<float> points;
    for (auto centre : centres)
    {
        points.push_back (centre);
        auto below = centre, above = centre;
        for (int step = 0; step < 16; ++step)
        {
            below = std::nextafter (below, 0.0f);
            above = std::nextafter (above, infinity);
            points.push_back (below);
            points.push_back (above);
        }
    }
    const auto count = points.size();
    for (std::size_t i = 0; i < count; ++i)
        points.push_back (-points[i]);
    return points;
}

TEST (SinglePrecisionTanh, EqualsTheLibraryOnADenseSampleOfFloats)
{
    expectLibraryTanh (denseSample());
}

TEST (SinglePrecisionTanh, EqualsTheLibraryWhereTheRoutineChangesCourse)
{
    // 0.5 ln 2 and 1.5 ln 2, where expm1 of -2|x| changes its reduction, and the
    // powers of two where it changes how it scales back.
    expectLibraryTanh (around ({ 0.0f, std::numeric_limits<float>::denorm_min(), 1.0e-40f, std::numeric_limits<float>::min(),
                                 1.0e-20f, 0x1.0p-26f, 1.0e-8f, 0.17328680f, 0.5f, 0.51986039f, 1.0f, 4.0f, 8.0f,
                                 15.6f, 19.5f, 22.0f, std::numeric_limits<float>::max(), infinity }));

    EXPECT_EQ (bits (vesksuite::singlePrecisionTanh (-0.0f)), bits (-0.0f));
    float lanes[4] { -0.0f, infinity, -infinity, std::numeric_limits<float>::quiet_NaN() };
    vesksuite::singlePrecisionTanh4 (lanes);
    EXPECT_EQ (bits (lanes[0]), bits (-0.0f));
    EXPECT_EQ (lanes[1], 1.0f);
    EXPECT_EQ (lanes[2], -1.0f);
    EXPECT_TRUE (std::isnan (lanes[3]));
    EXPECT_TRUE (std::isnan (vesksuite::singlePrecisionTanh (-std::numeric_limits<float>::quiet_NaN())));
}

#if VESK_TANH_LANES_SSE2
// The four-lane expm1 beneath the four-lane tanh works out every branch of the
// library's routine for every lane; each must be right wherever the lane lands.
TEST (SinglePrecisionTanh, FourLaneExpm1EqualsTheLibrary)
{
    auto inputs = denseSample();
    const auto points = around ({ 0.0f, 0x1.0p-25f, 0.34657359f, 1.03972077f, 1.0f, 15.25f, 15.94f, 16.0f, 38.8f,
                                  39.5f, 40.0f, 18.714974f, 88.7216796875f, 88.72284f, 89.0f, 1.0e30f, infinity });
    inputs.insert (inputs.end(), points.begin(), points.end());
    inputs.push_back (std::numeric_limits<float>::quiet_NaN());
    for (std::size_t i = 0; i + 4 <= inputs.size(); i += 4)
    {
        float lanes[4];
        _mm_storeu_ps (lanes, vesksuite::tanhlanes::expm1 (_mm_loadu_ps (&inputs[i])));
        for (int lane = 0; lane < 4; ++lane)
        {
            const auto x = inputs[i + static_cast<std::size_t> (lane)];
            expectSameFloat (lanes[lane], std::expm1 (x), x, "expm1 in four lanes");
        }
    }
}
#endif

} // namespace
