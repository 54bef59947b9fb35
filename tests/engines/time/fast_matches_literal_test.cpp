#include "engines/smoothing_step.h"
#include "engines/time/time_engine.h"

#include "literal_time_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The fast engine against the literal one: every product at its most demanding
// settings (longest tails, hottest feedback, fastest and deepest sweeps, every
// voice and stage), fed ten seconds of full-scale noise at 44.1 and 96 kHz. The
// values glide from the defaults to those settings as the processor's smoothing
// makes them, and the blocks come in awkward sizes, so moving and steady values,
// block edges and single frames are all crossed.
namespace
{

using vesksuite::TimeEngine;
using vesktest::LiteralTimeEngine;

constexpr double tolerance = 5.0e-6;

// Unoptimised sanitizer builds run a second of it: the same paths, a tenth of the time.
#ifdef NDEBUG
constexpr double seconds = 10.0;
#else
constexpr double seconds = 1.0;
#endif

struct Demanding
{
    int id;
    std::vector<float> values;
};

const Demanding settings[] = {
    { 31, { 0.4f, 12.0f, 200.0f, 18000.0f, 0.8f, 2.0f, 1.0f } },
    { 32, { 12.0f, 0.8f, 200.0f, 18000.0f, 1.0f, 2.0f, 1.0f } },
    { 33, { 1.0f, 12.0f, 12000.0f, 0.85f, 5.0f, 2.0f, 1.0f } },
    { 34, { 0.3f, 0.5f, 18000.0f, 12.0f, 200.0f, 2.0f, 1.0f } },
    { 35, { 0.5f, 12.0f, 1.0f, 2.0f, 18000.0f, 200.0f, 1.0f } },
    { 36, { 10.0f, 0.95f, 1.0f, 16000.0f, 1.0f, 2.0f, 1.0f } },
    { 37, { 10.0f, 0.95f, 0.5f, 12000.0f, 0.01f, 2.0f, 1.0f } },
    { 38, { 1.0f, 2000.0f, 0.95f, 0.5f, 18000.0f, 2.0f, 1.0f } },
    { 39, { 1.0f, 1.0f, -1.0f, 7.0f, -1.0f, 1.0f, 1500.0f, 1.0f, 0.0f, 2000.0f, -1.0f, -1.0f, 0.95f, 18000.0f, 1.0f } },
    { 40, { 12.0f, 12.0f, 0.8f, 18000.0f, 0.5f, 2.0f, 1.0f } },
    { 41, { 10.0f, 10.0f, 6.0f, 2.0f, 12.0f, 1.0f } },
    { 42, { -5.0f, 5.0f, 0.9f, 1.0f, 10.0f, -1.0f, 1.0f } },
    { 43, { 12.0f, 10.0f, 1.0f, 0.85f, 3000.0f, 180.0f, 1.0f } },
    { 44, { 1.0f, 0.1f, 0.5f, 1.0f, 1800.0f, 4.0f, 1.0f } },
    { 45, { 10.0f, 1.0f, 1.0f, 90.0f, 0.0f, 1.0f } },
    { 46, { 2.0f, 1.0f, 500.0f, 0.5f, 12.0f, 1.0f } },
    { 47, { 30.0f, 80.0f, 1.0f, 10.0f, 0.3f, 1.0f } },
    { 48, { 2000.0f, 10.0f, 0.5f, 100.0f, 12.0f, 1.0f } },
};

std::vector<float> defaults (int id)
{
    const auto descriptor = vesksuite::describeTimeProduct (id);
    std::vector<float> values;
    for (int i = 0; i < descriptor.parameterCount; ++i)
        values.push_back (descriptor.parameters[i].defaultValue);
    return values;
}

// Full-scale uniform noise, made as it is needed.
struct Noise
{
    std::uint32_t state;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) * 0x1.0p-23f - 1.0f;
    }
};

