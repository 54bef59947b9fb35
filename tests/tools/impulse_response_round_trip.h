#pragma once

#include "tools/tool_runs.h"

#include <gtest/gtest.h>

namespace vesktest
{
// A measured response loaded from a file into the cabinet (product 53) replaces the
// procedural cabinet, travels in the saved state and comes back from it. `plugin`
// names the bundle to render through (empty: the tool's default bundle).
inline void checkImpulseResponseRoundTrip (const juce::StringArray& plugin)
{
    TempDir tmp;
    // The response: a single tap 100 samples in, so the cabinet becomes a delay.
    {
        juce::File file (tmp.path ("delay100.wav"));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 32, {}, 0));
        juce::AudioBuffer<float> ir (1, 200);
        ir.clear();
        ir.setSample (0, 100, 1.0f);
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }
    writeSine (tmp.path ("in.wav"), 48000.0, 1000.0, 0.25, 2);
    auto plain = plugin;
    plain.addArray ({ "--set", "room=0", "--set", "lowcut=20", "--set", "highcut=18000" });

    auto args = plain;
    args.addArray ({ "--ir", tmp.path ("delay100.wav"), "--state-out", tmp.path ("state.bin"), tmp.path ("in.wav"), tmp.path ("ir.wav") });
    const auto loaded = render (args);
    ASSERT_EQ (loaded.exitCode, 0) << loaded.output;
    args = plain;
    args.addArray ({ "--state-in", tmp.path ("state.bin"), tmp.path ("in.wav"), tmp.path ("restored.wav") });
    ASSERT_EQ (render (args).exitCode, 0);
    args = plain;
    args.addArray ({ tmp.path ("in.wav"), tmp.path ("procedural.wav") });
    ASSERT_EQ (render (args).exitCode, 0);

    double rate = 0.0;
    unsigned bits = 0;
    const auto ir = readWav (tmp.path ("ir.wav"), rate, bits);
    const auto restored = readWav (tmp.path ("restored.wav"), rate, bits);
    const auto procedural = readWav (tmp.path ("procedural.wav"), rate, bits);
    const auto input = readWav (tmp.path ("in.wav"), rate, bits);
    ASSERT_EQ (ir.getNumSamples(), input.getNumSamples());
    // Silent for the first 100 samples, then the input, through the gentle band limit.
    EXPECT_EQ (ir.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_NEAR (levelAt (ir, 0, rate, 1000.0), 0.5, 0.03);
    float difference = 0.0f, fromProcedural = 0.0f;
    for (int i = 0; i < ir.getNumSamples(); ++i)
    {
        difference = juce::jmax (difference, std::abs (ir.getSample (0, i) - restored.getSample (0, i)));
        fromProcedural = juce::jmax (fromProcedural, std::abs (ir.getSample (0, i) - procedural.getSample (0, i)));
    }
    EXPECT_EQ (difference, 0.0f);
    EXPECT_GT (fromProcedural, 0.1f);
}
} // namespace vesktest
