/*
 * Paints the editor's panel in two layers. The still layer is cheeks, frame, titles, sections and
 * the empty faces of the meters; the moving layer puts the readings on those faces. Both take
 * their places from meterAreas and levelMeterSlots and choose their displays by product id, so a
 * face and its reading stay together only while the two make the same choices. The background has
 * to come first, as some readings are drawn with no face of their own. Coordinates are in design
 * units, 1100 wide.
 */
#include "editor/panel_renderer.h"

#include "editor/editor.h"
#include "editor/level_meters.h"
#include "editor/panel_colours.h"
#include "editor/panel_layout.h"
#include "editor/transfer_curve.h"

#include <array>
#include <cmath>

namespace veskplugin
{

namespace
{
const juce::Colour ivory (0xfffffff0);

bool isWoodCheek (int productId)
{
    return productId == 44 || vesksuite::isInstrumentProduct (productId);
}

// The panel layout starts the sections of this same range of ids at 400 instead of 270. The two
// ranges must agree, or the meter strip at 358 to 396 would lie across the sections.
bool showsSpectrum (int productId)
{
    return productId >= 11 && productId <= 18;
}

void fitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
             juce::Justification justification = juce::Justification::centred)
{
    g.drawFittedText (text, area, justification, 2);
}

void paintCheeks (juce::Graphics& g, int productId, int designHeight)
{
    const float h = (float) designHeight;
    const bool wood = isWoodCheek (productId);
    g.setColour (juce::Colour (wood ? 0xff59351f : 0xff252c2c));
    g.fillRect (0.0f, 0.0f, 30.0f, h);
    g.fillRect (1070.0f, 0.0f, 30.0f, h);
    // Plain cheeks are finished with the flat fill; only wood goes on to the grain.
    if (! wood)
        return;

    for (const float x0 : { 0.0f, 1070.0f })
    {
        juce::ColourGradient grain (juce::Colour (0xff795132), x0, 0.0f, juce::Colour (0xff24170f), x0 + 30.0f, 0.0f, false);
        grain.addColour (0.35, juce::Colour (0xff67432b));
        g.setGradientFill (grain);
        g.fillRect (x0, 0.0f, 30.0f, h);

        // The 35 lines stand 0.85 apart, so the last starts 28.9 into a cheek 30 wide, and the two
        // sines sway it by at most 0.9, which keeps it short of the right edge. Adding i to the
        // phases makes neighbouring lines bend differently.
        for (int i = 0; i < 35; ++i)
        {
            juce::Path line;
            for (int y = 0; y <= designHeight; y += 4)
            {
                const float fy = (float) y;
                const float x = x0 + 0.85f * (float) i + 0.7f * std::sin (0.018f * fy + 0.6f * (float) i)
                                + 0.2f * std::sin (0.06f * fy + (float) i);
                if (y == 0)
                    line.startNewSubPath (x, fy);
                else
                    line.lineTo (x, fy);
            }
            // One line in three is light and the rest are dark.
            g.setColour (i % 3 == 0 ? juce::Colours::white.withAlpha (0.07f) : juce::Colours::black.withAlpha (0.15f));
            g.strokePath (line, juce::PathStrokeType (0.65f));
        }
        g.setColour (juce::Colours::white.withAlpha (0.15f));
        g.drawLine (x0 + 2.0f, 0.0f, x0 + 2.0f, h, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine (x0 + 29.0f, 0.0f, x0 + 29.0f, h, 1.0f);
    }
}

void paintScrew (juce::Graphics& g, float x, float y)
{
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (x - 8.0f, y - 7.0f, 16.0f, 16.0f);
    juce::ColourGradient head (juce::Colour (0xffd4d4cc), x - 5.0f, y - 6.0f, juce::Colour (0xff373b3a), x + 5.0f, y + 6.0f, false);
    head.addColour (0.45, juce::Colour (0xff92958d));
    head.addColour (0.6, juce::Colour (0xff555956));
    g.setGradientFill (head);
    g.fillEllipse (x - 6.0f, y - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawEllipse (x - 5.5f, y - 5.5f, 11.0f, 11.0f, 0.6f);
    g.setColour (juce::Colour (0xff171c1c));
    // The slot is a dark line, and the thin light one after it lies 0.5 to the right and 1 lower,
    // which makes the slot look cut into the head.
    g.drawLine (x - 3.0f, y + 2.0f, x + 3.0f, y - 2.0f, 2.0f);
    g.setColour (juce::Colour (0xffb9b9ad));
    g.drawLine (x - 2.5f, y + 3.0f, x + 3.5f, y - 1.0f, 0.6f);
}

// Sections come in the order of the layout table, which the stripe below depends on: it goes by
// index, so the first four sections of 39 and 57 must stay the taps and the operators.
void paintSections (juce::Graphics& g, int productId, const PanelLayout& layout, juce::Colour text, juce::Colour fill)
{
    for (int i = 0; i < layout.sectionCount; ++i)
    {
        const auto& section = layout.sections[(size_t) i];
        const auto r = section.bounds.toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.2f));
        g.fillRoundedRectangle (r.translated (0.0f, 3.0f), 6.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (text.withAlpha (0.32f));
        // Moving the outline in by half a unit keeps its 1-unit stroke inside the section's
        // bounds; the limits at 0 stop a tiny section from giving a negative size.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                                juce::jmax (0.0f, r.getHeight() - 1.0f), 6.0f, 1.0f);
        g.setColour (text.withAlpha (0.12f));
        g.fillRect (r.getX() + 1.0f, r.getY() + 1.0f, r.getWidth() - 2.0f, 27.0f);
        g.setColour (text);
        g.setFont (11.0f);
        const auto b = section.bounds;
        fitted (g, section.heading, { b.getX() + 7, b.getY() + 3, b.getWidth() - 14, 23 });

        // The four taps and the four operators get a stripe that groups them.
        if ((productId == 39 || productId == 57) && i <= 3)
        {
            // The stripe starts 32 down, below the heading band, and ends 8 above the section's
            // bottom.
            g.setColour (text.withAlpha (0.22f));
            g.fillRect (r.getX() + 3.0f, r.getY() + 32.0f, 3.0f, r.getHeight() - 40.0f);
        }
    }
}

// NaN, infinite and negative readings become 0, so the figure and the bar can't show nonsense or
// run backwards.
float nonNegativeReduction (float reductionDb)
{
    return (std::isfinite (reductionDb) && reductionDb > 0.0f) ? reductionDb : 0.0f;
}

// The reduction as a figure over a bar on 0 to 36 dB, in its own face.
void paintReductionMeter (juce::Graphics& g, juce::Rectangle<float> face, float reductionDb)
{
    const float r = nonNegativeReduction (reductionDb);
    g.setColour (juce::Colour (0xffe3d2a8));
    g.fillRoundedRectangle (face, 5.0f);
    const auto inner = face.reduced (10.0f, 6.0f);
    g.setColour (juce::Colour (0xff29322f));
    g.setFont (11.0f);
    g.drawFittedText ("GAIN REDUCTION", inner.withHeight (20.0f).toNearestInt(), juce::Justification::centred, 1);
    g.setFont (24.0f);
    g.drawFittedText (juce::String (r, 1) + " dB", inner.withTrimmedTop (22.0f).withHeight (34.0f).toNearestInt(),
                      juce::Justification::centred, 1);

    const auto track = juce::Rectangle<float> (inner.getX() + 5.0f, face.getY() + 77.0f, inner.getWidth() - 10.0f, 8.0f);
    g.setColour (juce::Colour (0xffada388));
    g.fillRect (track);
    g.setColour (juce::Colour (0xff835335));
    // The bar stops at 36 dB while the figure above goes on: 18 dB fills half the track, 48 dB
    // fills it all and still prints "48.0 dB".
    g.fillRect (track.withWidth (track.getWidth() * juce::jlimit (0.0f, 1.0f, r / 36.0f)));

    // Each label stands under the point of the bar that shows its value.
    g.setColour (juce::Colour (0xff29322f));
    g.setFont (9.0f);
    for (const int db : { 0, 6, 12, 18, 24, 30, 36 })
    {
        const float x = track.getX() + track.getWidth() * (float) db / 36.0f;
        // The last tick moves 1 to the left, so that it ends with the track instead of just past
        // it.
        g.fillRect (x - (db == 36 ? 1.0f : 0.0f), track.getBottom(), 1.0f, 3.0f);
        if (db % 18 == 0)
            g.drawText (db == 36 ? "36 dB" : juce::String (db), juce::Rectangle<float> (x - 20.0f, track.getBottom() + 3.0f, 40.0f, 12.0f),
                        juce::Justification::centredTop, false);
    }
}

// The static curve with the live point at the left of the display's middle, the
// reduction beside it.
void paintCurveAndReduction (juce::Graphics& g, int productId, const vesksuite::ProductDescriptor& descriptor,
                             juce::Rectangle<float> area, const MeterReadings& m)
{
    // With no live values the curve is drawn from the parameters' defaults. The array must stay in
    // this scope, because values may point into it until the curve is painted.
    std::array<float, vesksuite::maxParameters> defaults {};
    for (int n = 0; n < juce::jlimit (0, vesksuite::maxParameters, (int) descriptor.parameterCount); ++n)
        defaults[(size_t) n] = descriptor.parameters[n].defaultValue;
    const float* values = m.values != nullptr ? m.values : defaults.data();

    g.setColour (juce::Colour (0xff0e1c20));
    g.fillRoundedRectangle (area, 5.0f);
    auto plot = area.reduced (4.0f);
    // A square is cut from the left. In the usual area of 260 by 106 the inset leaves 252 by 98,
    // so the plot is 98 by 98 and the reduction meter gets the 152 units right of it.
    plot = plot.removeFromLeft (plot.getHeight());
    // The louder channel places the live point.
    const float inputDb = juce::jmax (m.input.channels[0].levelDb, m.input.channels[1].levelDb);
    paintTransferCurve (g, plot, productId, values, inputDb, m.reductionDb);
    g.setColour (juce::Colour (0xff8fa39a));
    g.setFont (juce::Font (8.5f, juce::Font::bold));
    g.drawText ("IN > OUT", plot.reduced (4.0f, 2.0f), juce::Justification::topLeft, false);

    paintReductionMeter (g, area.withTrimmedLeft (plot.getWidth() + 10.0f), m.reductionDb);
}

// The waveform's window, its centre line and caption: all but the trace.
void paintWaveformFace (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff0e1c20));
    // The same rectangle as the middle area in meterAreas, written out here; its vertical centre
    // is 185, which the centre line and the trace also use. Move one and the others must follow.
    g.fillRoundedRectangle (535.0f, 132.0f, 260.0f, 106.0f, 5.0f);
    g.setColour (juce::Colour (0xff34464a));
    g.drawHorizontalLine (185, 543.0f, 787.0f);
    g.setColour (juce::Colour (0xffa9d9cd));
    g.setFont (juce::Font (10.0f));
    fitted (g, "OUTPUT WAVEFORM", { 543, 218, 244, 16 });
}

