/*
 * Gives each equaliser its settings, plays it a synthetic signal block by block and ticks its
 * editor by hand after every block, then saves a snapshot of the last state. The assertions cover
 * only the folder and the writing of the files; how the pictures look is left to the person who
 * opens them.
 */
#include "editor/editor.h"
#include "editor/spectrum_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

// Writes PNG pictures of the equalisers' editors with a signal playing and their
// bands at work, for people to look at. Runs only when VESK_EDITOR_PICTURES names
// the folder to write into (the same switch as the other editor pictures).
TEST (SpectrumViewPictures, WritesTheEqualisersWithASignalPlaying)
{
    const char* folder = std::getenv ("VESK_EDITOR_PICTURES");
    if (folder == nullptr || *folder == 0)
        GTEST_SKIP() << "set VESK_EDITOR_PICTURES to a folder to write editor pictures";
    // A relative folder is taken from the working directory, while getChildFile returns an
    // absolute path as it is.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (folder);
    ASSERT_TRUE (out.createDirectory());

    // Values are in plain units and in the order of the product's parameters. A list may be
    // shorter than the parameters, which leaves the rest at their defaults, but not longer.
    const std::vector<std::pair<int, std::vector<float>>> settings {
        { 11, { 9, 6, 120, 8, 5, 6000, 1.5f, -2 } },
        { 12, { 80, 6, 2500, -9, 2.5f, 4, -3, 100 } },
        { 13, { 6000, 9, 0.6f, -2, 100 } },
        { 14, { 40, 120, 6, 2.2f, -1, 100 } },
        { 15, { 6, -9, 4, -3, 12, -6, 1.0f, 2.0f } },
        { 16, { 6, -3, 9, -12, 15, -15, 3, 0, -6, 12, -9, 4, -2 } },
        { 17, { -12, 9, -6, 6, 1.0f, 1.5f, -36, 100 } },
        { 18, { 6, -4, -9, 8, 300, 5000, 0, 100 } },
    };
    const double rate = 48000.0;
    for (const auto& [id, values] : settings)
    {
        SCOPED_TRACE (id);
        veskplugin::Processor processor (id);
        for (int n = 0; n < (int) values.size(); ++n)
        {
            auto* parameter = processor.parameterTree.getParameter (processor.descriptor.parameters[n].id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[(size_t) n]));
        }
        // 1600 frames at 48 kHz last 1/30 s, so 30 ticks make up the second of sound.
        processor.setPlayConfigDetails (2, 2, rate, 1600);
        processor.prepareToPlay (rate, 1600);
        veskplugin::Editor editor (processor);

        // A second of a chord over soft noise, with the editor ticking as it would.
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, 1600);
        juce::MidiBuffer midi;
        // Phases count periods and live outside the tick loop, so the notes run on across blocks
        // without a jump.
        double phase[4] {};
        const double notes[4] { 110.0, 220.0, 330.0, 1250.0 };
        float brown = 0.0f;
        for (int tick = 0; tick < 30; ++tick)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                float x = 0.0f;
                for (int k = 0; k < 4; ++k)
                {
                    phase[k] += notes[k] / rate;
                    x += 0.12f * (float) std::sin (juce::MathConstants<double>::twoPi * phase[k]);
                }
                // A one-pole low-pass with unity gain at 0 Hz: 0.02 / (1 - 0.98) = 1, so the
                // result stays within the noise's own 0.5 either way.
                brown = 0.98f * brown + 0.02f * (random.nextFloat() - 0.5f);
                const float hiss = 0.01f * (random.nextFloat() - 0.5f);
                // The channels differ by 0.1 x + 2 hiss, which leaves some signal in the side as
                // well as the mid.
                buffer.setSample (0, i, x + 4.0f * brown + hiss);
                buffer.setSample (1, i, 0.9f * x + 4.0f * brown - hiss);
            }
            processor.processBlock (buffer, midi);
            editor.refreshReadings();
            for (auto* child : editor.getChildren())
                if (auto* view = dynamic_cast<veskspectrum::View*> (child))
                {
                    // The new audio is analysed first, so that the refresh works on this tick's
                    // levels.
                    view->updateSpectrum();
                    view->refreshDisplay();
                }
        }

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream stream (out.getChildFile ("spectrum-" + juce::String (id) + ".png"));
        // FileOutputStream opens an existing file at its end, so without these two calls a second
        // run would append to the old picture.
        stream.setPosition (0);
        stream.truncate();
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
}
