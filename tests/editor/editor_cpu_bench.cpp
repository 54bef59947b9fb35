#include "editor/editor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

// What the editor costs the message thread while audio runs: its meter ticks and
// the repaints they ask for, at two widths, for a few seconds each.
// A measurement, not a check: runs only when VESK_EDITOR_CPU gives the seconds
// per run, and prints the share of one core.
namespace
{
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}
} // namespace

TEST (EditorCpu, MessageThreadShareWhileAudioRuns)
{
    const char* seconds = std::getenv ("VESK_EDITOR_CPU");
    if (seconds == nullptr || std::atof (seconds) <= 0.0)
        GTEST_SKIP() << "set VESK_EDITOR_CPU to the seconds per measurement";
    const int runMs = (int) (1000.0 * std::atof (seconds));

    const char* ids = std::getenv ("VESK_EDITOR_CPU_IDS");
    juce::StringArray products;
    products.addTokens (ids != nullptr ? ids : "48 57 60", " ,", "");

    for (const auto& product : products)
        for (const int width : { 1100, 1650 })
        {
            const int id = product.getIntValue();
            veskplugin::Processor processor (id);
            processor.prepareToPlay (48000.0, 512);
            for (const int note : { 48, 55, 60, 64, 67 })
                processor.keyboardState.noteOn (1, note, 0.8f);

            veskplugin::Editor editor (processor);
            editor.setSize (width, juce::roundToInt (width * editor.getDesignHeight() / 1100.0));
            // The first picture fills the cache of the still panel, as opening the window does.
            auto picture = editor.createComponentSnapshot (editor.getLocalBounds());

            std::atomic<bool> running { true };
            std::thread audio ([&]
                               {
                                   juce::AudioBuffer<float> buffer (2, 512);
                                   juce::MidiBuffer midi;
                                   double phase = 0.0;
                                   auto next = std::chrono::steady_clock::now();
                                   while (running)
                                   {
                                       for (int i = 0; i < 512; ++i)
                                       {
                                           const float x = 0.5f * (float) std::sin (phase);
                                           phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
                                           buffer.setSample (0, i, x);
                                           buffer.setSample (1, i, x);
                                       }
                                       processor.processBlock (buffer, midi);
                                       midi.clear();
                                       next += std::chrono::microseconds (10667);
                                       std::this_thread::sleep_until (next);
                                   }
                               });

            // The editor's 30 Hz tick, then the painting of what it asked to repaint,
            // as the window's peer would do it (without the blit to the screen).
            const double cpuBefore = threadSeconds();
            const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
            auto tick = std::chrono::steady_clock::now();
            int painted = 0;
            while (juce::Time::getMillisecondCounterHiRes() - wallBefore < runMs)
            {
                editor.timerCallback();
                const auto area = editor.getLastMeterRepaint();
                if (! area.isEmpty())
                {
                    picture = editor.createComponentSnapshot (area);
                    ++painted;
                }
                tick += std::chrono::microseconds (33333);
                std::this_thread::sleep_until (tick);
            }
            const double cpu = threadSeconds() - cpuBefore;
            const double wall = 0.001 * (juce::Time::getMillisecondCounterHiRes() - wallBefore);
            running = false;
            audio.join();
            processor.releaseResources();

            std::printf ("editor cpu: product %d at %d wide: %.2f %% of a core (%d meter repaints in %.1f s)\n", id,
                         width, 100.0 * cpu / wall, painted, wall);
        }
}