void paintWaveform (juce::Graphics& g, const float* waveform)
{
    juce::Path trace;
    for (int i = 0; i < waveformPoints; ++i)
    {
        const float v = waveform[i];
        // Full scale is 33.92 units either side of 185: 0.5 gives 168.04, and anything beyond -1
        // or 1 is held at 218.92 or 151.08. A value that isn't finite falls on the centre line, so
        // that it can't break the path.
        const float y = ! std::isfinite (v) ? 185.0f : v < -1.0f ? 218.92f : v > 1.0f ? 151.08f : 185.0f - 33.92f * v;
        // Index 0 lands on 543 and index 255 on 787, the two ends of the centre line.
        const float x = 543.0f + (float) i * 244.0f / 255.0f;
        if (i == 0)
            trace.startNewSubPath (x, y);
        else
            trace.lineTo (x, y);
    }
    const juce::Colour traceColour (0xffa9d9cd);
    g.setColour (traceColour);
    g.strokePath (trace, juce::PathStrokeType (1.3f));
}

// The loaded response's name in a readout right beside the LOAD IR button.
void paintResponseName (juce::Graphics& g, const juce::String& name)
{
    const auto box = responseNameArea.toFloat();
    g.setColour (juce::Colour (0xff111512));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colour (0xff0e1c20));
    g.fillRoundedRectangle (box.reduced (2.0f), 2.0f);
    g.setColour (juce::Colour (0xff8fa39a));
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    const auto inner = responseNameArea.reduced (8, 2);
    g.drawText ("IR", inner.withWidth (16), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xffdce9df));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawFittedText (name, inner.withTrimmedLeft (18), juce::Justification::centredLeft, 1, 0.75f);
}

