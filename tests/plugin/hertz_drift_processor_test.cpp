#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::Processor;

namespace
{
void setPlain (Processor& p, const char* id, float value)
{
    auto* param = p.parameterTree.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

float inputAt (int n) { return (float) std::sin (0.0123 * n) * 0.5f + (float) std::sin (0.31 * n) * 0.25f; }

// Runs n samples of the test input from sample start, in blocks of the given size.
std::vector<float> run (Processor& p, int start, int n, int block)
{
    std::vector<float> out;
    for (int pos = 0; pos < n; pos += block)
    {
        const int len = std::min (block, n - pos);
        juce::AudioBuffer<float> buffer (2, len);
        for (int i = 0; i < len; ++i)
            buffer.setSample (0, i, inputAt (start + pos + i)), buffer.setSample (1, i, inputAt (start + pos + i));
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int i = 0; i < len; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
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
