/*
 * Builds a panel image in layers, each painted over the last: a diagonal gradient from the accent
 * colour, faint horizontal lines, specks, short scratches and finally a light and a dark edge
 * line. One generator, started from the seed, feeds the three random layers in turn, so an extra
 * draw in one of them shifts the ones after it.
 */
#include "editor/panel_texture.h"

namespace veskhardware
{

juce::Image makePanelTexture (int width, int height, juce::Colour accent, juce::int64 seed)
{
    // Keeps the image non-empty and gives nextInt below a bound of at least 1.
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto w = (float) width;
    const auto h = (float) height;

    juce::ColourGradient base (accent.brighter (0.24f), 0.0f, 0.0f, accent.darker (0.26f), w, h, false);
    base.addColour (0.4, accent.brighter (0.07f));
    base.addColour (0.65, accent);
    g.setGradientFill (base);
    g.fillAll();

    // Every random number is drawn in this exact order: the texture depends on it.
    juce::Random random (seed);
    const bool bright = accent.getPerceivedBrightness() > 0.48f;

    for (int y = 0; y < height; ++y)
    {
        const auto colour = (y % 2 == 0) ? juce::Colours::black : juce::Colours::white;
        g.setColour (colour.withAlpha (random.nextFloat() * (bright ? 0.035f : 0.018f)));
        g.drawHorizontalLine (y, 0.0f, w);
    }

    // The cast comes before the multiplication, so the product is formed in 64 bits. One speck
    // falls on every five pixels: 400 by 300 gives 24000.
    const auto area = (juce::int64) width * height;
    if (area > 4)
    {
        const auto specks = area / 5;
        for (juce::int64 i = 0; i < specks; ++i)
        {
            const int x = random.nextInt (width);
            const int y = random.nextInt (height);
            const auto colour = (i % 2 == 0) ? juce::Colours::black : juce::Colours::white;
            g.setColour (colour.withAlpha (random.nextFloat() * 0.035f));
            // The extra draw for the width happens only for bright accents.
            if (bright)
                g.fillRect (x, y, 1 + random.nextInt (9), 1);
            else
                g.fillRect (x, y, 1, 1);
        }
    }

    for (int n = 0; n < 65; ++n)
    {
        const int x = random.nextInt (width);
        const int y = random.nextInt (height);
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.drawLine ((float) x, (float) y, (float) x + 4.0f + random.nextFloat() * 24.0f, (float) y + 0.3f, 0.45f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.32f));
    g.drawLine (31.0f, 2.0f, w - 31.0f, 2.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawLine (31.0f, h - 3.0f, w - 31.0f, h - 3.0f, 2.0f);
    return image;
}

} // namespace veskhardware
