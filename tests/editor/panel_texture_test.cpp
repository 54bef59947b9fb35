/*
 * Generates panel textures and compares them byte by byte: equal arguments must give equal pixels,
 * another seed different ones. A second test asks for sizes down to zero and below, where only a
 * valid image is expected, whatever its size.
 */
#include "editor/panel_texture.h"

#include <gtest/gtest.h>

namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Equal bounds must be settled first, because the loop below uses the size of the first image
    // to read both.
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Rows are compared one at a time because a row in memory may be longer than its visible
    // pixels.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST (PanelTexture, SameSeedGivesTheSameTextureAndOtherSeedsDiffer)
{
    for (const auto accent : { juce::Colour (0xff6f7d80), juce::Colour (0xffd8d0b0) }) // dark and bright
    {
        const auto first = veskhardware::makePanelTexture (1100, 591, accent, 48 * 1249);
        const auto again = veskhardware::makePanelTexture (1100, 591, accent, 48 * 1249);
        const auto other = veskhardware::makePanelTexture (1100, 591, accent, 47 * 1249);

        EXPECT_EQ (first.getWidth(), 1100);
        EXPECT_EQ (first.getHeight(), 591);
        EXPECT_TRUE (samePixels (first, again));
        EXPECT_FALSE (samePixels (first, other));
    }
}

TEST (PanelTexture, TinyAndDegenerateSizesStillGiveAnImage)
{
    for (const auto size : { juce::Point<int> (2, 2), juce::Point<int> (1, 1), juce::Point<int> (0, 0), juce::Point<int> (-3, 5) })
    {
        const auto image = veskhardware::makePanelTexture (size.x, size.y, juce::Colours::grey, 7);
        EXPECT_TRUE (image.isValid());
    }
}
