/*
 * Turns pointer, key and wheel input into moves of one parameter's slider. Drags go through the
 * base slider by way of a virtual pointer that mouseDown places and mouseDrag advances, while keys
 * and the wheel share nudge, which wraps each move in its own undo transaction and host gesture.
 * finishBinding supplies the parameter and undo manager that nudge uses, so before it runs a nudge
 * moves the slider without either.
 */
#include "editor/value_control.h"

#include "plugin/parameter_text.h"

#include <cmath>

namespace veskplugin
{

namespace
{
const juce::Identifier scaleProperty { "veskScale" };
}

ValueControl::ValueControl (const vesksuite::ParameterSpec& s, vesksuite::ParameterStyle st) : spec (s), style (st)
{
    getProperties().set (scaleProperty, 1.0);
}

void ValueControl::finishBinding (juce::RangedAudioParameter& boundParameter, juce::UndoManager* undo)
{
    parameter = &boundParameter;
    undoManager = undo;
    textFromValueFunction = [this] (double value) { return valueToText (spec, style, (float) value); };
    // Text that cannot be read falls back to the current value, so a typing mistake leaves the
    // parameter where it was.
    valueFromTextFunction = [this] (const juce::String& text)
    { return (double) textToValue (spec, style, text, BareNumber::shown).value_or ((float) getValue()); };

    // Whole steps on the panel only: the parameter keeps its range, so a stored
    // value between steps loads unchanged.
    if (vesksuite::movesInWholeSteps (style.style))
        setNormalisableRange ({ (double) spec.minimum, (double) spec.maximum, 1.0 });

    // The exact default, not its trip through the host's 0..1 range.
    setDoubleClickReturnValue (true, (double) spec.defaultValue);
    // The box still holds text made before the functions above were installed, so it is written
    // again here.
    updateText();
}

void ValueControl::setScale (float scale)
{
    getProperties().set (scaleProperty, (double) scale);
    const int width = juce::roundToInt (115.0f * scale);
    const int height = juce::roundToInt (25.0f * scale);
    // The text box style is set again only when the rounded size differs; small window changes
    // often round to the same pixels.
    if (getTextBoxWidth() != width || getTextBoxHeight() != height)
        setTextBoxStyle (juce::Slider::TextBoxBelow, false, width, height);
}

void ValueControl::mouseDown (const juce::MouseEvent& e)
{
    // Both points start at the press, so the first drag event adds only the distance moved since
    // then.
    lastPointer = virtualPointer = e.position;
    juce::Slider::mouseDown (e);
}

void ValueControl::mouseDrag (const juce::MouseEvent& e)
{
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    // Adding up differences lets Shift change in mid-drag without a jump: 50 pixels with Shift add
    // 5, and releasing it continues from there.
    virtualPointer += moved * (e.mods.isShiftDown() ? (float) fineFactor : 1.0f);
    juce::Slider::mouseDrag (e.withNewPosition (virtualPointer));
}

void ValueControl::nudge (double proportion, int wholeSteps)
{
    if (! isEnabled())
        return;
    // Stepped values are rounded first, so a stored 2.4 goes up to 3, not 3.4. Others move along
    // the slider's travel, which respects a skewed range.
    const double target = vesksuite::movesInWholeSteps (style.style)
                              ? juce::jlimit (getMinimum(), getMaximum(), std::round (getValue()) + wholeSteps)
                              : proportionOfLengthToValue (juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + proportion));
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    if (parameter != nullptr)
        parameter->beginChangeGesture();
    // Synchronous notification makes the listeners run before setValue returns, and so between the
    // gesture's begin and end.
    setValue (target, juce::sendNotificationSync);
    if (parameter != nullptr)
        parameter->endChangeGesture();
}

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
    if (e.mods.isAnyMouseButtonDown() || ! isEnabled())
        return;
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    // Zero must stop here, or the step choice below would count it as a move down.
    if (amount == 0.0f)
        return;
    // A notch of a common wheel is about 0.2: some 3 % of the travel.
    nudge (0.15 * (double) amount * (e.mods.isShiftDown() ? fineFactor : 1.0), amount > 0.0f ? 1 : -1);
}

void ValueControl::focusGained (FocusChangeType)
{
    repaint();
}

void ValueControl::focusLost (FocusChangeType)
{
    repaint();
}

} // namespace veskplugin
