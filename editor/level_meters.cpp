/*
 * Paints the level, gain-reduction and band meters from readings passed in by the caller; it
 * measures and stores no audio itself. Decibels become positions through meterFraction for the
 * level meters and through a division by the range for the others. The stereo meter and the
 * reduction history are split into a fixed face and moving readings, which agree because both
 * parts ask the same geometry function for their rectangles. The face has to be painted first, as
 * it lays the dark tracks that the readings are drawn on.
 */
#include "editor/level_meters.h"

#include <cmath>

namespace veskplugin
{

namespace
{
const juce::Colour faceText (0xffdce9df);
const juce::Colour dimText (0xff8fa39a);
const juce::Colour track (0xff0b1315);
const juce::Colour safe (0xff7fc79a), loud (0xffd9c46a), hot (0xfff18863);
const juce::Colour clipOff (0xff3a2420), clipOn (0xffff5a3c);
const juce::Colour reductionColour (0xffe9b35a);
// Room for the widest held figure in the caption's font, digits being of one width.
float heldFigureWidth()
{
    // Measured once, at the first call, and kept, so asking for the repaint areas does not measure
    // text each time. The extra 6 units are slack around the figure.
    static const float width = juce::Font (11.0f, juce::Font::bold).getStringWidthFloat ("-00.0 dBFS peak") + 6.0f;
    return width;
}

juce::String heldText (float db)
{
    // The finite test comes first because a NaN would fail the floor comparison and be printed as
    // a number. Above zero a plus sign is added, so 2.34 reads +2.3.
    if (! std::isfinite (db) || db <= PeakMeter::floorDb)
        return "-inf";
    return (db > 0.0f ? "+" : "") + juce::String (db, 1);
}

// A bar's fill: green, yellow from -18 dBFS, orange-red from full scale.
juce::ColourGradient levelGradient (juce::Rectangle<float> bar)
{
    // The gradient spans the whole track, not the filled part, so a colour belongs to a decibel
    // value and does not shift as the level moves. Green holds up to -18 (42 / 66 = 0.64 of the
    // width) and blends into yellow by -6 (0.82).
    juce::ColourGradient gradient (safe, bar.getX(), 0.0f, hot, bar.getRight(), 0.0f, false);
    gradient.addColour (meterFraction (-18.0f), safe);
    gradient.addColour (meterFraction (-6.0f), loud);
    // This stop a hundredth of a decibel under full scale turns the last half of the blend into a
    // near-step, so full orange-red begins at 0 dBFS; from there to the top the colour stays the
    // same.
    gradient.addColour (meterFraction (-0.01f), loud.interpolatedWith (hot, 0.5f));
    gradient.addColour (meterFraction (0.0f), hot);
    return gradient;
}

// The level and the held tick on the bar's track (part of the meter's face).
void paintBar (juce::Graphics& g, juce::Rectangle<float> bar, const PeakMeter& meter)
{
    // Both positions are 0 at or below the floor, and then nothing is drawn, leaving the bare
    // track.
    const float level = meterFraction (meter.levelDb);
    if (level > 0.0f)
    {
        g.setGradientFill (levelGradient (bar));
        g.fillRect (bar.withWidth (bar.getWidth() * level));
    }
    const float held = meterFraction (meter.heldDb);
    if (held > 0.0f)
    {
        g.setColour (meter.heldDb >= 0.0f ? hot : faceText);
        // The tick is 2 units wide and centred on its position. The limit keeps it within the bar
        // at the top: on a bar 100 wide, +6 dB would start at 99 and is pulled back to 98.
        g.fillRect (juce::jmin (bar.getRight() - 2.0f, bar.getX() + bar.getWidth() * held - 1.0f), bar.getY(), 2.0f,
                    bar.getHeight());
    }
}
} // namespace

float meterFraction (float db) noexcept
{
    // Tested first because limiting a NaN would not give a usable position.
    if (! std::isfinite (db))
        return 0.0f;
    // Linear over the 66 dB of the scale: -18 gives 42 / 66 = 0.64 and 0 gives 60 / 66 = 0.91.
    // Values off the scale stop at its ends.
    return juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / (meterTopDb - meterFloorDb));
}

