#include "plugin/processor.h"
#include "support/processor_runs.h"

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::Processor;
using vesktest::setPlain;

namespace
{
float inputAt (int n) { return (float) std::sin (0.0123 * n) * 0.5f + (float) std::sin (0.31 * n) * 0.25f; }

// Runs n samples of the test input from sample start, in blocks of the given size.
std::vector<float> run (Processor& p, int start, int n, int block)
{
    return vesktest::runInBlocks (p, start, n, block, 2, [] (int sample, int) { return inputAt (sample); });
}
} // namespace

// With no shift the engine's wet path is the input 64 samples late, exactly like
// the processor's dry path for bypass: toggling bypass must never move the signal
// in time, so the output stays the input delayed by 64 through every fade.
TEST (HertzDriftProcessor, BypassFadesWithoutATimeJump)
{
    Processor p (48);
    setPlain (p, "shift", 0.0f);
    setPlain (p, "mix", 1.0f);
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 64);

    int t = 0;
    for (int round = 0; round < 4; ++round)
    {
        setPlain (p, "bypass", round % 2 == 0 ? 1.0f : 0.0f);
        const auto out = run (p, t, 2400, round == 2 ? 1 : 100);
        for (int i = 0; i < 2400; ++i)
        {
            const int n = t + i;
            const float expected = n >= 64 ? inputAt (n - 64) : 0.0f;
            ASSERT_NEAR (out[(size_t) i], expected, 2e-4f) << "sample " << n;
        }
        t += 2400;
    }
}

TEST (HertzDriftProcessor, BypassSettlesOnTheInputDelayedBy64WhileShifting)
{
    Processor p (48);
    setPlain (p, "shift", 700.0f);
    setPlain (p, "mix", 1.0f);
    p.prepareToPlay (44100.0, 512);
    run (p, 0, 4410, 512);
    setPlain (p, "bypass", 1.0f);
    const auto out = run (p, 4410, 9600, 512);
    for (int i = 4800; i < 9600; ++i)
        ASSERT_NEAR (out[(size_t) i], inputAt (4410 + i - 64), 2e-3f) << i;
}
