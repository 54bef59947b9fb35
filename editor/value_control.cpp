/*
 * Turns one parameter into either a JUCE slider or, when its style supplies at least two names, a
 * set of clickable segments. Drawing and mouse handling branch on that choice, and the segment
 * side keeps events from the base slider. Clicks on segments, keys and the wheel all end in one
 * routine that wraps the change in an undo transaction and a host gesture, while slider drags go
 * through JUCE's own handling with an adjusted pointer. Knobs whose range spans zero get their own
 * mapping between value and travel. The parameter and undo manager are held as plain pointers from
 * binding on, so both must outlive their use here.
 */
#include "editor/value_control.h"

#include "editor/hardware_look.h"
#include "plugin/parameter_text.h"

#include <cmath>

namespace veskplugin
{

namespace
{
const juce::Identifier scaleProperty { "veskScale" };
}

ValueControl::ValueControl (const vesksuite::ParameterSpec& s, vesksuite::ParameterStyle st)
    : spec (s),
      style (st),
      names (st.style == vesksuite::ValueStyle::named && st.labels != nullptr
                 ? juce::StringArray::fromTokens (st.labels, "|", "")
                 : juce::StringArray())
{
    getProperties().set (scaleProperty, 1.0);
}

// A null label list, a style other than named or a single label leaves fewer than two names, and
// the control stays an ordinary slider.
bool ValueControl::isSegmented() const noexcept
{
    return names.size() >= 2;
}

bool ValueControl::isBipolarKnob() const noexcept
{
    return isRotary() && ! vesksuite::movesInWholeSteps (style.style) && spec.minimum < 0.0f && spec.maximum > 0.0f;
}

// On a bipolar knob zero sits at the middle of the travel even when the range is lopsided. With
// -24 to +12 and a skew of 1, +6 gives t = 0.5 and lands at 0.75, and -12 lands at 0.25.
double ValueControl::valueToProportionOfLength (double value)
{
    // An organ's drawbars are pulled down for more: their fader runs upside down.
    if (style.style == vesksuite::ValueStyle::steps && ! isRotary())
        return 1.0 - juce::Slider::valueToProportionOfLength (value);
    if (! isBipolarKnob())
        return juce::Slider::valueToProportionOfLength (value);
    // Each half with the shape the host range has over the whole.
    const double skew = getSkewFactor();
    // The length of the half the value lies in. It can't be zero, because a bipolar knob needs a
    // minimum below and a maximum above zero.
    const double side = value >= 0.0 ? (double) spec.maximum : -(double) spec.minimum;
    const double t = juce::jlimit (0.0, 1.0, std::abs (value) / side);
    const double reach = 0.5 * std::pow (t, skew);
    return value >= 0.0 ? 0.5 + reach : 0.5 - reach;
}

// The inverse of valueToProportionOfLength, branch for branch; change both together, or the
// pointer and the value drift apart. A proportion of exactly 0.5 gives t = 0 and so a value of
// zero.
double ValueControl::proportionOfLengthToValue (double proportion)
{
    if (style.style == vesksuite::ValueStyle::steps && ! isRotary())
        return juce::Slider::proportionOfLengthToValue (1.0 - proportion);
    if (! isBipolarKnob())
        return juce::Slider::proportionOfLengthToValue (proportion);
    const double skew = getSkewFactor();
    const double p = juce::jlimit (0.0, 1.0, proportion);
    const double t = std::pow (std::abs (p - 0.5) * 2.0, 1.0 / skew);
    const double value = p >= 0.5 ? t * (double) spec.maximum : t * (double) spec.minimum;
    return snapValue (value, juce::Slider::notDragging);
}

juce::Rectangle<float> ValueControl::segmentBounds (int index) const
{
    const int count = names.size();
    // The empty rectangle contains no point, so a bad index can never be hit.
    if (count == 0 || index < 0 || index >= count)
        return {};
    // One row of up to six segments, else rows of six (the twelve keys in two).
    const int perRow = count <= 6 ? count : 6;
    // Rounds up, so a part-filled last row still counts: 7 names give (7 + 5) / 6 = 2 rows.
    const int rows = (count + perRow - 1) / perRow;
    const float s = veskhardware::scaleOf (*this);
    const auto area = getLocalBounds().toFloat().reduced (4.0f * s, 0.0f);
    const float rowHeight = juce::jmin (30.0f * s, area.getHeight() / (float) juce::jmax (1, rows));
    const float top = area.getCentreY() - 0.5f * rowHeight * (float) rows;
    const float width = area.getWidth() / (float) perRow;
    return { area.getX() + width * (float) (index % perRow), top + rowHeight * (float) (index / perRow), width, rowHeight };
}

// Tests the full cells, while paint draws them slightly smaller, so the thin gaps between segments
// still take clicks. Returns -1 outside them all.
int ValueControl::segmentAt (juce::Point<float> position) const
{
    for (int k = 0; k < names.size(); ++k)
        if (segmentBounds (k).contains (position))
            return k;
    return -1;
}

void ValueControl::paint (juce::Graphics& g)
{
    if (! isSegmented())
    {
        juce::Slider::paint (g);
        return;
    }
    const float s = veskhardware::scaleOf (*this);
    // Segment k stands for the minimum plus k. A value between steps lights the nearest one (2.4
    // with a minimum of 1 lights index 1), and the clamp keeps the index within the names.
    const int chosen = juce::jlimit (0, names.size() - 1, (int) std::lround (getValue() - (double) spec.minimum));
    g.setFont (juce::Font (juce::jmin (13.0f * s, 0.5f * segmentBounds (0).getHeight()), juce::Font::bold));
    for (int k = 0; k < names.size(); ++k)
    {
        const auto cell = segmentBounds (k).reduced (1.5f * s);
        const bool lit = k == chosen;
        g.setColour (juce::Colour (0xff111512));
        g.fillRoundedRectangle (cell.expanded (1.0f * s), 3.0f * s);
        juce::ColourGradient face (juce::Colour (lit ? 0xffe9c77a : 0xff454940), cell.getX(), cell.getY(),
                                   juce::Colour (lit ? 0xffb08a3e : 0xff1c201c), cell.getX(), cell.getBottom(), false);
        g.setGradientFill (face);
        g.fillRoundedRectangle (cell, 2.0f * s);
        g.setColour (juce::Colour (lit ? 0xff1c2524 : 0xffeee7d3));
        g.drawFittedText (names[k], cell.toNearestInt(), juce::Justification::centred, 1, 0.7f);
    }
    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (veskhardware::Look::focusRingColour));
        g.drawRoundedRectangle (segmentBounds (0).getUnion (segmentBounds (names.size() - 1)).expanded (2.0f * s), 4.0f * s, 2.0f * s);
    }
}