// Subtitles read in sentence case on every panel, whatever case the catalogue has;
// initialisms keep their capitals.
juce::String subtitleOf (const vesksuite::ProductDescriptor& descriptor)
{
    const juce::String description (descriptor.description);
    // A description with any lower-case letter is taken as already written properly and returned
    // as it is; only an all-capitals one is rewritten.
    if (description != description.toUpperCase())
        return description;
    auto words = juce::StringArray::fromTokens (description, " ", "");
    for (int i = 0; i < words.size(); ++i)
    {
        if (words[i] == "IR")
            continue;
        const auto lower = words[i].toLowerCase();
        // "TAPE ROOM IR" becomes "Tape room IR": the first word keeps its capital, later ones lose
        // theirs, and IR was skipped above.
        words.set (i, i == 0 ? lower.substring (0, 1).toUpperCase() + lower.substring (1) : lower);
    }
    return words.joinIntoString (" ");
}

// These ids get the reduction history at the left of the display in place of an illustration, and
// a reduction reading in the middle in place of the waveform.
bool isDynamics (int productId)
{
    return productId >= 2 && productId <= 10;
}

const juce::Colour displayFace (0xff182326);
juce::Rectangle<int> panelClip (int productId, int designHeight)
{
    // The clip starts at 120, so its bottom edge is 25 above the design's for effects, just where
    // the footer text begins, and 105 above it for instruments.
    const int keyboardRoom = vesksuite::isInstrumentProduct (productId) ? 225 : 145;
    return { 50, 120, 1000, juce::jmax (0, designHeight - keyboardRoom) };
}
} // namespace

