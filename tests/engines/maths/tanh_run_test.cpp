#include "engines/maths/tanh_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The run form against tanh (float) element by element, bit for bit: over a sweep
// through every kind of float (both signs, subnormals, every exponent, the
// infinities and NaNs), a fine grid across the curve, and the edges where its
// clamp and its reduction change, in runs of every length up to 9 so that the
// lanes' passes and the scalar rest are both crossed.
namespace
{

std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

TEST (TanhRun, GivesTanhsFloatsElementByElement)
{
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-30f, -1.0e-45f, 1.0f, -1.0f, 20.0f, -20.0f, 40.0f, 1.0e30f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() };
    for (int i = -25000; i <= 25000; ++i)
        inputs.push_back (static_cast<float> (i) * 0.001f);
    for (std::uint64_t pattern = 0; pattern < (std::uint64_t (1) << 32); pattern += 65521)
    {
        const auto b = static_cast<std::uint32_t> (pattern);
        float f;
        std::memcpy (&f, &b, sizeof f);
        inputs.push_back (f);
    }
    for (std::size_t start = 0, run = 0; start < inputs.size(); start += run)
    {
        run = run % 9 + 1;
        const auto count = std::min (run, inputs.size() - start);
        float x[9];
        std::copy (inputs.begin() + static_cast<std::ptrdiff_t> (start),
                   inputs.begin() + static_cast<std::ptrdiff_t> (start + count), x);
        vesksuite::maths::tanhRun (x, static_cast<int> (count));
        for (std::size_t t = 0; t < count; ++t)
        {
            const auto input = inputs[start + t];
            const auto expected = vesksuite::maths::tanh (input);
            if (std::isnan (expected))
                ASSERT_TRUE (std::isnan (x[t])) << input;
            else
                ASSERT_EQ (bitsOf (x[t]), bitsOf (expected)) << input;
        }
    }
}

} // namespace
