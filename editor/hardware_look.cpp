/*
 * Draws knobs, faders, text buttons and toggle switches as hardware, in place of the stock JUCE
 * drawing. The framework calls the draw methods while a component paints, and each builds its
 * picture in layers from back to front, so the order of the fills is part of the result. The look
 * keeps no state of its own about a control: position, range, focus and text arrive as arguments
 * or are read from the component. Knobs and faders take their size factor from a property on the
 * component through scaleOf, while a toggle derives its own from its height. Small helpers place
 * points on a circle, build gradients and choose the steps of a fader's scale.
 */
#include "editor/hardware_look.h"

#include <cmath>

namespace veskhardware
{

namespace
{
using juce::Colour;

const Colour black = juce::Colours::black;
const Colour white = juce::Colours::white;

// A point at radius rho from the centre, at an angle clockwise from twelve o'clock.
juce::Point<float> onCircle (float cx, float cy, float rho, float angle)
{
    // Screen y grows downwards, so the cosine is subtracted: angle 0 gives (cx, cy - rho) and a
    // quarter turn gives (cx + rho, cy).
    return { cx + rho * std::sin (angle), cy - rho * std::cos (angle) };
}

void radialLine (juce::Graphics& g, float cx, float cy, float from, float to, float angle, float thickness)
{
    g.drawLine (juce::Line<float> (onCircle (cx, cy, from, angle), onCircle (cx, cy, to, angle)), thickness);
}

juce::ColourGradient linear (Colour from, float x1, float y1, Colour to, float x2, float y2)
{
    return juce::ColourGradient (from, x1, y1, to, x2, y2, false);
}
} // namespace

Look::Look()
{
    setColour (juce::Slider::textBoxTextColourId, Colour (0xffeee7d3));
    setColour (juce::Slider::textBoxBackgroundColourId, Colour (0xff242825));
    setColour (juce::Slider::textBoxOutlineColourId, Colour (0xff71716a));
    setColour (juce::TextButton::textColourOffId, Colour (0xffeee7d3));
    setColour (juce::ComboBox::backgroundColourId, Colour (0xff282c29));
    setColour (juce::ComboBox::outlineColourId, Colour (0xff73736c));
}

Look::~Look() = default;

// The factor travels as the component property "veskScale", so one look can serve controls of
// different scales. A missing property gives 1, and so does zero, a negative number or NaN, which
// keeps the drawn sizes from collapsing or flipping.
float scaleOf (const juce::Component& component)
{
    const auto scale = (float) (double) component.getProperties().getWithDefault ("veskScale", 1.0);
    return scale > 0.0f ? scale : 1.0f;
}

juce::Label* Look::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    // The font size is worked out once, when the box is created: a box 20 pixels high gets a 12
    // pixel font.
    box->setFont (juce::Font ((float) slider.getTextBoxHeight() * 0.6f));
    return box;
}