void paintPanelBackground (juce::Graphics& g, int productId, const vesksuite::ProductDescriptor& descriptor, int designHeight)
{
    const juce::Colour accent (descriptor.accentColour);
    const auto text = panelTextColour (accent);

    // The clip set next must end with this function: paintStaticPanel goes on to draw the footer,
    // which lies below the clipped area.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (panelClip (productId, designHeight));

    // computePanelLayout depends only on its arguments, so the section boxes match controls placed
    // from a call with the same id and count.
    const auto layout = computePanelLayout (productId, juce::jlimit (0, vesksuite::maxParameters, (int) descriptor.parameterCount));
    paintSections (g, productId, layout, text, sectionFillColour (accent));

    if (showsSpectrum (productId))
    {
        // The meters' strip between the spectrum view and the sections.
        g.setColour (displayFace);
        // The union spans 55 to 1045 for the whole range. For 17 it joins the level and band areas
        // across their gap of 10; for the others the middle is empty and adds nothing.
        g.fillRoundedRectangle (meterAreas (productId).levels.getUnion (meterAreas (productId).middle).toFloat().expanded (0.0f, 1.0f), 5.0f);
    }
    else
    {
        g.setColour (displayFace);
        g.fillRoundedRectangle (50.0f, 120.0f, 1000.0f, 132.0f, 7.0f);
        // The dynamics products show their reduction's recent past where the others
        // have their drawing.
        if (! isDynamics (productId))
        {
            paintIllustration (g, productId);
            paintWaveformFace (g);
        }
    }

    for (const auto& slot : levelMeterSlots (productId))
        paintStereoMeterFace (g, slot.name, slot.area);
    if (isDynamics (productId))
        paintReductionHistoryFace (g, meterAreas (productId).history.toFloat());
}

