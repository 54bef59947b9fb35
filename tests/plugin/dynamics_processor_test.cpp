#include "engines/dynamics/dynamics_engine.h"
#include "plugin/processor.h"
#include "support/processor_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using veskplugin::Processor;
using vesktest::setPlain;

namespace
{
// A quiet programme, well below the limiter's ceiling, different on each side.
float inputAt (int n, int channel)
{
    return 0.3f * (float) std::sin (0.0123 * n + channel) + 0.2f * (float) std::sin (0.31 * n);
}

// Runs n samples from sample `start` in blocks of `block`; returns the left side.
std::vector<float> run (Processor& p, int start, int n, int block, int channels = 2)
{
    return vesktest::runInBlocks (p, start, n, block, channels, inputAt);
}
} // namespace

// The limiter's lookahead reaches the host as latency, and the processor's dry
// path for bypass is delayed alike: below the ceiling the output is the input
// `latency` samples late, through every bypass fade, at every rate. (Only
// rounding may differ: the host's 0 dB input gain is a float step or so off 0.)
TEST (DynamicsProcessor, LimiterLatencyReachesTheHostAndBypassStaysAligned)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (const auto c : { Case { 44100.0, 441 }, Case { 48000.0, 480 }, Case { 96000.0, 960 }, Case { 192000.0, 1920 } })
    {
        Processor p (9);
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency);
        int t = 0;
        for (int round = 0; round < 4; ++round)
        {
            setPlain (p, "bypass", round % 2 == 0 ? 0.0f : 1.0f);
            const int n = 3 * c.latency;
            const auto out = run (p, t, n, round == 2 ? 1 : 256);
            for (int i = 0; i < n; ++i)
            {
                const int k = t + i;
                const float expected = k >= c.latency ? inputAt (k - c.latency, 0) : 0.0f;
                ASSERT_NEAR (out[(size_t) i], expected, 1.0e-6f) << c.rate << " Hz, sample " << k;
            }
            t += n;
        }
    }
}

// One input and one output channel: the processor hands the engine the same
// sample on both sides, and what comes out is the engine's left side.
TEST (DynamicsProcessor, MonoBusesRunEveryProduct)
{
    for (int id = 2; id <= 9; ++id)
    {
        Processor p (id);
        p.prepareToPlay (48000.0, 512);
        const auto out = run (p, 0, 4096, 512, 1);

        // The values the parameters hold, which the processor hands over unchanged.
        std::vector<float> values;
        for (int n = 0; n < p.descriptor.parameterCount; ++n)
            values.push_back (p.parameterTree.getRawParameterValue (p.descriptor.parameters[n].id)->load());

        vesksuite::DynamicsEngine engine (id);
        engine.prepare (48000.0);
        for (int i = 0; i < 4096; ++i)
        {
            float left = inputAt (i, 0), right = left;
            engine.process (left, right, values.data());
            ASSERT_EQ (out[(size_t) i], left) << "id " << id << ", sample " << i;
        }
    }
}

// The engine's gain reduction is published once per block.
TEST (DynamicsProcessor, PublishesTheGainReduction)
{
    Processor p (3);
    setPlain (p, "threshold", -40.0f);
    setPlain (p, "ratio", 10.0f);
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.gainReduction.load(), 0.0f);
    run (p, 0, 24000, 512);
    // The programme peaks near -6 dBFS: some 30 dB above the threshold at 10:1.
    EXPECT_GT (p.gainReduction.load(), 20.0f);
    EXPECT_LT (p.gainReduction.load(), 36.0f);
}
