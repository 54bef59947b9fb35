#include "plugin/impulse_response.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using veskplugin::Processor;

// A restore or import replaces the cabinet response, its rate and its name on one
// thread while the host prepares and saves on another and the editor paints the
// name: each side sees a whole response. Run under ThreadSanitizer this shows the
// handover is free of races.
TEST (CabinetHandover, ReplacingTheResponseWhilePreparingSavingAndPaintingIsSafe)
{
    Processor processor (53);
    processor.prepareToPlay (48000.0, 256);

    Processor source (53);
    source.installResponse (std::vector<float> (300, 0.25f), 44100.0, "restored.wav");
    juce::MemoryBlock restoredState;
    source.getStateInformation (restoredState);

    std::atomic<bool> done { false };
    std::thread replacer ([&] {
        for (int i = 0; i < 100; ++i)
        {
            processor.installResponse (std::vector<float> (100 + (size_t) i, 0.5f), 48000.0, "imported.wav");
            processor.setStateInformation (restoredState.getData(), (int) restoredState.getSize());
        }
        done = true;
    });

    int rounds = 0;
    while (! done || rounds < 10)
    {
        processor.prepareToPlay (rounds % 2 == 0 ? 96000.0 : 44100.0, 256);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto stored = processor.storedResponse();
        // A name always comes with its own response and rate.
        if (stored.name == "restored.wav")
        {
            EXPECT_EQ (stored.samples.size(), 300u);
            EXPECT_EQ (stored.rate, 44100.0);
        }
        else if (stored.name == "imported.wav")
        {
            EXPECT_GE (stored.samples.size(), 100u);
            EXPECT_EQ (stored.rate, 48000.0);
        }
        ++rounds;
    }
    replacer.join();

    EXPECT_EQ (processor.getCabinetName(), "restored.wav");
    EXPECT_EQ (processor.storedImpulseRate(), 44100.0);
}

// The tape products' latency reaches the host, and the dry path and bypass follow it.
TEST (ColourLatency, TheTapeDelayReachesTheHostAndBypassFollowsIt)
{
    Processor processor (21);
    processor.prepareToPlay (48000.0, 64);
    ASSERT_EQ (processor.getLatencySamples(), 192);
    processor.prepareToPlay (96000.0, 64);
    ASSERT_EQ (processor.getLatencySamples(), 384);

    // Bypassed, the output is the input delayed by the reported latency.
    processor.prepareToPlay (48000.0, 64);
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    for (int i = 0; i < 512; ++i)
    {
        buffer.setSample (0, i, (float) ((i * 37) % 101) / 101.0f - 0.5f);
        buffer.setSample (1, i, (float) ((i * 53) % 97) / 97.0f - 0.5f);
    }
    const auto input = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (buffer.getSample (c, i), i < 192 ? 0.0f : input.getSample (c, i - 192)) << c << " " << i;
}
