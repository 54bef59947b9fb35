/*
 * An audio thread processes blocks on a steady clock while the calling thread, after half a second
 * of undisturbed playing, restores a state and imports a WAV file a hundred times over. Both
 * threads share one processor, and two atomic flags tell the audio thread which tally a block
 * belongs to and when to end. The state and the file are made before that thread starts, and the
 * results are printed once it has been joined.
 */
#include "bench/cabinet_import.h"

#include "plugin/processor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

struct BlockTimes
{
    std::atomic<double> longestMs { 0.0 };
    std::atomic<int> blocks { 0 };
    std::atomic<int> silentBlocks { 0 };
};

void record (std::atomic<double>& longest, double ms)
{
    // A failed exchange reloads seen, so the loop goes on only while ms is still larger: with ms
    // at 3.0, a stored 2.0 is replaced and a stored 3.5 ends it.
    for (auto seen = longest.load(); ms > seen && ! longest.compare_exchange_weak (seen, ms);)
    {
    }
}
} // namespace

int runCabinetImportBench()
{
    veskplugin::Processor processor (53);
    processor.prepareToPlay (rate, blockSize);

    // A state with a full-length response at another rate, and a file to import.
    juce::MemoryBlock state;
    {
        veskplugin::Processor source (53);
        std::vector<float> response (2048);
        for (size_t i = 0; i < response.size(); ++i)
            response[i] = 0.5f * std::exp (-0.003f * (float) i) * (float) std::sin (0.2 * (double) i);
        source.installResponse (response, 44100.0, "restored.wav");
        source.getStateInformation (state);
    }
    juce::TemporaryFile file (".wav");
    {
        juce::WavAudioFormat wav;
        // The writer takes over the released stream; the enclosing scope destroys it, which
        // finishes the file before the first import reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.getFile().createOutputStream().release(), 96000.0, 2, 24, {}, 0));
        juce::AudioBuffer<float> ir (2, 8000);
        for (int i = 0; i < 8000; ++i)
            for (int c = 0; c < 2; ++c)
                ir.setSample (c, i, 0.5f * std::exp (-0.001f * (float) i) * (float) std::sin (0.1 * i + c));
        writer->writeFromAudioSampleBuffer (ir, 0, 8000);
    }

    BlockTimes quiet, changing;
    std::atomic<bool> changes { false }, stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / rate);
        auto due = Clock::now();
        double phase = 0.0;
        while (! stop.load())
        {
            for (int i = 0; i < blockSize; ++i, phase += 0.05)
                buffer.setSample (0, i, 0.3f * (float) std::sin (phase)), buffer.setSample (1, i, 0.3f * (float) std::cos (phase));
            // The tally is chosen once per block, so a block under way when the flag flips stays
            // where it began.
            auto& times = changes.load() ? changing : quiet;
            // Taken before the lock, so time spent waiting for the other thread counts as part of
            // the block.
            const auto start = Clock::now();
            bool silent = false;
            {
                // As the plug-in wrappers run a block.
                const juce::ScopedLock lock (processor.getCallbackLock());
                if (processor.isSuspended())
                    buffer.clear(), silent = true;
                else
                    processor.processBlock (buffer, midi);
            }
            record (times.longestMs, std::chrono::duration<double, std::milli> (Clock::now() - start).count());
            times.blocks.fetch_add (1);
            if (silent)
                times.silentBlocks.fetch_add (1);
            // Due times step by the period, about 2.67 ms, not from the present moment: after a
            // late block the next ones start without sleeping until the schedule is met again.
            due += std::chrono::duration_cast<Clock::duration> (period);
            std::this_thread::sleep_until (due);
        }
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    changes.store (true);
    for (int round = 0; round < 100; ++round)
    {
        processor.setStateInformation (state.getData(), (int) state.getSize());
        processor.importImpulseResponse (file.getFile());
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Cleared before the last wait, so that half second counts as quiet playing too.
    changes.store (false);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    stop.store (true);
    audio.join();

    const double budgetMs = 1000.0 * blockSize / rate;
    std::cout << "blocks of " << blockSize << " frames at 48 kHz, " << budgetMs << " ms each\n"
              << "state\tblocks\tlongest block (ms)\tsilent blocks\n"
              << "playing\t" << quiet.blocks.load() << "\t" << quiet.longestMs.load() << "\t" << quiet.silentBlocks.load() << "\n"
              << "100 restores and 100 imports\t" << changing.blocks.load() << "\t" << changing.longestMs.load() << "\t"
              << changing.silentBlocks.load() << std::endl;
    return 0;
}
