#include "engines/colour/colour_engine.h"
#include "plugin/impulse_response.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using veskplugin::Processor;

namespace
{
const std::vector<float>& engineResponse (Processor& processor)
{
    return dynamic_cast<veskplugin::Model<vesksuite::ColourEngine>&> (processor.getEngine()).get().impulseResponse();
}

juce::AudioBuffer<float> playBlock (Processor& processor, int length = 16, int offset = 0)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, offset == 0 ? 0.0f : 0.4f * (float) std::sin (0.07 * (i + offset) + c));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

juce::MemoryBlock stateWithResponse (std::vector<float> response, double rate)
{
    Processor source (53);
    source.installResponse (std::move (response), rate, "restored.wav");
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}
} // namespace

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

    // Whichever came last, the engine ends with the stored response at the rate of
    // the last prepare.
    playBlock (processor);
    EXPECT_EQ (engineResponse (processor),
               veskplugin::resampleResponse (processor.storedImpulseResponse(), processor.storedImpulseRate(),
                                             processor.preparedSampleRate()));
}

// A restore while playing never suspends processing: the wrappers' callback lock
// is never held for it and no block comes out silent. The response comes in
// whole at the next block, and the cabinet then sounds exactly as one that was
// restored before playback began.
TEST (CabinetHandover, ARestoreDuringPlaybackNeverSilencesTheAudio)
{
    std::vector<float> response (2048);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = 0.5f * std::exp (-0.003f * (float) i) * (float) std::sin (0.2 * (double) i);
    const auto state = stateWithResponse (response, 44100.0);

    Processor playing (53);
    playing.prepareToPlay (48000.0, 128);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, silentBlocks { 0 };
    std::thread audio ([&] {
        while (! stop.load())
        {
            const juce::ScopedLock lock (playing.getCallbackLock());
            if (playing.isSuspended())
                silentBlocks.fetch_add (1);
            else
                playBlock (playing, 128, 1 + blocks.load() * 128);
            blocks.fetch_add (1);
        }
    });
    for (int round = 0; round < 30; ++round)
    {
        playing.setStateInformation (state.getData(), (int) state.getSize());
        const int seen = blocks.load();
        while (blocks.load() < seen + 2)
            std::this_thread::yield();
    }
    stop.store (true);
    audio.join();
    EXPECT_EQ (silentBlocks.load(), 0);

    Processor restoredWhilePlaying (53), restoredBefore (53);
    restoredWhilePlaying.prepareToPlay (48000.0, 128);
    restoredWhilePlaying.setStateInformation (state.getData(), (int) state.getSize());
    restoredBefore.setStateInformation (state.getData(), (int) state.getSize());
    restoredBefore.prepareToPlay (48000.0, 128);
    playBlock (restoredWhilePlaying);
    playBlock (restoredBefore);
    ASSERT_EQ (engineResponse (restoredWhilePlaying), veskplugin::resampleResponse (response, 44100.0, 48000.0));
    for (int block = 0; block < 8; ++block)
    {
        const auto a = playBlock (restoredWhilePlaying, 300, 1 + block * 300);
        const auto b = playBlock (restoredBefore, 300, 1 + block * 300);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << block << " " << i;
    }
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