// Draws the readings alone, under the same clip as the background. The middle area goes to the
// first match in order: 10 with its three bands, then a product with a transfer curve, then the
// other dynamics products with the plain reduction meter, and last the waveform.
void paintPanelMeters (juce::Graphics& g, int productId, const vesksuite::ProductDescriptor& descriptor, int designHeight,
                       const MeterReadings& m)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (panelClip (productId, designHeight));
    const auto areas = meterAreas (productId);

    // The level meters' faces are part of the background.
    const auto paintLevels = [&]
    {
        for (const auto& slot : levelMeterSlots (productId))
            paintStereoMeterReadings (g, slot.area, slot.output ? m.output : m.input);
    };

    if (showsSpectrum (productId))
    {
        paintLevels();
        if (productId == 17)
            paintBandMeters (g, "BELL GAIN", areas.middle.toFloat().reduced (8.0f, 0.0f), { "1", "2", "3", "4" }, m.bands,
                             BandScale::signedGain, 18.0f, 2);
        // The areas for the history and the waveform don't exist on these panels, so nothing
        // further may be drawn.
        return;
    }

    if (isDynamics (productId))
        paintReductionTrace (g, areas.history.toFloat(), m.history, reductionHistoryLength);

    if (productId == 10)
    {
        g.setColour (juce::Colour (0xff0e1c20));
        g.fillRoundedRectangle (areas.middle.toFloat(), 5.0f);
        paintBandMeters (g, "BAND REDUCTION", areas.middle.toFloat().reduced (10.0f, 6.0f), { "LOW", "MID", "HIGH" }, m.bands,
                         BandScale::reduction, 24.0f);
    }
    else if (hasTransferCurve (productId))
    {
        paintCurveAndReduction (g, productId, descriptor, areas.middle.toFloat(), m);
    }
    else if (isDynamics (productId))
    {
        paintReductionMeter (g, areas.middle.toFloat(), m.reductionDb);
    }
    else
    {
        // Only the line is stroked here; its window, centre line and caption come from
        // paintWaveformFace in the background. The waveform must hold waveformPoints values, as it
        // is read without a check.
        paintWaveform (g, m.waveform);
    }
    paintLevels();
}

// Both layers loop over these slots, the background for the faces and names and the meters for the
// readings, so a slot changed here moves both. The flag in a slot picks the output readings over
// the input ones. An instrument's single slot is 50 high, centred in the 116 of the level area.
std::vector<LevelMeterSlot> levelMeterSlots (int productId)
{
    const auto levels = meterAreas (productId).levels.toFloat();
    if (showsSpectrum (productId))
    {
        auto row = levels.reduced (8.0f, 0.0f);
        const float gap = 24.0f;
        const float width = 0.5f * (row.getWidth() - gap);
        // The order inside the braces matters: removeFromLeft shortens row, and the second slot is
        // cut from what is left. From 990 the inset leaves 974, so IN runs from 63 to 538 and,
        // after the gap of 24, OUT from 562 to 1037, both 475 wide.
        return { { "IN", row.removeFromLeft (width), false }, { "OUT", row.withTrimmedLeft (gap), true } };
    }
    // Instruments have no audio input to meter.
    if (vesksuite::isInstrumentProduct (productId))
        return { { "OUT", levels.withSizeKeepingCentre (levels.getWidth(), 50.0f), true } };
    // The level area's 116 units are split into two halves of 58, input above output.
    return { { "IN", levels.withHeight (0.5f * levels.getHeight()), false },
             { "OUT", levels.withTrimmedTop (0.5f * levels.getHeight()), true } };
}

