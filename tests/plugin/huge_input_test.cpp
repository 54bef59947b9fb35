#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// A float file or a host's garbage buffer can hold a sample that is finite but
// enormous. No effect may be broken by one: its output stays finite and, once the
// product's own memory of the peak has passed, it plays the music again.
TEST (HugeInput, EveryEffectRecoversFromOneEnormousSample)
{
    constexpr int block = 512;
    for (int id = 2; id <= 54; ++id)
    {
        // Twelve seconds; the program-dependent compressor's detector takes half a
        // minute to forget a peak 300 dB up.
        const int blocks = (id == 4 ? 40 : 12) * 48000 / block;
        SCOPED_TRACE ("product " + std::to_string (id));
        veskplugin::Processor processor (id);
        processor.prepareToPlay (48000.0, block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        bool finite = true;
        float lastPeak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, 0.3f * (float) std::sin (0.05 * (b * block + i) + c));
            if (b == 10)
            {
                buffer.setSample (0, 7, std::numeric_limits<float>::max());
                buffer.setSample (1, 7, -std::numeric_limits<float>::max());
            }
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                finite = finite && std::isfinite (buffer.getMagnitude (c, 0, block));
            lastPeak = buffer.getMagnitude (0, block);
        }
        EXPECT_TRUE (finite);
        EXPECT_GT (lastPeak, 1e-3f);
    }
}