StereoMeterGeometry stereoMeterGeometry (juce::Rectangle<float> area) noexcept
{
    // 14 units of caption, two bars of 5 with 2 between, 11 of scale: 37 in all,
    // centred in the area.
    const float top = area.getY() + juce::jmax (0.0f, 0.5f * (area.getHeight() - 37.0f));
    // The 12 units on the right are a gap of 3 plus the clip mark's 9. The same 12 are used as
    // literals when the held figure is placed, so they must change together.
    const float barsLeft = area.getX() + 9.0f;  // room for the L and R letters
    const float barsRight = area.getRight() - 12.0f; // room for the clip mark
    StereoMeterGeometry m;
    m.caption = { area.getX(), top, area.getWidth(), 13.0f };
    m.left = juce::Rectangle<float>::leftTopRightBottom (barsLeft, top + 14.0f, barsRight, top + 19.0f);
    // One bar of 5 and the gap of 2 make the 7. The clip mark's height of 12 therefore spans both
    // bars, and the scale starts directly below them at 14 + 12 = 26.
    m.right = m.left.translated (0.0f, 7.0f);
    m.clip = { barsRight + 3.0f, top + 14.0f, 9.0f, 12.0f };
    m.scale = juce::Rectangle<float>::leftTopRightBottom (barsLeft, top + 26.0f, barsRight, top + 37.0f);
    return m;
}

void paintStereoMeterFace (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area)
{
    const auto m = stereoMeterGeometry (area);

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.setColour (faceText);
    g.drawText (name, m.caption, juce::Justification::centredLeft, false);

    g.setFont (juce::Font (8.0f, juce::Font::bold));
    g.setColour (dimText);
    // The letters are taller than the 5-unit bars, so their boxes are widened by 2 above and
    // below, to 9, while staying centred on the bar.
    g.drawText ("L", m.left.withX (area.getX()).withWidth (8.0f).expanded (0.0f, 2.0f), juce::Justification::centredLeft, false);
    g.drawText ("R", m.right.withX (area.getX()).withWidth (8.0f).expanded (0.0f, 2.0f), juce::Justification::centredLeft, false);
    g.setColour (track);
    g.fillRect (m.left);
    g.fillRect (m.right);

    // Ticks and figures at the marks; "dB" after the last.
    g.setFont (juce::Font (8.5f));
    for (const float db : { -60.0f, -48.0f, -36.0f, -24.0f, -18.0f, -12.0f, -6.0f, -3.0f, 0.0f, 6.0f })
    {
        const float x = m.scale.getX() + m.scale.getWidth() * meterFraction (db);
        g.setColour (dimText);
        // The mark at +6 falls exactly on the right edge, so it is moved in by its own width.
        g.fillRect (juce::jmin (x, m.scale.getRight() - 1.0f), m.scale.getY(), 1.0f, 2.0f);
        // These two marks keep their tick but get no figure, which leaves more room for the
        // neighbouring figures. Exact comparison works because db comes straight from the literals
        // in the list.
        if (db == -18.0f || db == -3.0f)
            continue;
        const auto label = db == 6.0f ? juce::String ("+6") : juce::String ((int) db);
        const float width = 24.0f;
        // The figure at the floor starts at its tick, since centring it would push it 12 units
        // left of the bars. The one at +6 may be centred: half its width is 12, just the space
        // kept for the clip mark.
        const auto justification = db == -60.0f ? juce::Justification::centredLeft : juce::Justification::centred;
        const float left = db == -60.0f ? x : x - 0.5f * width;
        g.setColour (db == 0.0f ? faceText : dimText);
        g.drawText (label, juce::Rectangle<float> (left, m.scale.getY() + 2.0f, width, 9.0f), justification, false);
    }
}

// Paints only the filled part of each bar. When a level falls, the face must be laid down again
// underneath first, or the longer bar from before would remain visible.
void paintStereoMeterReadings (juce::Graphics& g, juce::Rectangle<float> area, const StereoMeter& meter)
{
    const auto m = stereoMeterGeometry (area);

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    const float held = meter.heldDb();
    g.setColour (held >= 0.0f ? hot : faceText);
    // Trimming 12 units makes the figure end above the right end of the bars.
    // stereoMeterReadingAreas repeats this trim and must match it.
    g.drawText (heldText (held) + " dBFS peak", m.caption.withTrimmedRight (12.0f), juce::Justification::centredRight, false);

    paintBar (g, m.left, meter.channels[0]);
    paintBar (g, m.right, meter.channels[1]);

    // The mark is painted in both states, so an unlit one covers a lit one.
    g.setColour (meter.clipped ? clipOn : clipOff);
    g.fillRoundedRectangle (m.clip, 2.0f);
}