juce::Font Look::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font ((float) buttonHeight * 0.55f);
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                             float startAngle, float endAngle, juce::Slider& slider)
{
    const float s = scaleOf (slider);
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    // The 12 * s margin leaves room for what lies outside the knob: tick marks end at r + 8 * s,
    // and the focus ring's outer edge reaches r + 11 * s. A 100 by 100 area at scale 1 gives r =
    // 38.
    const float r = (float) juce::jmin (width, height) * 0.5f - 12.0f * s;
    const float d = 2.0f * r;
    const float left = cx - r;
    const float top = cy - r;

    // Soft shadow, widest and faintest ring first.
    for (int n = 5; n >= 1; --n)
    {
        const float size = juce::jmax (0.0f, d + 2.0f * (float) n);
        g.setColour (black.withAlpha (0.028f + 0.009f * (float) (6 - n)));
        g.fillEllipse (left - (float) n + 2.0f, top - (float) n + 4.0f, size, size);
    }

    g.setColour (Colour (0xff817e70));
    for (int k = 0; k <= 10; ++k)
        radialLine (g, cx, cy, r + 5.0f * s, r + 8.0f * s, startAngle + (float) k * (endAngle - startAngle) / 10.0f, s);

    if (slider.hasKeyboardFocus (false))
    {
        g.setColour (Colour (focusRingColour));
        g.drawEllipse (cx - r - 10.0f * s, cy - r - 10.0f * s, 2.0f * r + 20.0f * s, 2.0f * r + 20.0f * s, 2.0f * s);
    }

    g.setGradientFill (linear (Colour (0xff676962), left, top, Colour (0xff070a09), left + d, top + d));
    g.fillEllipse (left, top, d, d);

    // Knurled rim, lit from the upper left.
    for (int k = 0; k < 64; ++k)
    {
        const float phi = (float) k * juce::MathConstants<float>::twoPi / 64.0f;
        // The cosine minus sine term peaks at about 1.41 when phi points to the upper left, giving
        // an alpha near 0.40. On the side away from the light it is negative and clamped, leaving
        // 0.12.
        g.setColour (white.withAlpha (0.12f + 0.2f * juce::jmax (0.0f, std::cos (phi) - std::sin (phi))));
        radialLine (g, cx, cy, r - 1.0f, r - 6.0f, phi, 0.8f);
    }

    const float di = juce::jmax (0.0f, d - 10.0f);
    auto skirt = linear (Colour (0xff41423d), left + 5.0f, top + 5.0f, Colour (0xff101411), left + 5.0f + di, top + 5.0f + di);
    skirt.addColour (0.4, Colour (0xff292c26));
    g.setGradientFill (skirt);
    g.fillEllipse (left + 5.0f, top + 5.0f, di, di);
    g.setColour (black.withAlpha (0.5f));
    g.drawEllipse (left + 5.0f, top + 5.0f, di, di, 1.0f);

    const float k = 0.39f * r;
    const float dc = juce::jmax (0.0f, d - 2.0f * k);
    const juce::Rectangle<float> cap (left + k, top + k, dc, dc);
    auto capFill = linear (Colour (0xffd8d5c7), cap.getX(), cap.getY(), Colour (0xff5c6058), cap.getRight(), cap.getBottom());
    capFill.addColour (0.34, Colour (0xffa3a69a));
    // This light stop between two darker ones makes a bright band across the cap's diagonal.
    capFill.addColour (0.51, Colour (0xffc9c9ba));
    capFill.addColour (0.70, Colour (0xff858a7f));
    g.setGradientFill (capFill);
    g.fillEllipse (cap);

    // Turned rings on the cap.
    for (int i = 1; i <= 13; ++i)
    {
        const float o = 0.65f * (float) i;
        // Each ring shrinks by its inset on both sides; the clamp matters for a cap under about 17
        // pixels, where the last inset of 8.45 would make the size negative.
        const float size = juce::jmax (0.0f, dc - 2.0f * o);
        g.setColour ((i % 2 == 1 ? white : black).withAlpha (0.045f));
        g.drawEllipse (cap.getX() + o, cap.getY() + o, size, size, 0.4f);
    }
    g.setColour (black.withAlpha (0.5f));
    g.drawEllipse (cap, 0.8f);

    // Uses the same sweep as the eleven tick marks, so a position of 0.5 points exactly at the
    // sixth. The pointer starts on the cap, whose radius is 0.61 * r, and runs out over the skirt.
    const float angle = startAngle + position * (endAngle - startAngle);
    const auto inner = onCircle (cx, cy, 0.48f * r, angle);
    const auto outer = onCircle (cx, cy, 0.85f * r, angle);
    g.setColour (black.withAlpha (0.6f));
    g.drawLine (juce::Line<float> (inner.translated (1.0f, 1.0f), outer.translated (1.0f, 1.0f)), 3.0f);
    g.setColour (Colour (0xffeee5cb));
    g.drawLine (juce::Line<float> (inner, outer), 2.0f);
}

namespace
{
// A step between marks that gives four to eight of them over the range.
double scaleStep (double span)
{
    // Steps are tried in rising order, so the finest one that fits wins: a span of 24 rejects 1
    // and 2 and takes 3, for 8 intervals. Spans over 800 fall through to an eighth of the span.
    for (const double step : { 1.0, 2.0, 3.0, 5.0, 6.0, 10.0, 12.0, 20.0, 50.0, 100.0 })
        if (span / step <= 8.0)
            return step;
    return span / 8.0;
}
} // namespace

// Marks at even steps of the range beside the slot, figures on the left; the
// zero of a range through it stands out.
void Look::paintFaderScale (juce::Graphics& g, juce::Slider& slider, float cx, float s)
{
    const double low = slider.getMinimum(), high = slider.getMaximum();
    // Written as a negation so that a NaN bound is turned away along with an empty range.
    if (! (high > low))
        return;
    const double step = scaleStep (high - low);
    g.setFont (juce::Font (9.0f * s));
    // Starts at the first multiple of the step at or above the minimum, so a range through zero
    // gets a mark on zero itself. From -10 to 5 the step is 2 and the marks run from -10 to 4. The
    // small tolerance keeps a mark on the maximum despite rounding in the sum.
    for (double v = std::ceil (low / step) * step; v <= high + 1e-9; v += step)
    {
        // Asking the slider for the position keeps the marks in line with the cap even when the
        // range is skewed.
        const float y = (float) slider.getPositionOfValue (v);
        const bool zero = std::abs (v) < 1e-9;
        g.setColour (Colour (zero ? 0xffe9e2c8 : 0xff9a978a));
        g.fillRect (cx - 13.0f * s, y - 0.5f * s, (zero ? 7.0f : 5.0f) * s, s);
        g.fillRect (cx + 8.0f * s, y - 0.5f * s, (zero ? 7.0f : 5.0f) * s, s);
        // The plus sign appears only where the range also goes below zero: 3 reads "+3" on -12 to
        // 12, but "3" on 0 to 10.
        g.drawText ((v > 0.0 && low < 0.0 ? "+" : "") + juce::String ((int) std::lround (v)),
                    // Clear of the cap and its shadow, wherever the cap stands.
                    juce::Rectangle<float> (cx - 48.0f * s, y - 6.0f * s, 24.0f * s, 12.0f * s), juce::Justification::centredRight,
                    false);
    }
}