MeterAreas meterAreas (int productId)
{
    if (showsSpectrum (productId))
    {
        if (productId == 17)
            return { { 55, 358, 655, 38 }, { 720, 358, 325, 38 }, {} };
        return { { 55, 358, 990, 38 }, {}, {} };
    }
    // From left to right the history spans 60 to 525, the middle 535 to 795 and the levels 808 to
    // 1045, all inside the display window painted from 120 to 252. A product without a history
    // gets an empty rectangle for it.
    return { { 808, 128, 237, 116 }, { 535, 132, 260, 106 }, isDynamics (productId) ? juce::Rectangle<int> (60, 128, 465, 116) : juce::Rectangle<int>() };
}

void paintPanel (juce::Graphics& g, int productId, const vesksuite::ProductDescriptor& descriptor, int designHeight,
                 const MeterReadings& readings)
{
    paintPanelBackground (g, productId, descriptor, designHeight);
    paintPanelMeters (g, productId, descriptor, designHeight, readings);
}

// Everything that does not move: texture, cheeks, frame, screws, titles, sections,
// the display window with its illustration, the footer and the preset's name.
void Editor::paintStaticPanel (juce::Graphics& g)
{
    const int productId = processor.productId;
    const auto& descriptor = processor.descriptor;
    const int h = designHeight;
    const float fh = (float) h;
    const auto text = panelTextColour (juce::Colour (descriptor.accentColour));

    g.drawImageAt (background, 0, 0);
    paintCheeks (g, productId, h);

    g.setColour (ivory.withAlpha (0.12f));
    g.drawRect (35.0f, 10.0f, 1030.0f, fh - 20.0f, 2.0f);
    // The screws sit at 15 and 1085, the middle of the two 30-unit cheeks, and so must be painted
    // after them.
    for (const auto& screw : { juce::Point<float> (15.0f, 20.0f), juce::Point<float> (15.0f, fh - 20.0f),
                               juce::Point<float> (1085.0f, 20.0f), juce::Point<float> (1085.0f, fh - 20.0f) })
        paintScrew (g, screw.x, screw.y);

    g.setColour (text);
    g.setFont (juce::Font (32.0f, juce::Font::bold));
    g.drawText ("Vesk / " + juce::String (descriptor.name).toUpperCase(), juce::Rectangle<int> (55, 30, 700, 48),
                juce::Justification::centredLeft, true);
    g.setFont (14.0f);
    g.drawText (subtitleOf (descriptor), juce::Rectangle<int> (57, 83, 690, 24), juce::Justification::centredLeft, true);


    paintPanelBackground (g, productId, descriptor, h);

    if (productId == 53)
        paintResponseName (g, shownCabinetName);

    g.setColour (text.withAlpha (0.7f));
    g.setFont (11.0f);
    // The id is padded to two digits, so 5 reads "05". The escaped bytes are UTF-8 and need
    // fromUTF8, since a JUCE string made straight from a char pointer expects plain ASCII.
    g.drawText ("TESSEL COLLECTION / " + juce::String (productId).paddedLeft ('0', 2) + juce::String::fromUTF8 ("     \xe2\x80\xa2     INDIVIDUAL EDITION 0.4"),
                juce::Rectangle<int> (50, h - 25, 1000, 18), juce::Justification::centred, true);
}

} // namespace veskplugin
