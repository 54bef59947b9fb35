#include "plugin/impulse_response.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using veskplugin::Processor;

// A host restores and saves state and moves parameters, and the user imports a
// response and loads a preset, on the message thread while the audio thread keeps
// processing, as the plug-in wrappers drive it (the callback lock held around each
// block, silence while suspended). Run under ThreadSanitizer this shows that the
// two never touch the same data unguarded.
TEST (StateRace, RestoreImportAndParameterMovesWhileTheAudioThreadRuns)
{
    Processor p (53);
    p.prepareToPlay (48000.0, 256);

    juce::TemporaryFile wavFile (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (wavFile.getFile().createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> ir (1, 300);
        for (int i = 0; i < 300; ++i)
            ir.setSample (0, i, std::exp (-0.02f * (float) i) * (i % 2 == 0 ? 0.5f : -0.5f));
        writer->writeFromAudioSampleBuffer (ir, 0, 300);
    }

    std::vector<juce::MemoryBlock> states;
    for (int k = 0; k < 4; ++k)
    {
        Processor source (53);
        source.installResponse (std::vector<float> ((size_t) (100 + 500 * k), 0.1f * (float) (k + 1)), 44100.0, "ir" + juce::String (k));
        auto* drive = source.parameterTree.getParameter (source.descriptor.parameters[0].id);
        drive->setValueNotifyingHost ((float) k / 4.0f);
        juce::MemoryBlock block;
        source.getStateInformation (block);
        states.push_back (block);
    }

    juce::TemporaryFile presetFile (Processor::presetExtension);
    presetFile.getFile().replaceWithData (states.back().getData(), states.back().getSize());

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i)
                buffer.setSample (0, i, (float) std::sin (0.05 * i)), buffer.setSample (1, i, 0.0f);
            const juce::ScopedLock lock (p.getCallbackLock());
            if (p.isSuspended())
                buffer.clear();
            else
                p.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    for (int round = 0; round < 40; ++round)
    {
        const auto& state = states[(size_t) round % states.size()];
        p.setStateInformation (state.getData(), (int) state.getSize());
        if (round % 8 == 0)
        {
            EXPECT_TRUE (p.importImpulseResponse (wavFile.getFile()));
        }
        if (round % 8 == 4)
        {
            EXPECT_EQ (p.loadPreset (presetFile.getFile()), Processor::LoadResult::loaded);
        }
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost ((float) ((round * 7 + parameter->getParameterIndex()) % 10) / 10.0f);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        EXPECT_GT (saved.getSize(), 8u);
    }
    while (blocks.load() < 20)
        std::this_thread::yield();
    stop.store (true);
    audio.join();

    EXPECT_FALSE (p.storedImpulseResponse().empty());
}