void ValueControl::resized()
{
    juce::Slider::resized();
    // The segments show the choice themselves: no value box under them.
    if (isSegmented() && getTextBoxPosition() != juce::Slider::NoTextBox)
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

// A JUCE slider attachment sets the same text functions, range and double-click value when it is
// constructed, so one made after this call would overwrite what is set here.
void ValueControl::finishBinding (juce::RangedAudioParameter& boundParameter, juce::UndoManager* undo)
{
    parameter = &boundParameter;
    undoManager = undo;
    textFromValueFunction = [this] (double value) { return valueToText (spec, style, (float) value); };
    // Text that can't be read as a value falls back to the current one, so a typing error changes
    // nothing.
    valueFromTextFunction = [this] (const juce::String& text)
    { return (double) textToValue (spec, style, text, BareNumber::shown).value_or ((float) getValue()); };

    // Whole steps on the panel only: the parameter keeps its range, so a stored
    // value between steps loads unchanged.
    if (vesksuite::movesInWholeSteps (style.style))
        setNormalisableRange ({ (double) spec.minimum, (double) spec.maximum, 1.0 });

    // The exact default, not its trip through the host's 0..1 range.
    setDoubleClickReturnValue (true, (double) spec.defaultValue);
    // Comes last so that the box shows its text through the functions and range just set.
    updateText();
}

void ValueControl::setScale (float scale)
{
    getProperties().set (scaleProperty, (double) scale);
    if (isSegmented())
        return;
    const int width = juce::roundToInt (115.0f * scale);
    const int height = juce::roundToInt (25.0f * scale);
    // Setting the style only on a real change leaves the text box alone when the same scale
    // arrives again. A scale of 1.2 gives 138 by 30.
    if (getTextBoxWidth() != width || getTextBoxHeight() != height)
        setTextBoxStyle (juce::Slider::TextBoxBelow, false, width, height);
}

void ValueControl::mouseDown (const juce::MouseEvent& e)
{
    if (isSegmented())
    {
        const int k = segmentAt (e.position);
        if (k >= 0 && isEnabled())
            setAsGesture ((double) spec.minimum + k);
        return;
    }
    lastPointer = virtualPointer = e.position;
    juce::Slider::mouseDown (e);
}

// The base slider never saw the press on a segment, so it must not see the release either.
void ValueControl::mouseUp (const juce::MouseEvent& e)
{
    if (! isSegmented())
        juce::Slider::mouseUp (e);
}

void ValueControl::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isSegmented())
        juce::Slider::mouseDoubleClick (e);
}

