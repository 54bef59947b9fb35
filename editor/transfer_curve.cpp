#include "editor/transfer_curve.h"

#include "editor/level_meters.h"
#include "engines/dynamics/dynamics_blocks.h"

#include <cmath>

namespace veskplugin
{

namespace
{
const juce::Colour faceText (0xffdce9df), dimText (0xff8fa39a), track (0xff0b1315);
const juce::Colour curveColour (0xffe9b35a), pointColour (0xfff4efe0);

// The gain before the detector, and the gain after the reduction (make-up and output).
float inputGainDb (int productId, const float* v) noexcept
{
    switch (productId)
    {
        case 2: return v[0]; // input
        case 4: return v[0]; // drive
        case 9: return v[3]; // input
        default: return 0.0f;
    }
}

float makeupDb (int productId, const float* v) noexcept
{
    switch (productId)
    {
        case 2: return v[4];
        case 3: return v[6];
        case 4: return v[6];
        case 5: return 0.24f * v[0] + v[5]; // the crush's own make-up, then the output
        default: return 0.0f;
    }
}

// The reduction in dB the gain computer settles at for a detected level in dBFS.
float staticReductionDb (int productId, const float* v, float level) noexcept
{
    switch (productId)
    {
        case 2:
        {
            // The detector reads the compressed signal: the output rises by 1/ratio above -18 dB.
            const float ratio = juce::jmax (1.0f, v[3]);
            return juce::jlimit (0.0f, 72.0f, (level + 18.0f) * (1.0f - 1.0f / ratio));
        }
        case 3:
            return vesksuite::dynamicsblocks::softKneeReduction (level - v[0], 1.0f - 1.0f / juce::jmax (1.0f, v[1]), v[5]);
        case 4:
        {
            const float over = level - v[1];
            const float ratio = 1.25f + 3.75f * (1.0f - std::exp (-juce::jmax (over, 0.0f) / 18.0f));
            return vesksuite::dynamicsblocks::softKneeReduction (over, 1.0f - 1.0f / ratio, 12.0f);
        }
        case 5:
        {
            const float threshold = -12.0f - 0.36f * v[0];
            const float ratio = 4.0f + 0.36f * v[0];
            return vesksuite::dynamicsblocks::softKneeReduction (level - threshold, 1.0f - 1.0f / ratio, 3.0f);
        }
        case 7:
            // Below the threshold the closed gate expands, down to its range.
            return juce::jlimit (0.0f, juce::jmax (0.0f, v[1]), (v[6] - 1.0f) * (v[0] - level));
        case 9:
            return juce::jmax (0.0f, level - v[0]);
        default:
            return 0.0f;
    }
}

float threshold (int productId, const float* v) noexcept
{
    switch (productId)
    {
        case 2: return -18.0f; // at the detector: the input axis shows it less the input gain
        case 3: return v[0];
        case 4: return v[1];
        case 5: return -12.0f - 0.36f * v[0];
        case 7: return v[0];
        case 9: return v[0];
        default: return 0.0f;
    }
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

bool hasTransferCurve (int productId) noexcept
{
    return productId == 2 || productId == 3 || productId == 4 || productId == 5 || productId == 7 || productId == 9;
}

float transferOutputDb (int productId, const float* values, float inputDb) noexcept
{
    if (! hasTransferCurve (productId))
        return inputDb;
    const float level = inputDb + inputGainDb (productId, values);
    if (productId == 2)
    {
        // Solved for the level after the reduction, which is what the detector reads.
        const float ratio = juce::jmax (1.0f, values[3]);
        const float out = level <= -18.0f ? level : -18.0f + (level + 18.0f) / ratio;
        return out + makeupDb (productId, values);
    }
    return level - staticReductionDb (productId, values, level) + makeupDb (productId, values);
}

float operatingOutputDb (int productId, const float* values, float inputDb, float reductionDb) noexcept
{
    const float out = inputDb + inputGainDb (productId, values) - finiteOr (juce::jmax (0.0f, reductionDb), 0.0f)
                      + makeupDb (productId, values);
    // The limiter's final clip holds the ceiling whatever the gain did.
    return productId == 9 ? juce::jmin (out, values[0]) : out;
}

void paintTransferCurve (juce::Graphics& g, juce::Rectangle<float> area, int productId, const float* values,
                         float inputDb, float reductionDb)
{
    const auto plot = area.reduced (1.0f);
    g.setColour (track);
    g.fillRect (plot);
    const auto x = [&] (float db) { return plot.getX() + plot.getWidth() * meterFraction (db); };
    const auto y = [&] (float db) { return plot.getBottom() - plot.getHeight() * meterFraction (db); };

    // The grid every 12 dB, 0 dBFS brighter, and the unity line.
    for (const float db : { -48.0f, -36.0f, -24.0f, -12.0f, 0.0f })
    {
        g.setColour (juce::Colours::white.withAlpha (db == 0.0f ? 0.2f : 0.07f));
        g.fillRect (x (db), plot.getY(), 1.0f, plot.getHeight());
        g.fillRect (plot.getX(), y (db), plot.getWidth(), 1.0f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.drawLine (x (meterFloorDb), y (meterFloorDb), x (meterTopDb), y (meterTopDb), 1.0f);

    // The threshold where the detector sees it, on the input axis.
    const float mark = threshold (productId, values) - inputGainDb (productId, values);
    if (mark > meterFloorDb && mark < meterTopDb)
    {
        g.setColour (curveColour.withAlpha (0.35f));
        g.fillRect (x (mark), plot.getY(), 1.0f, plot.getHeight());
    }

    juce::Path curve;
    const int steps = juce::jmax (2, (int) plot.getWidth());
    for (int i = 0; i <= steps; ++i)
    {
        const float in = meterFloorDb + (meterTopDb - meterFloorDb) * (float) i / (float) steps;
        const float out = juce::jlimit (meterFloorDb - 6.0f, meterTopDb + 6.0f, transferOutputDb (productId, values, in));
        if (i == 0)
            curve.startNewSubPath (x (in), y (out));
        else
            curve.lineTo (x (in), y (out));
    }
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plot.toNearestInt());
    g.setColour (curveColour);
    g.strokePath (curve, juce::PathStrokeType (1.6f));

    if (std::isfinite (inputDb) && inputDb > meterFloorDb)
    {
        const float in = juce::jmin (inputDb, meterTopDb);
        const float out = operatingOutputDb (productId, values, in, reductionDb);
        const juce::Point<float> point (x (in), y (juce::jlimit (meterFloorDb, meterTopDb, out)));
        g.setColour (pointColour.withAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (point));
        g.setColour (pointColour);
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (point));
    }
}

} // namespace veskplugin
