#include "engines/colour/partitioned_convolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using vesksuite::PartitionedConvolver;

// The convolution as the cabinet defines it: single-precision products summed in
// double precision over the newest inputs.
double directSum (const std::vector<float>& x, const std::vector<float>& h, std::size_t n)
{
    double y = 0.0;
    for (std::size_t j = 0; j < h.size() && j <= n; ++j)
        y += x[n - j] * h[j];
    return y;
}

// Lengths around the block edges, the procedural cabinet's 256 and the 2048 limit,
// with taps as large as a stored response may hold.
TEST (PartitionedConvolver, EqualsTheDirectSumWithinAMillionth)
{
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (std::size_t taps : { 1u, 5u, 63u, 64u, 65u, 128u, 129u, 256u, 1000u, 2047u, 2048u })
    {
        std::vector<float> h (taps);
        for (auto& v : h)
            v = uniform (generator) * (taps > 256 ? 0.02f : 0.3f);
        h[0] = 1.0f;
        std::vector<float> x (taps + 700);
        for (auto& v : x)
            v = uniform (generator);
        PartitionedConvolver convolver;
        convolver.setResponse (h.data(), h.size());
        for (std::size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (convolver.process (x[n]), directSum (x, h, n), 1e-6) << taps << " taps, sample " << n;
    }
}

TEST (PartitionedConvolver, ANewResponseOrClearForgetsThePast)
{
    const std::vector<float> h { 0.5f, 0.25f };
    std::vector<float> longer (300, 0.01f);
    PartitionedConvolver convolver;
    convolver.setResponse (longer.data(), longer.size());
    for (int i = 0; i < 500; ++i)
        convolver.process (1.0f);
    convolver.setResponse (h.data(), h.size());
    EXPECT_EQ (convolver.process (0.0f), 0.0);
    EXPECT_EQ (convolver.process (2.0f), 1.0);
    EXPECT_EQ (convolver.process (0.0f), 0.5);
    convolver.clear();
    EXPECT_EQ (convolver.process (0.0f), 0.0);

    // No taps: silence.
    convolver.setResponse (h.data(), 0);
    EXPECT_EQ (convolver.process (1.0f), 0.0);
}

} // namespace