void paintStereoMeter (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, const StereoMeter& meter)
{
    paintStereoMeterFace (g, name, area);
    paintStereoMeterReadings (g, area, meter);
}

juce::RectangleList<float> stereoMeterReadingAreas (juce::Rectangle<float> area)
{
    const auto m = stereoMeterGeometry (area);
    juce::RectangleList<float> areas;
    // withLeft keeps the right edge, so this is a strip as wide as the widest held figure, ending
    // where the figure ends. The name to its left is face and needs no repaint.
    areas.add (m.caption.withTrimmedRight (12.0f).withLeft (m.caption.getRight() - 12.0f - heldFigureWidth()));
    areas.add (m.left.getUnion (m.right).getUnion (m.clip));
    return areas;
}

juce::Rectangle<float> reductionHistoryPlot (juce::Rectangle<float> area) noexcept
{
    // The margins hold the labels: the left 30 take the 25-unit figures, the top 20 the 14-unit
    // title row. The face's grid and the trace both use this rectangle, so they stay aligned.
    return juce::Rectangle<float>::leftTopRightBottom (area.getX() + 30.0f, area.getY() + 20.0f, area.getRight() - 6.0f,
                                                       area.getBottom() - 6.0f);
}

void paintReductionHistoryFace (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (faceText);
    g.drawText ("GAIN REDUCTION", area.withHeight (14.0f).withTrimmedLeft (6.0f), juce::Justification::centredLeft, false);
    g.setColour (dimText);
    // Fixed wording. The trace spreads however many readings it is given over the full width, so
    // this holds only if the caller passes four seconds' worth.
    g.drawText ("last 4 s", area.withHeight (14.0f).withTrimmedRight (6.0f), juce::Justification::centredRight, false);

    const auto plot = reductionHistoryPlot (area);
    g.setColour (track);
    g.fillRect (plot);
    g.setFont (juce::Font (8.5f));
    for (const float db : { 0.0f, 6.0f, 12.0f, 18.0f, 24.0f })
    {
        // Reduction grows downwards: 0 is the top edge and 12 of 24 dB is half-way down. The 24 dB
        // line would fall just below the plot and is held 1 unit inside it.
        const float y = plot.getY() + plot.getHeight() * db / historyRangeDb;
        g.setColour (juce::Colours::white.withAlpha (db == 0.0f ? 0.25f : 0.08f));
        g.fillRect (plot.getX(), juce::jmin (y, plot.getBottom() - 1.0f), plot.getWidth(), 1.0f);
        g.setColour (dimText);
        g.drawText (juce::String ((int) db), juce::Rectangle<float> (area.getX(), y - 5.0f, 25.0f, 10.0f),
                    juce::Justification::centredRight, false);
    }
}

void paintReductionTrace (juce::Graphics& g, juce::Rectangle<float> area, const float* history, int count)
{
    // One reading makes no line, and the x step below divides by count - 1.
    if (count < 2)
        return;

    const auto plot = reductionHistoryPlot (area);
    juce::Path trace, area_;
    for (int i = 0; i < count; ++i)
    {
        // Readings that are not finite count as no reduction, so they do not break the path; the
        // rest are held to 0 to 24 dB, which keeps the trace inside the plot.
        const float r = std::isfinite (history[i]) ? juce::jlimit (0.0f, historyRangeDb, history[i]) : 0.0f;
        const float x = plot.getX() + plot.getWidth() * (float) i / (float) (count - 1);
        const float y = plot.getY() + plot.getHeight() * r / historyRangeDb;
        if (i == 0)
            trace.startNewSubPath (x, y);
        else
            trace.lineTo (x, y);
    }
    // The fill is a copy closed along the 0 dB edge. The trace itself stays open, so its stroke
    // does not run along the top.
    area_ = trace;
    area_.lineTo (plot.getRight(), plot.getY());
    area_.lineTo (plot.getX(), plot.getY());
    area_.closeSubPath();
    g.setColour (reductionColour.withAlpha (0.3f));
    g.fillPath (area_);
    g.setColour (reductionColour);
    g.strokePath (trace, juce::PathStrokeType (1.5f));
}

