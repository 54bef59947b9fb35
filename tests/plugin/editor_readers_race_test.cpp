#include "editor/editor.h"
#include "editor/spectrum_view.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using veskplugin::Processor;

namespace
{
// Plays a processor on a thread of its own, as a host's audio thread does, until
// the fixture ends.
class PlayingProcessor
{
public:
    explicit PlayingProcessor (int productId) : processor (productId)
    {
        processor.prepareToPlay (48000.0, 128);
        audio = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (! stop.load())
            {
                for (int i = 0; i < 128; ++i, phase += 0.03)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, 0.5f * (float) std::sin (phase + c));
                if (vesksuite::isInstrumentProduct (processor.productId) && blocks.load() % 16 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + blocks.load() % 12, 0.8f), 3);
                processor.processBlock (buffer, midi);
                blocks.fetch_add (1);
            }
        });
    }

    ~PlayingProcessor()
    {
        stop.store (true);
        audio.join();
    }

    void waitForBlocks (int count) const
    {
        const int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

    Processor processor;

private:
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio;
};
} // namespace

// The editor's timers and paint read the meters, the waveform, the analysis queue
// and the cabinet's name while the audio thread writes them. Run under
// ThreadSanitizer this shows every one of those reads is free of races; in every
// build it shows the readers see what was played.
class EditorReadersRace : public ::testing::TestWithParam<int>
{
};

TEST_P (EditorReadersRace, TheEditorPollsWhileTheProcessorPlays)
{
    PlayingProcessor playing (GetParam());
    auto& processor = playing.processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& shell = dynamic_cast<veskplugin::Editor&> (*editor);
    veskspectrum::View* spectrum = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* view = dynamic_cast<veskspectrum::View*> (child))
            spectrum = view;
    EXPECT_EQ (spectrum != nullptr, GetParam() >= 11 && GetParam() <= 18);

    std::array<float, Processor::waveformSize> waveform {};
    for (int tick = 0; tick < 60; ++tick)
    {
        playing.waitForBlocks (2);
        shell.timerCallback(); // ticks the spectrum view too
        processor.readWaveform (waveform.data());
        if (tick % 20 == 0)
            EXPECT_TRUE (editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.25f).isValid());
    }

    EXPECT_GT (processor.outputPeak.load(), 0.0f);
    EXPECT_TRUE (std::any_of (waveform.begin(), waveform.end(), [] (float v) { return v != 0.0f; }));
    if (spectrum != nullptr)
        EXPECT_GT (processor.fifoRead.load(), 0u);
}

// The sideband shifter of the default build, an equaliser with the spectrum view,
// the cabinet (its name is polled) and an instrument with the on-screen keyboard.
INSTANTIATE_TEST_SUITE_P (Products, EditorReadersRace, ::testing::Values (48, 13, 53, 57));
