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
        processor.inputPeak = 0.5f;
        processor.outputPeak = 1.0f;
        processor.gainReduction = 12.0f;
        for (int i = 0; i < veskplugin::Processor::waveformSize; ++i)
            processor.waveform[(size_t) i] = 0.8f * std::sin ((float) i * 0.1f);

        veskplugin::Editor editor (processor);
        for (int tick = 0; tick < 30; ++tick)
            editor.timerCallback();

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream stream (out.getChildFile ("editor-" + juce::String (id).paddedLeft ('0', 2) + ".png"));
        stream.setPosition (0);
        stream.truncate();
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    // One resized editor, to see the scaling and the corner grip.
    veskplugin::Processor processor (48);
    veskplugin::Editor editor (processor);
    editor.setSize (1650, (int) (1.5 * editor.getDesignHeight()));
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream stream (out.getChildFile ("editor-48-1650.png"));
    stream.setPosition (0);
    stream.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}
