#include "editor/editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using veskplugin::Editor;
using veskplugin::Processor;

namespace
{
// Pixels of the reduction meter's bar colour in a picture of the editor.
int barPixels (const juce::Image& image)
{
    const juce::Colour bar (0xff835335);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) == bar ? 1 : 0;
    return count;
}

juce::Image pictureAfter (Processor& processor, int loudBlocks)
{
    processor.prepareToPlay (48000.0, 512);
    for (int block = 0; block < loudBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            const auto x = 0.9f * (float) std::sin (0.13 * (block * 512 + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
    Editor editor (processor);
    for (int tick = 0; tick < 40; ++tick)
        editor.refreshReadings();
    EXPECT_NEAR (editor.getShownReduction(), processor.gainReduction.load(), 0.01f);
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace

// Product 2 compressing a loud sine: the engine's reduction travels through the
// processor to the editor's meter, whose bar grows from nothing. With
// VESK_EDITOR_PICTURES set, the picture is written there to be looked at.
TEST (ReductionMeter, MovesWithTheCompressorsGainReduction)
{
    Processor idle (2);
    const auto resting = pictureAfter (idle, 0);
    EXPECT_EQ (idle.gainReduction.load(), 0.0f);

    Processor loud (2);
    const auto compressing = pictureAfter (loud, 40);
    EXPECT_GT (loud.gainReduction.load(), 12.0f);
    EXPECT_GT (barPixels (compressing), barPixels (resting) + 200);

    if (const char* folder = std::getenv ("VESK_EDITOR_PICTURES"); folder != nullptr && *folder != 0)
    {
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (folder);
        ASSERT_TRUE (out.createDirectory());
        juce::FileOutputStream stream (out.getChildFile ("editor-02-compressing.png"));
        stream.setPosition (0);
        stream.truncate();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (compressing, stream));
    }
}