void ValueControl::mouseDrag (const juce::MouseEvent& e)
{
    if (isSegmented())
        return;
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    // Shift scales only the movement since the last event, so pressing or releasing it in mid-drag
    // causes no jump. After 20 pixels plain and 10 with Shift, the slider sees 20 + 10 *
    // fineFactor.
    virtualPointer += moved * (e.mods.isShiftDown() ? (float) fineFactor : 1.0f);
    juce::Slider::mouseDrag (e.withNewPosition (virtualPointer));
}

// Whole-step styles ignore the proportion, and with it Shift and the page size: the value is
// rounded first, so 2.4 goes up to 3. The others move along the travel, so a skewed range keeps
// its feel.
void ValueControl::nudge (double proportion, int wholeSteps)
{
    if (! isEnabled())
        return;
    const double target = vesksuite::movesInWholeSteps (style.style)
                              ? juce::jlimit (getMinimum(), getMaximum(), std::round (getValue()) + wholeSteps)
                              : proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + proportion));
    setAsGesture (target);
}

void ValueControl::setAsGesture (double value)
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    if (parameter != nullptr)
        parameter->beginChangeGesture();
    // Notifies synchronously so that listeners have the new value before the gesture closes; an
    // asynchronous change could arrive after its end.
    setValue (value, juce::sendNotificationSync);
    if (parameter != nullptr)
        parameter->endChangeGesture();
    repaint();
}

// Returning false lets the key travel on to the parent components. A handled key returns true even
// when the control is disabled and nudge does nothing.
bool ValueControl::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Command keys belong to the editor (undo, redo).
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const double fine = mods.isShiftDown() ? fineFactor : 1.0;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        nudge (keyStep * fine, 1);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        nudge (-keyStep * fine, -1);
    else if (code == juce::KeyPress::pageUpKey)
        nudge (pageStep * fine, 1);
    else if (code == juce::KeyPress::pageDownKey)
        nudge (-pageStep * fine, -1);
    else
        return false;
    return true;
}

void ValueControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel turn during a drag would open a second gesture inside the drag's own.
    if (e.mods.isAnyMouseButtonDown() || ! isEnabled())
        return;
    // The axis that moved further counts, and a reversed wheel is turned back so that its physical
    // direction decides.
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    if (amount == 0.0f)
        return;
    // A notch of a common wheel is about 0.2: some 3 % of the travel.
    nudge (0.15 * (double) amount * (e.mods.isShiftDown() ? fineFactor : 1.0), amount > 0.0f ? 1 : -1);
}

// The segments' focus ring is drawn in paint, so a change of focus needs a repaint to show or
// clear it.
void ValueControl::focusGained (FocusChangeType)
{
    repaint();
}

void ValueControl::focusLost (FocusChangeType)
{
    repaint();
}

} // namespace veskplugin