void paintReductionHistory (juce::Graphics& g, juce::Rectangle<float> area, const float* history, int count)
{
    paintReductionHistoryFace (g, area);
    paintReductionTrace (g, area, history, count);
}

// Expects values to hold at least as many entries as names, and rangeDb to be above zero, since
// the bars divide by it.
void paintBandMeters (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area,
                      const juce::StringArray& names, const float* values, BandScale scale, float rangeDb, int columns)
{
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (faceText);
    g.drawText (title, area.withHeight (13.0f), juce::Justification::centredLeft, false);

    const int count = names.size();
    columns = juce::jmax (1, columns);
    // Rounds up, so a part-filled last row gets its space: 7 bands in 3 columns give (7 + 2) / 3 =
    // 3 rows. Raising columns to at least 1 beforehand keeps this division valid.
    const int rows = (count + columns - 1) / columns;
    // Without bands only the title is drawn; the row height would otherwise divide by zero.
    if (rows == 0)
        return;
    const auto body = area.withTrimmedTop (14.0f);
    const float rowHeight = body.getHeight() / (float) rows;
    const float cellWidth = body.getWidth() / (float) columns;
    for (int k = 0; k < count; ++k)
    {
        // Fills row by row: with 3 columns, band 4 goes to column 1 of row 1, counting from 0.
        // With several columns, 8 units at the right of each cell separate it from the next.
        const auto cell = juce::Rectangle<float> (body.getX() + cellWidth * (float) (k % columns),
                                                  body.getY() + rowHeight * (float) (k / columns), cellWidth, rowHeight)
                              .withTrimmedRight (columns > 1 ? 8.0f : 0.0f);
        const float value = std::isfinite (values[k]) ? values[k] : 0.0f;
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.setColour (dimText);
        const float nameWidth = names[k].length() <= 2 ? 12.0f : 36.0f;
        g.drawText (names[k], cell.withWidth (nameWidth), juce::Justification::centredLeft, false);
        g.setColour (faceText);
        // The figure shows the value itself, not limited to rangeDb as the bar is. A signed gain
        // gets its plus only above 0.05, so 0.04 reads 0.0 and not +0.0.
        const auto figure = scale == BandScale::reduction ? juce::String (juce::jmax (0.0f, value), 1) + " dB"
                                                          : (value > 0.05f ? "+" : "") + juce::String (value, 1) + " dB";
        g.drawText (figure, cell.withTrimmedLeft (cell.getWidth() - 46.0f), juce::Justification::centredRight, false);

        const float barHeight = juce::jmin (6.0f, rowHeight - 3.0f);
        // The bar ends 50 units before the cell's right edge, 4 short of the 46 reserved for the
        // figure. Its left end depends on the name's width, so short and long names give bars of
        // different lengths.
        const auto bar = juce::Rectangle<float>::leftTopRightBottom (cell.getX() + nameWidth + 2.0f, cell.getCentreY() - 0.5f * barHeight,
                                                                     cell.getRight() - 50.0f, cell.getCentreY() + 0.5f * barHeight);
        g.setColour (track);
        g.fillRect (bar);
        g.setColour (reductionColour);
        if (scale == BandScale::reduction)
        {
            g.fillRect (bar.withWidth (bar.getWidth() * juce::jlimit (0.0f, 1.0f, value / rangeDb)));
        }
        else
        {
            const float centre = bar.getCentreX();
            // Signed distance from the middle: -6 dB with a range of 12 reaches a quarter of the
            // bar's width to the left. The smaller and larger ends are sorted below so that a cut
            // does not make a rectangle of negative width.
            const float reach = 0.5f * bar.getWidth() * juce::jlimit (-1.0f, 1.0f, value / rangeDb);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (centre, centre + reach), bar.getY(),
                                                                    juce::jmax (centre, centre + reach), bar.getBottom()));
            // The zero mark goes on after the fill, which would otherwise cover half of it, and
            // stands out 1 unit above and below the bar.
            g.setColour (dimText);
            g.fillRect (centre - 0.5f, bar.getY() - 1.0f, 1.0f, bar.getHeight() + 2.0f);
        }
    }
}

} // namespace veskplugin