// Always a vertical fader: the editor gives this look no other linear style.
void Look::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                             juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float s = scaleOf (slider);
    const float cx = (float) x + (float) width * 0.5f;
    const float top = (float) y;
    const float p = sliderPos;

    if (slider.hasKeyboardFocus (false))
    {
        g.setColour (Colour (focusRingColour));
        // The ring reaches 12 * s past both ends because the cap, centred on the slider position,
        // overhangs the slot by 9 * s at either limit.
        g.drawRoundedRectangle (cx - 22.0f * s, top - 12.0f * s, 44.0f * s, (float) height + 24.0f * s, 4.0f * s, 2.0f * s);
    }

    // Painted before the slot and cap, so the cap covers the marks it passes over.
    paintFaderScale (g, slider, cx, s);

    g.setColour (Colour (0xff151a16));
    g.fillRoundedRectangle (cx - 4.0f * s, top, 8.0f * s, (float) height, 3.0f * s);
    g.setColour (white.withAlpha (0.2f));
    g.drawLine (cx + 5.0f * s, top, cx + 5.0f * s, top + (float) height, s);

    g.setColour (black.withAlpha (0.35f));
    g.fillRoundedRectangle (cx - 18.0f * s, p - 8.0f * s, 38.0f * s, 22.0f * s, 3.0f * s);
    g.setGradientFill (linear (Colour (0xffd1d0c1), cx, p - 9.0f * s, Colour (0xff656c60), cx, p + 9.0f * s));
    g.fillRoundedRectangle (cx - 17.0f * s, p - 9.0f * s, 34.0f * s, 18.0f * s, 2.0f * s);
    g.setColour (Colour (0xff272e25));
    g.drawLine (cx - 14.0f * s, p, cx + 14.0f * s, p, 2.0f * s);
}

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool drawnAsHighlighted, bool drawnAsDown)
{
    const auto bezel = button.getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (Colour (0xff111512));
    g.fillRoundedRectangle (bezel, 3.0f);

    // The key top sits one pixel high at rest and one pixel low when pressed, a travel of two that
    // stays inside the bezel.
    const auto keyTop = bezel.reduced (2.0f).translated (0.0f, drawnAsDown ? 1.0f : -1.0f);
    g.setGradientFill (linear (Colour (drawnAsHighlighted ? 0xff54584f : 0xff454940), keyTop.getX(), keyTop.getY(),
                               Colour (0xff1c201c), keyTop.getX(), keyTop.getBottom()));
    g.fillRoundedRectangle (keyTop, 2.0f);

    g.setColour (white.withAlpha (drawnAsDown ? 0.08f : 0.22f));
    g.drawLine (keyTop.getX() + 2.0f, keyTop.getY() + 1.0f, keyTop.getRight() - 2.0f, keyTop.getY() + 1.0f, 1.0f);
}

// Lever up means on; highlight and press do not change the drawing.
void Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Drawn at the design height of 28 and scaled with the button.
    const float s = (float) button.getHeight() / 28.0f;
    // A button without height has nothing to draw, and the scale is a divisor further down.
    if (s <= 0.0f)
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (s));
    const float h = 18.0f;

    g.setColour (black.withAlpha (0.65f));
    g.fillRoundedRectangle (1.0f, 3.0f, 34.0f, h + 4.0f, 3.0f);
    g.setGradientFill (linear (Colour (0xffa7a99c), 3.0f, 5.0f, Colour (0xff353d36), 33.0f, h + 5.0f));
    g.fillRoundedRectangle (3.0f, 5.0f, 30.0f, h, 2.0f);

    // The lever's centre moves between y = 10 for on and y = 18 for off, in design units.
    const float p = button.getToggleState() ? 10.0f : h;
    g.setColour (Colour (0xff111610));
    g.fillEllipse (12.0f, p - 4.0f, 12.0f, 8.0f);
    g.setGradientFill (linear (Colour (0xfff0f0dd), 13.0f, p - 3.0f, Colour (0xff616a60), 23.0f, p + 3.0f));
    g.fillRoundedRectangle (13.0f, p - 3.0f, 11.0f, 6.0f, 2.0f);

    if (button.hasKeyboardFocus (false))
    {
        g.setColour (Colour (focusRingColour));
        g.drawRoundedRectangle (0.0f, 1.0f, 36.0f, h + 8.0f, 3.0f, 1.5f);
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId, false));
    g.setFont (12.0f);
    // The width is divided by the scale because the transform multiplies it again: at 300 by 56
    // the scale is 2, leaving 110 units for the text.
    g.drawText (button.getButtonText(), juce::Rectangle<float> (40.0f, 0.0f, (float) button.getWidth() / s - 40.0f, 28.0f),
                juce::Justification::centredLeft, true);
}

} // namespace veskhardware
