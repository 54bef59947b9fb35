#pragma once

#include "catalog/parameter_style.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace veskplugin
{

// One parameter's knob or fader with its value box. The box shows the value as
// hardware does and reads typed values back (plugin/parameter_text.h); choices and
// counts move in whole steps. Shift gives a tenth of the speed to a drag, the
// keyboard and the wheel; double-click and Alt-click reset; arrows move about 1 %
// of the travel, Page Up and Down 10 %.
//
// A knob whose range runs through zero points straight up at zero, each half of
// its travel covering one side of the range with the host range's own shape; the
// parameter's normalised range for hosts stays as it is. Named choices are not
// knobs: they show as a row of segments, one per name, the chosen one lit, and a
// click on a segment chooses it.
class ValueControl final : public juce::Slider
{
public:
    ValueControl (const vesksuite::ParameterSpec&, vesksuite::ParameterStyle);

    // Call once the control is bound to its parameter: the binding installs the
    // parameter's own texts and range, and this puts the panel's on top. Key and
    // wheel moves become host gestures and undo steps of their own.
    void finishBinding (juce::RangedAudioParameter&, juce::UndoManager*);

    // Scales the value box and the drawing with the window.
    void setScale (float scale);

    static constexpr double fineFactor = 0.1;
    static constexpr double keyStep = 0.01;
    static constexpr double pageStep = 0.1;

    // True for named choices, drawn and clicked as segments.
    bool isSegmented() const noexcept;
    // The segment of each choice in the control's own coordinates, in the order of
    // the names.
    juce::Rectangle<float> segmentBounds (int index) const;
    int segmentCount() const noexcept { return names.size(); }

    double valueToProportionOfLength (double value) override;
    double proportionOfLengthToValue (double proportion) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    // Moves by a share of the travel, or by whole steps for choices.
    void nudge (double proportion, int wholeSteps);
    // Sets a value as one host gesture and one undo step.
    void setAsGesture (double value);
    bool isBipolarKnob() const noexcept;
    int segmentAt (juce::Point<float>) const;

    const vesksuite::ParameterSpec spec;
    const vesksuite::ParameterStyle style;
    const juce::StringArray names; // the choices' names, for named choices
    juce::RangedAudioParameter* parameter = nullptr;
    juce::UndoManager* undoManager = nullptr;
    // A fine drag moves a virtual pointer by a tenth of the real one.
    juce::Point<float> lastPointer, virtualPointer;
};

} // namespace veskplugin
