#include "editor/editor.h"
#include "editor/spectrum_view.h"

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::Editor;
using veskplugin::Processor;

namespace
{
// A screen that keeps what was painted on it: each tick paints only what the
// editor and its spectrum view asked to repaint, as a window does.
struct Screen
{
    explicit Screen (Editor& e) : editor (e), pixels (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f)) {}

    void tick()
    {
        editor.refreshReadings();
        juce::RectangleList<int> dirty (editor.getLastMeterRepaint());
        for (auto* child : editor.getChildren())
            if (auto* view = dynamic_cast<veskspectrum::View*> (child))
            {
                view->updateSpectrum();
                view->refreshDisplay();
                for (auto area : view->getLastRepaint())
                    dirty.add (area + view->getPosition());
            }
        for (auto area : dirty)
        {
            juce::Graphics g (pixels);
            g.reduceClipRegion (area);
            editor.paintEntireComponent (g, true);
        }
    }

    // Pixels that differ from a picture painted whole.
    int stalePixels() const
    {
        const auto whole = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        int stale = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
            {
                const auto a = whole.getPixelAt (x, y), b = pixels.getPixelAt (x, y);
                stale += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                 + std::abs (a.getBlue() - b.getBlue()) > 6 ? 1 : 0;
            }
        return stale;
    }

    Editor& editor;
    juce::Image pixels;
};

// Music, then silence, published as the audio thread would: peaks, reduction,
// band values, waveform and the analysis feed.
void publish (Processor& processor, int tick, bool music)
{
    const float level = music ? 0.3f + 0.25f * (float) std::sin (0.7 * tick) : 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        processor.inputChannelPeaks[(size_t) c] = level * (c == 0 ? 1.0f : 0.8f);
        processor.outputChannelPeaks[(size_t) c] = level * (c == 0 ? 1.2f : 0.9f);
    }
    processor.gainReduction = music ? 9.0f + 6.0f * (float) std::sin (0.3 * tick) : 0.0f;
    for (int band = 0; band < 4; ++band)
        processor.bandValues[(size_t) band] = music ? 3.0f * (float) std::sin (0.2 * tick + band) : 0.0f;
    for (int i = 0; i < 64; ++i)
        processor.waveform[(size_t) ((processor.waveformWrite.load() + (std::uint32_t) i) % Processor::waveformSize)]
            = music ? level * (float) std::sin (0.4 * (tick * 64 + i)) : 0.0f;
    processor.waveformWrite = processor.waveformWrite.load() + 64;
    auto write = processor.fifoWrite.load();
    for (int i = 0; i < veskspectrum::View::fftSize; ++i, ++write)
    {
        const float x = music ? level * (float) std::sin (0.05 * i * (1 + tick % 5)) : 0.0f;
        processor.analysisFifo[write % Processor::analysisCapacity] = { x, x };
    }
    processor.fifoWrite = write;
}
} // namespace

// What the ticks repaint, painted over the last picture, gives what a whole repaint
// gives: meters that fall, figures that change width, a trace that scrolls and a
// spectrum that moves leave nothing stale behind. Each product has its own display.
TEST (PartialRepaint, LeavesNothingStaleBehind)
{
    for (const int id : { 2, 10, 15, 17, 48, 57 })
    {
        Processor processor (id);
        Editor editor (processor);
        Screen screen (editor);
        for (int tick = 0; tick < 90; ++tick)
        {
            publish (processor, tick, tick < 40);
            screen.tick();
            if (tick % 15 == 14)
                EXPECT_EQ (screen.stalePixels(), 0) << "product " << id << ", tick " << tick;
        }
    }
}
