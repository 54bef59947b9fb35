#include "editor/editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// Writes PNG pictures of every product's editor for people to look at
// (scripts/editor-pictures.sh).
// Runs only when VESK_EDITOR_PICTURES names the folder to write into.
TEST (EditorPictures, WritesSnapshotsOfEveryProduct)
{
    const char* folder = std::getenv ("VESK_EDITOR_PICTURES");
    if (folder == nullptr || *folder == 0)
        GTEST_SKIP() << "set VESK_EDITOR_PICTURES to a folder to write editor pictures";

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (folder);
    ASSERT_TRUE (out.createDirectory());

    for (int id = 0; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        veskplugin::Processor processor (id);

        // Live-looking published values: a half-scale sine, a clipping output and
        // some gain reduction for the dynamics meter.
        processor.inputChannelPeaks[0] = 0.5f;
        processor.inputChannelPeaks[1] = 0.35f;
        processor.outputChannelPeaks[0] = 1.0f;
        processor.outputChannelPeaks[1] = 0.7f;
        processor.gainReduction = 12.0f;
        for (size_t band = 0; band < 4; ++band)
            processor.bandValues[band] = id == 10 ? -3.0f * (float) (band + 1) : 4.0f - 3.0f * (float) band;
        for (int i = 0; i < veskplugin::Processor::waveformSize; ++i)
            processor.waveform[(size_t) i] = 0.8f * std::sin ((float) i * 0.1f);

        // A key held on the instruments, to see how a pressed key looks.
        if (vesksuite::isInstrumentProduct (id))
            processor.keyboardState.noteOn (1, id == 61 ? 38 : 60, 1.0f);

        veskplugin::Editor editor (processor);
        for (int tick = 0; tick < 30; ++tick)
            editor.refreshReadings();

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream stream (out.getChildFile ("editor-" + juce::String (id).paddedLeft ('0', 2) + ".png"));
        stream.setPosition (0);
        stream.truncate();
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    // Some products at the smallest and largest usual widths, to see that the whole
    // design (text included) scales as one piece.
    for (const int id : { 48, 50, 57, 60, 61 })
        for (const int width : { 990, 1650 })
        {
            veskplugin::Processor processor (id);
            processor.outputChannelPeaks[0] = processor.outputChannelPeaks[1] = 0.7f;
            processor.inputChannelPeaks[0] = processor.inputChannelPeaks[1] = 0.4f;
            veskplugin::Editor editor (processor);
            editor.refreshReadings();
            editor.setSize (width, juce::roundToInt (width * editor.getDesignHeight() / 1100.0));
            const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            juce::FileOutputStream stream (out.getChildFile ("editor-" + juce::String (id).paddedLeft ('0', 2) + "-"
                                                             + juce::String (width) + ".png"));
            stream.setPosition (0);
            stream.truncate();
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
        }
}