// Runs the fast and the literal engine side by side at `rate` over `seconds` of
// noise, the values gliding from the defaults to `targets`, and checks they stay
// within the tolerance.
void expectFastMatchesLiteral (int id, const std::vector<float>& targets, double rate, double seconds)
{
    const auto count = targets.size();
    TimeEngine fast (id);
    LiteralTimeEngine literal (id);
    fast.prepare (rate);
    literal.prepare (rate);
    ASSERT_EQ (fast.latency(), literal.latency());

    // The processor's smoothing, a 15 ms one-pole from the defaults: inside the
    // fast engine's block process, and step by step here for the literal one.
    const auto coefficient = static_cast<float> (1.0 - std::exp (-1.0 / (0.015 * rate)));
    auto fastValues = defaults (id);
    auto literalValues = fastValues;
    Noise noise { 12345u };

    const auto frames = static_cast<std::size_t> (seconds * rate);
    const std::size_t blockSizes[] = { 512, 1, 37, 256, 1000, 3 };
    std::vector<float> left (1000), right (1000);
    double largest = 0.0;
    std::size_t where = 0;
    for (std::size_t start = 0, block = 0; start < frames; start += left.size(), ++block)
    {
        left.resize (std::min (blockSizes[block % 6], frames - start));
        right.resize (left.size());
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise.next();
            right[i] = noise.next();
        }
        auto expectedLeft = left, expectedRight = right;
        fast.processBlock (left.data(), right.data(), static_cast<int> (left.size()), targets.data(), fastValues.data(),
                           static_cast<int> (count), coefficient);
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            for (std::size_t n = 0; n < count; ++n)
                literalValues[n] = vesksuite::smoothToward (literalValues[n], targets[n], coefficient);
            literal.process (expectedLeft[i], expectedRight[i], literalValues.data());
            const auto difference = std::max (std::fabs (double (left[i]) - expectedLeft[i]),
                                              std::fabs (double (right[i]) - expectedRight[i]));
            if (! (difference <= largest))
            {
                largest = difference;
                where = start + i;
            }
        }
    }
    ASSERT_EQ (fastValues, literalValues) << "the smoothing inside the block process";
    EXPECT_LE (largest, tolerance) << id << " at " << rate << " Hz, largest at frame " << where;
}

class FastMatchesLiteral : public ::testing::TestWithParam<Demanding>
{
};

INSTANTIATE_TEST_SUITE_P (TimeEngine, FastMatchesLiteral, ::testing::ValuesIn (settings),
                          [] (const auto& info) { return std::to_string (info.param.id); });

TEST_P (FastMatchesLiteral, WithinFiveMillionthsOverTenSecondsOfNoise)
{
    for (const double rate : { 44100.0, 96000.0 })
        expectFastMatchesLiteral (GetParam().id, GetParam().values, rate, seconds);
}

// Routines that run stretches of frames stage by stage shorten the stretches to
// their shortest delays: the shortest predelays, sizes and voice delays, at the
// lowest rate, where those delays are fewest frames.
TEST (FastMatchesLiteralAtShortDelays, WithinFiveMillionths)
{
    const Demanding shortest[] = {
        { 31, { 0.4f, 12.0f, 0.02f, 18000.0f, 0.8f, 2.0f, 1.0f } },
        { 32, { 12.0f, 0.8f, 0.02f, 18000.0f, 1.0f, 2.0f, 1.0f } },
        { 34, { 0.3f, 0.5f, 18000.0f, 12.0f, 0.02f, 2.0f, 1.0f } },
        { 34, { 0.3f, 0.5f, 18000.0f, 12.0f, 0.0f, 2.0f, 1.0f } },
        { 35, { 0.5f, 12.0f, 1.0f, 2.0f, 18000.0f, 0.3f, 1.0f } },
        { 40, { -12.0f, 12.0f, 0.8f, 18000.0f, 0.5f, 2.0f, 1.0f } },
        { 47, { 30.0f, 1.0f, 1.0f, 10.0f, -0.3f, 1.0f } },
    };
    for (const auto& setting : shortest)
        for (const double rate : { 8000.0, 44100.0 })
            expectFastMatchesLiteral (setting.id, setting.values, rate, 1.0);
}

} // namespace
