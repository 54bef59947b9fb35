#include "editor/panel_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

struct Meters
{
    float inputDb = -90.0f, outputDb = -90.0f, reductionDb = 0.0f;
    float sample = 0.0f; // every waveform sample
};

// The panel of a product drawn at design size, as the editor would paint it.
juce::Image paintedPanel (int productId, const Meters& m)
{
    const auto descriptor = vesksuite::describeProduct (productId);
    const int height = 600;
    juce::Image image (juce::Image::ARGB, 1100, height, true);
    juce::Graphics g (image);
    std::array<float, veskplugin::waveformPoints> waveform;
    waveform.fill (m.sample);
    veskplugin::paintPanel (g, productId, descriptor, height, m.inputDb, m.outputDb, m.reductionDb, waveform.data());
    return image;
}

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

bool isTrace (juce::Colour c)
{
    return c.getGreen() > 0x90; // the bright trace colour, not the dark window or centre line
}
} // namespace

// Level bars span -60 to 0 dBFS and turn orange at full scale.
TEST (PanelRenderer, LevelBarsShowTheirLevel)
{
    const juce::Colour track (0xff35433e), hot (0xfff18863), normal (0xff9bcdb0);
    struct Case
    {
        float inputDb, outputDb;
        juce::Colour inLeft, inRight, outLeft, outRight;
    };
    const Case cases[] {
        { -90.0f, -90.0f, track, track, track, track }, // silence: empty bars
        { 0.0f, -30.0f, hot, hot, normal, track },      // full scale, and half way
        { 6.0f, notANumber, hot, hot, track, track },          // beyond full scale; a non-finite level is empty
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inputDb);
        Meters m;
        m.inputDb = c.inputDb;
        m.outputDb = c.outputDb;
        const auto image = paintedPanel (48, m);
        EXPECT_TRUE (near (image.getPixelAt (822, 167), c.inLeft));
        EXPECT_TRUE (near (image.getPixelAt (1027, 167), c.inRight));
        EXPECT_TRUE (near (image.getPixelAt (822, 220), c.outLeft));
        EXPECT_TRUE (near (image.getPixelAt (1027, 220), c.outRight));
    }
}

// The reduction bar of the dynamics products is clipped at 36 dB and ignores
// negative or non-finite values.
TEST (PanelRenderer, ReductionBarIsClippedToItsScale)
{
    const juce::Colour track (0xffada388), bar (0xff835335);
    struct Case
    {
        float reductionDb;
        juce::Colour left, right;
    };
    for (const auto& c : { Case { 40.0f, bar, bar }, Case { 18.0f, bar, track }, Case { -5.0f, track, track },
                           Case { notANumber, track, track } })
    {
        SCOPED_TRACE (c.reductionDb);
        Meters m;
        m.reductionDb = c.reductionDb;
        const auto image = paintedPanel (3, m);
        EXPECT_TRUE (near (image.getPixelAt (552, 213), c.left));
        EXPECT_TRUE (near (image.getPixelAt (778, 213), c.right));
    }
}

// Samples beyond full scale sit on the window's edges; non-finite ones, infinities
// included, on the centre line.
TEST (PanelRenderer, WaveformClipsToItsWindow)
{
    struct Case
    {
        float sample;
        int row;
    };
    for (const auto& c : { Case { 0.0f, 185 }, Case { 5.0f, 151 }, Case { -5.0f, 219 }, Case { notANumber, 185 },
                           Case { std::numeric_limits<float>::infinity(), 185 } })
    {
        SCOPED_TRACE (c.sample);
        Meters m;
        m.sample = c.sample;
        const auto image = paintedPanel (48, m);
        int brightest = -1;
        for (int y = 140; y < 230; ++y)
            if (isTrace (image.getPixelAt (650, y)) && brightest < 0)
                brightest = y;
        EXPECT_NEAR (brightest, c.row, 1);
    }
}

// The equalisers leave the display window to the spectrum view and print their
// levels as text; nothing is drawn where the view sits.
TEST (PanelRenderer, EqualisersKeepTheDisplayWindowFree)
{
    const auto image = paintedPanel (12, {});
    EXPECT_EQ (image.getPixelAt (600, 200).getAlpha(), 0);
    EXPECT_NE (paintedPanel (48, {}).getPixelAt (600, 200).getAlpha(), 0);
}

TEST (PanelRenderer, EveryIllustrationDrawsInsideTheDisplayWindow)
{
    for (int id = 0; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        juce::Image image (juce::Image::ARGB, 1100, 300, true);
        {
            juce::Graphics g (image);
            veskplugin::paintIllustration (g, id);
        }
        int drawn = 0;
        for (int y = 0; y < image.getHeight(); y += 1)
            for (int x = 0; x < image.getWidth(); x += 1)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                {
                    ++drawn;
                    ASSERT_TRUE (juce::Rectangle<int> (55, 125, 460, 122).contains (x, y)) << x << ", " << y;
                }
        EXPECT_GT (drawn, 0);
    }
}
