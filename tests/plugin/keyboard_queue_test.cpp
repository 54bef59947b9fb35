#include "plugin/processor.h"
#include "support/recording_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using veskplugin::Processor;
using vesktest::RecordingEngine;

namespace
{
std::unique_ptr<Processor> instrumentWith (RecordingEngine*& engine)
{
    auto recording = std::make_unique<RecordingEngine> (vesksuite::describeProduct (59).parameterCount);
    engine = recording.get();
    auto processor = std::make_unique<Processor> (59, std::move (recording));
    processor->prepareToPlay (48000.0, 64);
    engine->calls.clear();
    return processor;
}

void playBlock (Processor& processor)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

// The user plays the on-screen keyboard on the message thread while the audio
// thread processes: every note arrives, in order, and (under ThreadSanitizer) the
// handover between the two threads is free of races.
TEST (KeyboardQueue, NotesPlayedDuringProcessingAllArriveInOrder)
{
    RecordingEngine* engine = nullptr;
    auto processor = instrumentWith (engine);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        while (! stop.load())
        {
            playBlock (*processor);
            blocks.fetch_add (1);
        }
    });

    std::vector<std::string> expected;
    for (int k = 0; k < 300; ++k)
    {
        const int note = 36 + k % 60;
        processor->keyboardState.noteOn (1, note, 0.5f);
        processor->keyboardState.noteOff (1, note, 0.0f);
        expected.push_back ("on " + std::to_string (note) + " " + std::to_string (64 / 127.0f));
        expected.push_back ("off " + std::to_string (note));
        if (k % 50 == 0)
        {
            const int seen = blocks.load();
            while (blocks.load() < seen + 2)
                std::this_thread::yield();
        }
    }
    stop.store (true);
    audio.join();
    playBlock (*processor); // whatever was queued after the last block

    EXPECT_EQ (engine->calls, expected);
}

// A prepare forgets the notes queued before it, as it forgets every held note; a
// full queue drops the newest notes without holding up the keyboard.
TEST (KeyboardQueue, PrepareForgetsQueuedNotesAndAFullQueueDropsTheNewest)
{
    RecordingEngine* engine = nullptr;
    auto processor = instrumentWith (engine);

    processor->keyboardState.noteOn (1, 60, 1.0f);
    processor->prepareToPlay (48000.0, 64);
    engine->calls.clear();
    playBlock (*processor);
    EXPECT_TRUE (engine->calls.empty());

    for (int k = 0; k < (int) veskplugin::KeyboardQueue::capacity + 10; ++k)
        processor->keyboardState.noteOn (1, k % 2 == 0 ? 40 : 41, 1.0f), processor->keyboardState.noteOff (1, k % 2 == 0 ? 40 : 41, 0.0f);
    playBlock (*processor);
    EXPECT_EQ (engine->calls.size(), (size_t) veskplugin::KeyboardQueue::capacity);
    EXPECT_EQ (engine->calls.front(), "on 40 1.000000");
    playBlock (*processor);
    EXPECT_EQ (engine->calls.size(), (size_t) veskplugin::KeyboardQueue::capacity);
}
