#include "editor/level_meters.h"
#include "editor/panel_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

struct Meters
{
    float inputLeft = 0.0f, inputRight = 0.0f, outputLeft = 0.0f, outputRight = 0.0f; // linear peaks
    float reductionDb = 0.0f;
    float sample = 0.0f;  // every waveform sample
    float history = 0.0f; // every reading of the reduction's history
    std::array<float, 4> bands {};
};

// The panel of a product drawn at design size, as the editor would paint it, with
// the meters after one reading of the peaks.
juce::Image paintedPanel (int productId, const Meters& m)
{
    const auto descriptor = vesksuite::describeProduct (productId);
    const int height = 600;
    juce::Image image (juce::Image::ARGB, 1100, height, true);
    juce::Graphics g (image);
    std::array<float, veskplugin::waveformPoints> waveform;
    waveform.fill (m.sample);
    std::array<float, veskplugin::reductionHistoryLength> history;
    history.fill (m.history);
    veskplugin::StereoMeter input, output;
    input.update (m.inputLeft, m.inputRight, 1.0f / 30.0f);
    output.update (m.outputLeft, m.outputRight, 1.0f / 30.0f);
    veskplugin::paintPanel (g, productId, descriptor, height,
                            { input, output, m.reductionDb, history.data(), m.bands.data(), waveform.data() });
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

bool lit (juce::Colour c)
{
    return c.getBrightness() > 0.45f; // a bar's fill or a lit mark, not the dark track
}

// The stereo meters of a product: input first (absent on instruments), output last.
std::vector<veskplugin::StereoMeterGeometry> levelMeters (int productId)
{
    const auto levels = veskplugin::meterAreas (productId).levels.toFloat();
    if (productId >= 11 && productId <= 18)
    {
        auto row = levels.reduced (8.0f, 0.0f);
        const float width = 0.5f * (row.getWidth() - 24.0f);
        const auto in = row.removeFromLeft (width);
        return { veskplugin::stereoMeterGeometry (in), veskplugin::stereoMeterGeometry (row.withTrimmedLeft (24.0f)) };
    }
    if (productId >= 55)
        return { veskplugin::stereoMeterGeometry (levels.withSizeKeepingCentre (levels.getWidth(), 50.0f)) };
    return { veskplugin::stereoMeterGeometry (levels.withHeight (0.5f * levels.getHeight())),
             veskplugin::stereoMeterGeometry (levels.withTrimmedTop (0.5f * levels.getHeight())) };
}

juce::Point<int> at (juce::Rectangle<float> bar, float fraction)
{
    return { (int) (bar.getX() + fraction * bar.getWidth()), (int) bar.getCentreY() };
}
} // namespace

// Each channel has its own bar on a scale from -60 to +6 dBFS: a level lights its
// bar up to its place and no further, the other channel stays dark, silence and
// values that are not finite leave the bar empty, and full scale lights the clip
// mark. On effects, equalisers and instruments alike.
TEST (PanelRenderer, StereoMetersShowEachChannelOnTheirScale)
{
    struct Case
    {
        float left, right;
        bool clip;
    };
    const Case cases[] {
        { 0.0f, 0.0f, false },        // silence
        { 0.5f, 0.0f, false },        // -6 dBFS on the left only
        { 0.0f, 0.0316f, false },     // -30 dBFS on the right only
        { 1.0f, 0.001f, true },       // full scale clips
        { notANumber, 2.0f, true },   // left says nothing, right beyond full scale
    };
    for (const int id : { 48, 12, 57 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "id " << id << " peaks " << c.left << " " << c.right);
            Meters m;
            m.inputLeft = m.outputLeft = c.left;
            m.inputRight = m.outputRight = c.right;
            const auto image = paintedPanel (id, m);
            for (const auto& meter : levelMeters (id))
            {
                const auto db = [] (float peak) { return veskplugin::peakToDb (peak); };
                for (const auto& [bar, peak] : { std::pair { meter.left, c.left }, std::pair { meter.right, c.right } })
                {
                    const float fraction = veskplugin::meterFraction (db (peak));
                    EXPECT_EQ (lit (image.getPixelAt (at (bar, 0.01f).x, at (bar, 0.01f).y)), fraction > 0.02f) << peak;
                    if (fraction > 0.05f && fraction < 0.95f)
                    {
                        EXPECT_TRUE (lit (image.getPixelAt (at (bar, fraction - 0.04f).x, at (bar, 0.0f).y)));
                        EXPECT_FALSE (lit (image.getPixelAt (at (bar, fraction + 0.04f).x, at (bar, 0.0f).y)));
                    }
                }
                EXPECT_EQ (image.getPixelAt ((int) meter.clip.getCentreX(), (int) meter.clip.getCentreY()).getRed() > 0xc0, c.clip);
            }
        }
}

// The reduction bar of the dynamics products is clipped at 36 dB and ignores
// negative or non-finite values (the de-esser shows it across the whole middle).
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
        const auto image = paintedPanel (8, m);
        EXPECT_TRUE (near (image.getPixelAt (552, 213), c.left));
        EXPECT_TRUE (near (image.getPixelAt (778, 213), c.right));
    }
}

// The dynamics products show their reduction live where the others have their
// drawing: a trace hanging from 0 dB as deep as the reduction of the last seconds,
// and the three-band compressor a bar per band.
TEST (PanelRenderer, DynamicsShowTheirReductionLive)
{
    const auto history = veskplugin::meterAreas (2).history.toFloat();
    const float x = history.getCentreX();
    const auto column = [&] (const juce::Image& image)
    {
        int deepest = -1;
        for (int y = (int) history.getY() + 22; y < (int) history.getBottom() - 6; ++y)
            if (image.getPixelAt ((int) x, y).getRed() > 0x60 && image.getPixelAt ((int) x, y).getBlue() < 0x60)
                deepest = y;
        return deepest;
    };
    Meters quiet, squeezed;
    squeezed.history = 12.0f;
    const int rest = column (paintedPanel (2, quiet));
    const int half = column (paintedPanel (2, squeezed));
    EXPECT_LT (rest, (int) history.getY() + 30);
    EXPECT_NEAR (half, history.getY() + 20.0f + 0.5f * (history.getHeight() - 26.0f), 2.0f);

    // Low squeezed hard, mid not at all, high half-way: the bars' lengths follow.
    Meters bands;
    bands.bands = { 20.0f, 0.0f, 10.0f, 0.0f };
    const auto image = paintedPanel (10, bands);
    const auto middle = veskplugin::meterAreas (10).middle;
    std::array<int, 3> lengths {};
    for (int row = 0; row < 3; ++row)
    {
        const int y = middle.getY() + 6 + 14 + (int) ((middle.getHeight() - 12 - 14) * (row + 0.5f) / 3.0f);
        for (int px = middle.getX() + 50; px < middle.getRight() - 60; ++px)
            lengths[(size_t) row] += image.getPixelAt (px, y).getRed() > 0xc0 && image.getPixelAt (px, y).getBlue() < 0x80 ? 1 : 0;
    }
    EXPECT_EQ (lengths[1], 0);
    EXPECT_GT (lengths[0], 0);
    EXPECT_NEAR (lengths[2], 0.5f * lengths[0], 2.0f);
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

// The equalisers leave the display window to the spectrum view and meter their
// levels below it; nothing is drawn where the view sits.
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
        // The dynamics products show their reduction there, the drum kit its pads.
        EXPECT_EQ (drawn > 0, id != 61);
    }
}
