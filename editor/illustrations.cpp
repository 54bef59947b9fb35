/*
 * Draws one small schematic picture for a product: paintIllustration turns the product number into
 * a drawing family, and the family's function draws fixed shapes, varies some of them by the same
 * number and finishes with its caption. Coordinates are constants in one shared design space, with
 * the caption at y 127 to 147 and the artwork below it, so size and position come from whatever
 * transform the Graphics already carries. The line, polyline, spokes and box-text helpers use the
 * colour current in the Graphics, so a family must set it before calling them. Nothing is kept
 * between calls, and the tables are read-only.
 */
#include "editor/panel_renderer.h"

#include <array>
#include <cmath>
#include <vector>

namespace veskplugin
{

namespace
{
// Frames, connectors and box texts take this colour; reels, rotors and speaker cones take
// partColour, which sets them off from what they sit in.
const juce::Colour lineColour (0xffb2c1b8);
const juce::Colour partColour (0xff9fada7);
const juce::Colour captionColour (0xffa9b5ae);

using Texts = std::array<const char*, 3>;

// The three boxes of the generic signal-flow drawing, left to right.
struct SignalBoxes
{
    // Only compared for equality, so the rows may stand in any order.
    int productId;
    Texts texts;
};

// A number that reaches signalChain without a row here still gets a drawing, with the texts INPUT,
// SHAPING and RETURN. A row for a number that paintIllustration sends to another family would have
// no effect.
const SignalBoxes signalBoxes[] {
    { 19, { "DRIVE", "4-POLE LADDER", "ENVELOPE FOLLOW" } },
    { 20, { "VOWEL MORPH", "3 RESONATORS", "MOTION" } },
    { 24, { "DRIVE", "ASYMMETRY", "TONE" } },
    { 25, { "LOW EMPHASIS", "SATURATION", "DAMPING" } },
    { 26, { "PRE-EMPHASIS", "DRIVE", "OUTPUT" } },
    { 27, { "DRIVE", "DIODE SHAPING", "TONE" } },
    { 28, { "BIAS", "CASCADED FUZZ", "TONE" } },
    { 29, { "OFFSET", "FOLD / SYMMETRY", "OUTPUT" } },
    { 30, { "SAMPLE CLOCK", "QUANTIZATION", "FILTER" } },
    { 37, { "CLOCK", "BUCKET DELAY", "FEEDBACK" } },
    { 38, { "LEFT TIME", "CROSSFEED", "RIGHT TIME" } },
    { 39, { "4 TAP POSITIONS", "GAIN / PAN", "FEEDBACK" } },
    { 41, { "MODULATION", "6 DELAY VOICES", "STEREO SUM" } },
    { 42, { "OFFSET", "ZERO CROSSING", "WET POLARITY" } },
    { 43, { "SWEEP", "ALL-PASS STAGES", "REGENERATION" } },
    { 45, { "RATE / SHAPE", "AMPLITUDE", "STEREO PHASE" } },
    { 46, { "MID / SIDE", "BASS FOLD", "BALANCE" } },
    { 47, { "MICRO PITCH", "GRAIN WINDOW", "VOICE IMAGE" } },
    { 48, { "HILBERT PAIR", "SIDEBAND / RING", "STEREO OFFSET" } },
    { 49, { "FRONT", "CLARITY", "WEIGHT" } },
    { 50, { "KEY / SCALE", "RETUNE", "AMOUNT" } },
    { 51, { "KEY / SCALE", "DUAL HARMONY", "SPREAD" } },
    { 55, { "DUAL OSCILLATOR", "LADDER FILTER", "AMPLITUDE" } },
    { 56, { "OSCILLATOR / SUB", "FILTER / DRIVE", "LEGATO" } },
    { 57, { "4 FM OPERATORS", "CHAIN / PAIRS", "AMPLITUDE" } },
    { 58, { "SPECTRAL TABLE", "SCAN / WARP", "FILTER" } },
    { 59, { "STRUCK TINES", "PICKUP", "TREMOLO" } },
    { 60, { "9 TONEWHEELS", "PERCUSSION", "ROTARY" } },
    { 62, { "PITCH DROP", "DRIVE / CLICK", "AMPLITUDE" } },
};

// The middle two boxes of the dynamics detector chain.
struct DetectorBoxes
{
    // If two rows shared a number the later one would win, because the search in dynamicsChain
    // runs on to the end of the table.
    int productId;
    const char* second;
    const char* third;
};

// Products 2 to 5 also come to dynamicsChain but have no row, so they keep its DETECTOR and GAIN
// texts.
const DetectorBoxes detectorBoxes[] {
    { 6, "FAST / SLOW", "TRANSIENT" },
    { 7, "HYSTERESIS", "GATE" },
    { 8, "SIBILANCE", "BAND GAIN" },
    { 9, "LOOKAHEAD", "LIMIT" },
    { 10, "3 BANDS", "COMPRESSION" },
};

// Perspective rooms: back wall x and width, and the inset of its corners.
struct Room
{
    // The three values depend on each other: the back wall meets the corner lines only if b = 88 +
    // c and a = 370 - 2c. With c = 28 that gives b = 116 and a = 314, so the wall ends at 430 =
    // 458 - 28.
    float b, a, c;
};

// Changes the Graphics' colour and font and does not restore them, so the families call it last.
void caption (juce::Graphics& g, const juce::String& text)
{
    g.setColour (captionColour);
    g.setFont (10.0f);
    g.drawFittedText (text, { 65, 127, 440, 20 }, juce::Justification::centred, 2);
}

// Colour and font are the caller's. The text drawing takes whole-number rectangles, hence the
// rounding; the boxes passed here already have whole coordinates, so the text stays centred in its
// frame.
void boxText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box)
{
    g.drawFittedText (text, box.toNearestInt(), juce::Justification::centred, 2);
}

void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
{
    g.drawLine (x1, y1, x2, y2, thickness);
}

// Strokes all points as one path, so the corners are joined rather than left as separate line
// ends. The path stays open, and an empty list draws nothing.
void polyline (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float thickness)
{
    juce::Path path;
    bool first = true;
    for (const auto& p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    g.strokePath (path, juce::PathStrokeType (thickness));
}

// Spokes at 0, 120 and 240 degrees from the positive x axis, y pointing down.
void spokes (juce::Graphics& g, float cx, float cy, float outer)
{
    // Each spoke starts 10 units from the centre, clear of the hub of radius 6 that the callers
    // draw, so outer has to be more than 10.
    for (int k = 0; k < 3; ++k)
    {
        const float angle = juce::degreesToRadians (120.0f * (float) k);
        const float dx = std::cos (angle);
        const float dy = std::sin (angle);
        line (g, cx + 10.0f * dx, cy + 10.0f * dy, cx + outer * dx, cy + outer * dy, 6.0f);
    }
}

// Everything but the hub scales with r: the inner ring is at 0.72 r and the spokes end at 0.85 r,
// between the two rings. For r = 30 that is 21.6 and 25.5.
void reel (juce::Graphics& g, float cx, float cy, float r)
{
    g.setColour (partColour);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 2.0f);
    const float inner = 0.72f * r;
    g.drawEllipse (cx - inner, cy - inner, 2.0f * inner, 2.0f * inner, 1.0f);
    g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    spokes (g, cx, cy, 0.85f * r);
}

void dynamicsChain (juce::Graphics& g, int productId)
{
    const char* second = "DETECTOR";
    const char* third = "GAIN";
    for (const auto& row : detectorBoxes)
        if (row.productId == productId)
        {
            second = row.second;
            third = row.third;
        }

    const std::array<const char*, 4> texts { "INPUT", second, third, "RETURN" };
    // Boxes are 102 wide at a pitch of 110, which leaves the 8-unit gap that the connectors
    // bridge. A change to one of these numbers must be carried into the others.
    const std::array<float, 4> xs { 67.0f, 177.0f, 287.0f, 397.0f };
    g.setColour (lineColour);
    g.setFont (10.0f);
    for (size_t i = 0; i < xs.size(); ++i)
    {
        const juce::Rectangle<float> box (xs[i], 174.0f, 102.0f, 35.0f);
        g.drawRect (box, 1.0f);
        boxText (g, texts[i], box);
        // The last box has no right-hand neighbour, so only three connectors are drawn.
        if (i + 1 < xs.size())
            line (g, xs[i] + 102.0f, 191.0f, xs[i] + 110.0f, 191.0f, 1.0f);
    }
    // A return path under the row, from the third box back to the second. Its ends at y 211 lie
    // just below the boxes, which end at 174 + 35 = 209.
    if (productId == 2)
        polyline (g, { { 330.0f, 211.0f }, { 330.0f, 226.0f }, { 225.0f, 226.0f }, { 225.0f, 211.0f } }, 1.0f);
    // The same kind of loop, but from the first box to the last, passing beneath the two in the
    // middle.
    if (productId == 5)
        polyline (g, { { 115.0f, 211.0f }, { 115.0f, 226.0f }, { 448.0f, 226.0f }, { 448.0f, 211.0f } }, 1.0f);
    caption (g, "DYNAMICS / DETECTOR ARCHITECTURE");
}

void tape (juce::Graphics& g, int productId)
{
    const float r = productId == 22 ? 36.0f : 30.0f;
    reel (g, 155.0f, 185.0f, r);
    reel (g, 385.0f, 185.0f, r);
    g.setColour (lineColour);
    // With r = 30 the reels reach down to 185 + 30 = 215, where the tape leaves them; it then runs
    // level at y 225 through the middle of the head box, which spans 210 to 230.
    line (g, 155.0f, 215.0f, 240.0f, 225.0f, 2.0f);
    line (g, 240.0f, 225.0f, 300.0f, 225.0f, 2.0f);
    line (g, 300.0f, 225.0f, 385.0f, 215.0f, 2.0f);
    g.drawRect (247.0f, 210.0f, 46.0f, 20.0f, 1.0f);
    caption (g, "TAPE PATH");
}

void cassette (juce::Graphics& g)
{
    g.setColour (lineColour);
    g.drawRoundedRectangle (77.0f, 153.0f, 395.0f, 69.0f, 10.0f, 2.0f);
    for (const float shift : { 0.0f, 210.0f })
    {
        // These are the proportions of reel() worked out for r = 25 about (170, 188): ring 0.72 *
        // 25 = 18, spokes 0.85 * 25 = 21.25. The second reel is the same 210 units to the right.
        g.setColour (partColour);
        g.drawEllipse (145.0f + shift, 163.0f, 50.0f, 50.0f, 2.0f);
        g.drawEllipse (152.0f + shift, 170.0f, 36.0f, 36.0f, 1.0f);
        g.fillEllipse (164.0f + shift, 182.0f, 12.0f, 12.0f);
        spokes (g, 170.0f + shift, 188.0f, 21.25f);
    }
    // The loop left partColour set, so the window between the reels needs the line colour again.
    g.setColour (lineColour);
    g.drawRect (218.0f, 177.0f, 112.0f, 22.0f, 1.0f);
    caption (g, "CASSETTE TRANSPORT");
}

// Joins the corners of a fixed front opening to those of the back wall. The wall's height is the
// same for every shape, 167 to 167 + 44 = 211, so only its width and inset tell the rooms apart.
// Leaves lineColour set, which space relies on for its extra strokes.
void room (juce::Graphics& g, Room shape)
{
    g.setColour (lineColour);
    g.drawRect (88.0f, 154.0f, 370.0f, 72.0f, 2.0f);
    g.drawRect (shape.b, 167.0f, shape.a, 44.0f, 1.0f);
    line (g, 88.0f, 154.0f, 88.0f + shape.c, 167.0f, 1.0f);
    line (g, 458.0f, 154.0f, 458.0f - shape.c, 167.0f, 1.0f);
    line (g, 88.0f, 226.0f, 88.0f + shape.c, 211.0f, 1.0f);
    line (g, 458.0f, 226.0f, 458.0f - shape.c, 211.0f, 1.0f);
}

void space (juce::Graphics& g, int productId)
{
    switch (productId)
    {
        case 31:
            room (g, { 116.0f, 314.0f, 28.0f });
            caption (g, "CHAMBER");
            break;
        case 34:
            room (g, { 133.0f, 280.0f, 45.0f });
            caption (g, "ROOM");
            break;
        case 35:
            room (g, { 100.0f, 346.0f, 12.0f });
            // Six uprights, at x 120 to 420, all within the back wall, which spans 100 to 446.
            for (int x = 120; x <= 420; x += 60)
                line (g, (float) x, 175.0f, (float) x, 204.0f, 1.0f);
            caption (g, "HALL");
            break;
        default: // 40
            room (g, { 116.0f, 314.0f, 28.0f });
            for (const float s : { 0.0f, 55.0f, 110.0f, 165.0f })
                line (g, 180.0f + s, 205.0f, 200.0f + s, 177.0f, 2.0f);
            caption (g, "SHIMMER SPACE");
            break;
    }
}

// Leaves lineColour set for plate and springs, which draw their contents without choosing a
// colour.
void plateFrame (juce::Graphics& g)
{
    g.setColour (lineColour);
    g.drawRoundedRectangle (90.0f, 153.0f, 370.0f, 75.0f, 5.0f, 2.0f);
}

void plate (juce::Graphics& g)
{
    plateFrame (g);
    g.drawRect (120.0f, 166.0f, 310.0f, 48.0f, 1.0f);
    // Four short ties run outwards from the corners of the inner sheet, so these ends must follow
    // its rectangle: 120 to 430 across and 166 to 214 down.
    line (g, 105.0f, 162.0f, 120.0f, 166.0f, 2.0f);
    line (g, 105.0f, 218.0f, 120.0f, 214.0f, 2.0f);
    line (g, 445.0f, 162.0f, 430.0f, 166.0f, 2.0f);
    line (g, 445.0f, 218.0f, 430.0f, 214.0f, 2.0f);
    caption (g, "PLATE");
}

void springs (juce::Graphics& g)
{
    plateFrame (g);
    for (const float y0 : { 169.0f, 190.0f, 211.0f })
    {
        juce::Path coil;
        coil.startNewSubPath (108.0f, y0);
        // Zigzags 5 units below and above y0, odd points below. Sixty steps of 5.5 cover 330
        // units, ending at x 438 inside the frame, and the 21-unit spacing of the rows keeps
        // neighbouring coils apart.
        for (int k = 1; k <= 60; ++k)
            coil.lineTo (108.0f + 5.5f * (float) k, k % 2 == 1 ? y0 + 5.0f : y0 - 5.0f);
        g.strokePath (coil, juce::PathStrokeType (1.2f));
    }
    caption (g, "SPRING TANK");
}

void grille (juce::Graphics& g, int productId)
{
    g.setColour (lineColour);
    g.drawRoundedRectangle (85.0f, 150.0f, 380.0f, 80.0f, 5.0f, 2.0f);
    // The bars go first so that the speakers or rotor are drawn over them. There are 41, from x 93
    // to 453, 8 and 12 units in from the frame's sides.
    for (int x = 93; x <= 453; x += 9)
        line (g, (float) x, 155.0f, (float) x, 225.0f, 1.0f);

    if (productId == 44)
    {
        line (g, 165.0f, 171.0f, 240.0f, 155.0f, 3.0f);
        line (g, 165.0f, 171.0f, 240.0f, 188.0f, 3.0f);
        g.setColour (partColour);
        // The reel() proportions once more, for r = 29 about (350, 191): ring 20.88, spokes 24.65.
        g.drawEllipse (321.0f, 162.0f, 58.0f, 58.0f, 2.0f);
        g.drawEllipse (329.12f, 170.12f, 41.76f, 41.76f, 1.0f);
        g.fillEllipse (344.0f, 185.0f, 12.0f, 12.0f);
        spokes (g, 350.0f, 191.0f, 24.65f);
        caption (g, "HORN AND BASS ROTOR");
        // Leaves before the speakers, since this product has its own picture and caption on the
        // shared grille.
        return;
    }

    // Centres are 105 apart and balanced about x 275, the middle of the frame: 275 - 52.5 = 222.5
    // for the left one of a pair. Product 54 takes the single speaker.
    std::vector<float> speakers;
    if (productId == 52)
        speakers = { 170.0f, 275.0f, 380.0f };
    else if (productId == 53)
        speakers = { 222.5f, 327.5f };
    else
        speakers = { 275.0f };
    g.setColour (partColour);
    for (const float x : speakers)
    {
        g.drawEllipse (x - 30.0f, 160.0f, 60.0f, 60.0f, 3.0f);
        g.drawEllipse (x - 11.0f, 179.0f, 22.0f, 22.0f, 2.0f);
    }
    caption (g, "SPEAKER CABINET");
}

void signalChain (juce::Graphics& g, int productId)
{
    Texts texts { "INPUT", "SHAPING", "RETURN" };
    for (const auto& row : signalBoxes)
        if (row.productId == productId)
            texts = row.texts;

    // Boxes 130 wide at a pitch of 145 leave gaps of 15, bridged at y 190, half-way down the
    // boxes.
    const std::array<float, 3> xs { 72.0f, 217.0f, 362.0f };
    g.setColour (lineColour);
    g.setFont (11.0f);
    for (size_t i = 0; i < xs.size(); ++i)
    {
        const juce::Rectangle<float> box (xs[i], 166.0f, 130.0f, 48.0f);
        g.drawRoundedRectangle (box, 3.0f, 1.0f);
        boxText (g, texts[i], box);
        if (i + 1 < xs.size())
            line (g, xs[i] + 130.0f, 190.0f, xs[i] + 145.0f, 190.0f, 1.0f);
    }
    caption (g, "SIGNAL PATH");
}
} // namespace

void paintIllustration (juce::Graphics& g, int productId)
{
    // The number sets tested here do not overlap, so their order does not matter. Whatever none of
    // them claims, including an unknown number, falls through to signalChain.
    if (productId >= 2 && productId <= 10)
        dynamicsChain (g, productId);
    else if (productId == 21 || productId == 22 || productId == 36)
        tape (g, productId);
    else if (productId == 23)
        cassette (g);
    else if (productId == 31 || productId == 34 || productId == 35 || productId == 40)
        space (g, productId);
    else if (productId == 32)
        plate (g);
    else if (productId == 33)
        springs (g);
    else if (productId == 44 || (productId >= 52 && productId <= 54))
        grille (g, productId);
    else if (productId == 61)
        return; // the display holds the kit's pads, which play
    else
        signalChain (g, productId);
}

} // namespace veskplugin
