#include "editor/editor.h"
#include "editor/level_meters.h"
#include "plugin/parameter_text.h"

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::Editor;
using veskplugin::Processor;
using veskplugin::ValueControl;

namespace
{
std::vector<ValueControl*> controlsOf (Editor& editor)
{
    std::vector<ValueControl*> found;
    for (auto* child : editor.getChildren())
        if (auto* control = dynamic_cast<ValueControl*> (child))
            found.push_back (control);
    return found;
}

ValueControl& controlNamed (Editor& editor, const juce::String& name)
{
    for (auto* control : controlsOf (editor))
        if (control->getName() == name)
            return *control;
    throw std::runtime_error ("no control named " + name.toStdString());
}

float raw (Processor& processor, const char* id)
{
    return processor.parameterTree.getRawParameterValue (id)->load();
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> downAt, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downAt, now, clicks, at != downAt);
}

// Drags a control upwards by some pixels, with or without Shift held throughout.
void drag (ValueControl& control, float pixels, bool shift)
{
    const juce::Point<float> start (control.getWidth() * 0.5f, control.getHeight() * 0.4f);
    const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto mods = shift ? button.withFlags (juce::ModifierKeys::shiftModifier) : button;
    control.mouseDown (mouseAt (control, start, mods, start));
    for (int step = 1; step <= 10; ++step)
        control.mouseDrag (mouseAt (control, start.translated (0.0f, -pixels * (float) step / 10.0f), mods, start));
    control.mouseUp (mouseAt (control, start.translated (0.0f, -pixels), mods, start));
}

struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.push_back (index); }
    std::vector<int> begun, ended;
};

double position (ValueControl& control)
{
    return control.valueToProportionOfLength (control.getValue());
}
} // namespace

// A Shift-drag moves a tenth as far as a plain drag of the same length; the
// parameter follows either way.
TEST (EditorControls, ShiftDragIsTenTimesFiner)
{
    Processor processor (48);
    Editor editor (processor);
    auto& shift = controlNamed (editor, "Shift");

    const double before = position (shift);
    drag (shift, 50.0f, false);
    const double coarse = position (shift) - before;
    EXPECT_NEAR (coarse, 50.0 / 250.0, 0.01);

    const double middle = position (shift);
    drag (shift, 50.0f, true);
    const double fine = position (shift) - middle;
    EXPECT_NEAR (fine, coarse * ValueControl::fineFactor, 0.002);
    EXPECT_NEAR (raw (processor, "shift"), (float) shift.getValue(), 0.01f);
}

// Double-click and Alt-click bring a control back to its exact default.
TEST (EditorControls, DoubleClickAndAltClickReset)
{
    Processor processor (31);
    Editor editor (processor);
    auto& damping = controlNamed (editor, "Damping");
    const juce::Point<float> centre (damping.getWidth() * 0.5f, damping.getHeight() * 0.4f);

    damping.setValue (12000.0, juce::sendNotificationSync);
    damping.mouseDoubleClick (mouseAt (damping, centre, {}, centre, 2));
    EXPECT_NEAR (damping.getValue(), 6500.0, 0.01);
    EXPECT_NEAR (raw (processor, "damping"), 6500.0f, 0.01f);
    EXPECT_EQ (damping.getTextFromValue (damping.getValue()), "6.50 kHz");

    damping.setValue (900.0, juce::sendNotificationSync);
    const auto altClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    damping.mouseDown (mouseAt (damping, centre, altClick, centre));
    damping.mouseUp (mouseAt (damping, centre, altClick, centre));
    EXPECT_NEAR (damping.getValue(), 6500.0, 0.01);
}

// Arrow keys move about 1 % of the travel, Shift a tenth of that; choices and
// counts move one whole step whatever the modifier. Page keys move 10 %.
TEST (EditorControls, KeyboardStepsFitTheRange)
{
    Processor processor (41);
    Editor editor (processor);
    auto& rate = controlNamed (editor, "Rate");
    auto& voices = controlNamed (editor, "Voices");

    struct Case
    {
        juce::KeyPress key;
        double travel;
    };
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::upKey), 0.01 },
        { juce::KeyPress (juce::KeyPress::downKey), -0.01 },
        { juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), 0.001 },
        { juce::KeyPress (juce::KeyPress::pageUpKey), 0.1 },
    };
    for (const auto& c : cases)
    {
        rate.setValue (rate.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
        ASSERT_TRUE (rate.keyPressed (c.key));
        EXPECT_NEAR (position (rate) - 0.5, c.travel, 1e-3);
    }

    voices.setValue (3.0, juce::sendNotificationSync);
    EXPECT_TRUE (voices.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (voices.getValue(), 4.0);
    EXPECT_TRUE (voices.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (voices.getValue(), 3.0);
    EXPECT_NEAR (raw (processor, "voices"), 3.0f, 1e-6f);

    // Command keys are left to the editor.
    EXPECT_FALSE (rate.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
}

TEST (EditorControls, WheelStepsAndShiftWheelIsFiner)
{
    Processor processor (48);
    Editor editor (processor);
    auto& mix = controlNamed (editor, "Mix");
    const juce::Point<float> centre (10.0f, 10.0f);
    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.2f;

    mix.setValue (0.5, juce::sendNotificationSync);
    mix.mouseWheelMove (mouseAt (mix, centre, {}, centre), notch);
    EXPECT_NEAR (position (mix) - 0.5, 0.03, 1e-3);

    mix.setValue (0.5, juce::sendNotificationSync);
    mix.mouseWheelMove (mouseAt (mix, centre, juce::ModifierKeys::shiftModifier, centre), notch);
    EXPECT_NEAR (position (mix) - 0.5, 0.003, 1e-4);
}

// The parameters that the engines read as choices, counts or switches: the panel
// moves them in whole steps and names each step; the host reads the same names.
TEST (EditorControls, ChoicesMoveInWholeStepsAndShowNames)
{
    struct Case
    {
        int product;
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { 30, "bits", 12.0f, "12 bits" },
        { 41, "voices", 1.0f, "1 voice" },
        { 41, "voices", 6.0f, "6 voices" },
        { 42, "throughzero", 1.0f, "On" },
        { 42, "throughzero", 0.0f, "Off" },
        { 43, "stages", 12.0f, "12 stages" },
        { 44, "fast", 1.0f, "Fast" },
        { 44, "fast", 0.0f, "Slow" },
        { 45, "pan", 1.0f, "On" },
        { 50, "key", 9.0f, "A" },
        { 50, "scale", 2.0f, "Minor" },
        { 51, "key", 1.0f, "C#" },
        { 51, "scale", 0.0f, "Chromatic" },
        { 60, "draw16", 8.0f, "8" },
        { 60, "draw135", 3.0f, "3" },
        { 60, "percharm", 2.0f, "2nd" },
        { 60, "percharm", 3.0f, "3rd" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.product) + " " + c.id);
        Processor processor (c.product);
        Editor editor (processor);
        auto* parameter = processor.parameterTree.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);

        ValueControl* control = nullptr;
        for (auto* candidate : controlsOf (editor))
            if (candidate->getName() == parameter->getName (64))
                control = candidate;
        ASSERT_NE (control, nullptr);

        EXPECT_EQ (control->getInterval(), 1.0);
        control->setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (control->getTextFromValue (control->getValue()), c.text);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.text);
        EXPECT_NEAR (raw (processor, c.id), c.value, 1e-4f);
        // Typing the name back selects the step.
        control->setValue (control->getValueFromText (c.text), juce::sendNotificationSync);
        EXPECT_NEAR (control->getValue(), c.value, 1e-9);
    }

    // Everything else stays continuous.
    Processor processor (48);
    Editor editor (processor);
    for (auto* control : controlsOf (editor))
        EXPECT_NEAR (control->getInterval(), 0.001, 1e-6) << control->getName();
}

// A state saved before the panel learned whole steps and readable values loads to
// the same raw values, including values between steps that automation may have
// left, and opening the editor changes none of them.
TEST (EditorControls, StoredStatesLoadToTheSameValues)
{
    struct Stored
    {
        int product;
        const char* id;
        float value;
    };
    const Stored stored[] = {
        { 41, "voices", 4.4f }, { 41, "rate", 0.4f }, { 41, "mix", 0.35f },
        { 50, "key", 3.3f }, { 50, "scale", 1.6f }, { 50, "retune", 40.0f },
        { 60, "draw8", 5.5f }, { 60, "percharm", 2.4f }, { 60, "percussion", 0.35f },
        { 31, "damping", 6500.0f }, { 31, "decay", 2.5f },
    };
    for (const int product : { 41, 50, 60, 31 })
    {
        SCOPED_TRACE (product);
        juce::XmlElement xml ("VeskState");
        xml.setAttribute ("product", product);
        for (const auto& s : stored)
            if (s.product == product)
            {
                auto* entry = xml.createNewChildElement ("PARAM");
                entry->setAttribute ("id", s.id);
                entry->setAttribute ("value", s.value);
            }
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);

        Processor processor (product);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        for (const auto& s : stored)
            if (s.product == product)
                EXPECT_NEAR (raw (processor, s.id), s.value, 1e-6f * s.value + 2e-3f) << s.id;

        juce::MemoryBlock before;
        processor.getStateInformation (before);
        {
            Editor editor (processor);
            editor.setSize (1650, (int) (1.5 * editor.getDesignHeight()));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        juce::MemoryBlock after;
        processor.getStateInformation (after);
        EXPECT_EQ (before, after);
    }
}

// The still parts of the panel are drawn once per size; a meter tick repaints only
// the meters' area and nothing when the meters stand still.
TEST (EditorControls, MeterTicksLeaveTheCachedPanelAlone)
{
    Processor processor (48);
    Editor editor (processor);
    auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (editor.getStaticPanelRenders(), 1);

    processor.outputChannelPeaks[0] = 0.5f;
    processor.waveform[3] = 0.25f;
    processor.waveformWrite = processor.waveformWrite.load() + 64;
    editor.refreshReadings();
    const auto area = editor.getLastMeterRepaint();
    // The output meter's readings and the waveform; not the meters' faces, not the
    // input meter that stood still.
    const auto output = veskplugin::levelMeterSlots (48)[1].area;
    const auto input = veskplugin::levelMeterSlots (48)[0].area;
    const auto outputBars = veskplugin::stereoMeterGeometry (output).left.getSmallestIntegerContainer();
    const auto outputScale = veskplugin::stereoMeterGeometry (output).scale.reduced (0.0f, 4.0f).getSmallestIntegerContainer();
    EXPECT_TRUE (area.intersects (outputBars));
    EXPECT_TRUE (area.intersects (veskplugin::meterAreas (48).middle));
    EXPECT_FALSE (area.intersects (outputScale));
    EXPECT_FALSE (area.intersects (input.reduced (0.0f, 3.0f).getSmallestIntegerContainer()));
    int repainted = 0;
    for (const auto& r : area)
        repainted += r.getWidth() * r.getHeight();
    EXPECT_LT (repainted, editor.getWidth() * editor.getHeight() / 8);
    picture = editor.createComponentSnapshot (area.getBounds());
    EXPECT_EQ (editor.getStaticPanelRenders(), 1);

    // Silence written into the waveform moves nothing.
    processor.waveformWrite = processor.waveformWrite.load() + 64;
    editor.refreshReadings();
    EXPECT_EQ (editor.getLastMeterRepaint().getNumRectangles(), 1);

    // Silence long enough for the held peak to fall away, then nothing moves.
    processor.outputChannelPeaks[0] = 0.0f;
    for (int tick = 0; tick < 200; ++tick)
        editor.refreshReadings();
    editor.refreshReadings();
    EXPECT_TRUE (editor.getLastMeterRepaint().isEmpty());

    editor.setSize (1650, (int) (1.5 * editor.getDesignHeight()));
    picture = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (editor.getStaticPanelRenders(), 2);
}

TEST (EditorControls, PeakMetersHoldThenFallSmoothly)
{
    veskplugin::PeakMeter meter;
    const float tick = 1.0f / 30.0f;
    meter.update (1.0f, tick);
    EXPECT_FLOAT_EQ (meter.levelDb, 0.0f);
    EXPECT_FLOAT_EQ (meter.heldDb, 0.0f);

    for (int n = 0; n < 15; ++n)
        meter.update (0.0f, tick);
    // Half a second later the bar fell 10 dB; the held peak still stands.
    EXPECT_NEAR (meter.levelDb, -10.0f, 0.01f);
    EXPECT_FLOAT_EQ (meter.heldDb, 0.0f);

    for (int n = 0; n < 30; ++n)
        meter.update (0.0f, tick);
    EXPECT_LT (meter.heldDb, 0.0f);
    EXPECT_GE (meter.heldDb, meter.levelDb);

    veskplugin::PeakMeter odd;
    for (const float peak : { std::nanf (""), INFINITY, -1.0f })
    {
        odd.update (peak, tick);
        EXPECT_TRUE (std::isfinite (odd.levelDb));
        EXPECT_LE (odd.levelDb, veskplugin::PeakMeter::ceilingDb);
    }
}

// A clip stays marked until someone looks: the mark outlasts the held peak and a
// click on the meters clears it.
TEST (EditorControls, ClipMarkLatchesUntilClicked)
{
    Processor processor (48);
    Editor editor (processor);
    processor.outputChannelPeaks[1] = 1.2f;
    editor.refreshReadings();
    EXPECT_TRUE (editor.getOutputMeter().clipped);
    EXPECT_FALSE (editor.getInputMeter().clipped);
    processor.outputChannelPeaks[1] = 0.0f;
    for (int tick = 0; tick < 300; ++tick)
        editor.refreshReadings();
    EXPECT_TRUE (editor.getOutputMeter().clipped);

    const auto levels = veskplugin::meterAreas (48).levels.getCentre().toFloat();
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), levels, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &editor, &editor, juce::Time::getCurrentTime(), levels,
                                  juce::Time::getCurrentTime(), 1, false);
    editor.mouseDown (click);
    EXPECT_FALSE (editor.getOutputMeter().clipped);
}

// Fonts, value boxes and captions grow with the window.
TEST (EditorControls, TextScalesWithTheWindow)
{
    Processor processor (48);
    Editor editor (processor);
    auto& shift = controlNamed (editor, "Shift");
    EXPECT_EQ (shift.getTextBoxWidth(), 115);
    EXPECT_EQ (shift.getTextBoxHeight(), 25);

    editor.setSize (1650, (int) (1.5 * editor.getDesignHeight()));
    EXPECT_NEAR (editor.getScale(), 1.5f, 1e-6f);
    EXPECT_NEAR (shift.getTextBoxWidth(), 173, 1);
    EXPECT_NEAR (shift.getTextBoxHeight(), 38, 1);
    for (auto* child : editor.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            EXPECT_NEAR (label->getFont().getHeight(), 13.0f * 1.5f, 0.01f);

    // The tallest panels may shrink below 90 % to fit a 1080-pixel screen.
    Processor tall (57);
    Editor tallEditor (tall);
    tallEditor.setBoundsConstrained ({ 0, 0, 100, 100 });
    EXPECT_LE (tallEditor.getHeight(), 800);
    EXPECT_NEAR ((double) tallEditor.getWidth() / tallEditor.getHeight(), 1100.0 / 1081.0, 0.01);
}

// Changes made in the editor are undone with Ctrl+Z and redone with Ctrl+Shift+Z;
// the DEFAULT button is one step.
TEST (EditorControls, UndoAndRedoEditorChanges)
{
    Processor processor (48);
    Editor editor (processor);
    auto& mix = controlNamed (editor, "Mix");
    auto& shift = controlNamed (editor, "Shift");

    processor.undoManager.clearUndoHistory();
    // Each key press is a step of its own (the tree takes changes in on its timer,
    // which copyState stands in for here).
    const juce::KeyPress page (juce::KeyPress::pageUpKey);
    for (int n = 0; n < 4; ++n)
    {
        ASSERT_TRUE (mix.keyPressed (page));
        processor.parameterTree.copyState();
    }
    drag (shift, 40.0f, false);
    EXPECT_GT (raw (processor, "shift"), 200.0f);

    const juce::KeyPress undo ('z', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress redo ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    ASSERT_TRUE (editor.keyPressed (undo));
    EXPECT_NEAR (raw (processor, "shift"), 100.0f, 0.05f);
    EXPECT_NEAR (raw (processor, "mix"), 0.75f, 1e-3f);
    ASSERT_TRUE (editor.keyPressed (undo));
    EXPECT_NEAR (raw (processor, "mix"), 0.65f, 1e-3f);
    ASSERT_TRUE (editor.keyPressed (redo));
    EXPECT_NEAR (raw (processor, "mix"), 0.75f, 1e-3f);

    editor.resetToDefaults();
    EXPECT_NEAR (raw (processor, "mix"), 0.35f, 1e-3f);
    ASSERT_TRUE (editor.keyPressed (undo));
    EXPECT_NEAR (raw (processor, "mix"), 0.75f, 1e-3f);
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0)));
}

// Loading a preset leaves bypass as the user set it, even from a file saved while
// bypassed or from an older file without the switch; the panel names the preset.
TEST (EditorControls, PresetsLeaveBypassAloneAndShowTheirName)
{
    const juce::TemporaryFile temporary (".veskpreset");
    const auto file = temporary.getFile();

    Processor processor (48);
    Editor editor (processor);
    auto* bypass = processor.parameterTree.getParameter ("bypass");
    bypass->setValueNotifyingHost (1.0f);
    Editor::dialogFinished (&editor, Editor::savePresetDialog, file);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.getPresetName(), file.getFileNameWithoutExtension());

    bypass->setValueNotifyingHost (0.0f);
    processor.setPresetName ({});
    Editor::dialogFinished (&editor, Editor::loadPresetDialog, file);
    EXPECT_EQ (raw (processor, "bypass"), 0.0f);
    EXPECT_EQ (processor.getPresetName(), file.getFileNameWithoutExtension());

    // A file without a bypass entry: bypass stays on.
    juce::XmlElement xml ("VeskState");
    xml.setAttribute ("product", 48);
    auto* entry = xml.createNewChildElement ("PARAM");
    entry->setAttribute ("id", "mix");
    entry->setAttribute ("value", 0.5);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_EQ (processor.loadPreset (file), Processor::LoadResult::loaded);
    EXPECT_EQ (raw (processor, "bypass"), 1.0f);
    EXPECT_NEAR (raw (processor, "mix"), 0.5f, 1e-3f);

    // A host's stored state still carries and restores bypass.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    bypass->setValueNotifyingHost (0.0f);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (raw (processor, "bypass"), 1.0f);
}

// A knob whose range runs through zero points straight up at zero and reaches its
// ends at the ends of its travel, whatever the host range's skew; a drag from the
// top moves both ways alike. The host's normalised range is left as it is.
TEST (EditorControls, BipolarKnobsAreSymmetricAroundZero)
{
    struct Case
    {
        int product;
        const char* name;
    };
    for (const auto& c : { Case { 48, "Shift" }, Case { 48, "Stereo offset" }, Case { 42, "Offset" }, Case { 48, "Output" } })
    {
        SCOPED_TRACE (juce::String (c.product) + " " + c.name);
        Processor processor (c.product);
        Editor editor (processor);
        auto& knob = controlNamed (editor, c.name);
        ASSERT_TRUE (knob.isRotary());
        EXPECT_DOUBLE_EQ (knob.valueToProportionOfLength (0.0), 0.5);
        EXPECT_DOUBLE_EQ (knob.valueToProportionOfLength (knob.getMinimum()), 0.0);
        EXPECT_DOUBLE_EQ (knob.valueToProportionOfLength (knob.getMaximum()), 1.0);
        EXPECT_NEAR (knob.proportionOfLengthToValue (0.5), 0.0, 1e-6);
        for (const double p : { 0.1, 0.3, 0.62, 0.9 })
            EXPECT_NEAR (knob.valueToProportionOfLength (knob.proportionOfLengthToValue (p)), p, 2e-3);
        // Equal turns either side of the top reach the same share of each side.
        const double up = knob.proportionOfLengthToValue (0.75) / knob.getMaximum();
        const double down = knob.proportionOfLengthToValue (0.25) / knob.getMinimum();
        EXPECT_NEAR (up, down, 2e-3);
    }

    Processor processor (48);
    Editor editor (processor);
    auto* shift = processor.parameterTree.getParameter ("shift");
    EXPECT_NE (shift->convertTo0to1 (0.0f), 0.5f); // hosts keep the skewed range
    EXPECT_TRUE (controlNamed (editor, "Ring blend").valueToProportionOfLength (0.5) == 0.5); // not through zero: untouched
}

// Named choices are segments, one per name, the chosen one lit; a click chooses,
// as one gesture and one undo step. The twelve keys stand in two rows of six.
TEST (EditorControls, NamedChoicesAreSegmentsThatAClickChooses)
{
    Processor processor (44);
    Editor editor (processor);
    auto& fast = controlNamed (editor, "Fast");
    ASSERT_TRUE (fast.isSegmented());
    EXPECT_EQ (fast.segmentCount(), 2);
    EXPECT_EQ (fast.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (controlNamed (editor, "Mix").isSegmented());

    GestureCounter gestures;
    processor.addListener (&gestures);
    const auto second = fast.segmentBounds (1).getCentre();
    fast.mouseDown (mouseAt (fast, second, {}, second));
    fast.mouseUp (mouseAt (fast, second, {}, second));
    processor.removeListener (&gestures);
    EXPECT_EQ (processor.parameterTree.getParameter ("fast")->getCurrentValueAsText(), "Fast");
    EXPECT_EQ (gestures.begun.size(), 1u);
    EXPECT_EQ (gestures.ended.size(), 1u);
    processor.parameterTree.copyState();
    processor.undoManager.undo();
    EXPECT_EQ (processor.parameterTree.getParameter ("fast")->getCurrentValueAsText(), "Slow");

    Processor pitch (50);
    Editor pitchEditor (pitch);
    auto& key = controlNamed (pitchEditor, pitch.descriptor.parameters[0].name);
    ASSERT_EQ (key.segmentCount(), 12);
    EXPECT_EQ (key.segmentBounds (0).getY(), key.segmentBounds (5).getY());
    EXPECT_GT (key.segmentBounds (6).getY(), key.segmentBounds (5).getY());
    for (int k = 0; k < 12; ++k)
        EXPECT_TRUE (key.getLocalBounds().toFloat().contains (key.segmentBounds (k))) << k;
    const auto a = key.segmentBounds (9).getCentre();
    key.mouseDown (mouseAt (key, a, {}, a));
    EXPECT_EQ (pitch.parameterTree.getParameter ("key")->getCurrentValueAsText(), "A");
}

// Every control's tooltip is its own: what it sets, over which range or choices,
// and how to move it finely; none is wider than a line of a tooltip.
TEST (EditorControls, TooltipsSayWhatEachControlDoes)
{
    for (const int id : { 44, 48, 50, 60 })
    {
        SCOPED_TRACE (id);
        Processor processor (id);
        Editor editor (processor);
        juce::StringArray seen;
        for (auto* control : controlsOf (editor))
        {
            const auto tip = control->getTooltip();
            EXPECT_FALSE (seen.contains (tip)) << tip;
            seen.add (tip);
            for (const auto& line : juce::StringArray::fromLines (tip))
                EXPECT_LE (line.length(), 90) << line;
        }
    }
    Processor processor (44);
    Editor editor (processor);
    EXPECT_TRUE (controlNamed (editor, "Fast").getTooltip().startsWith ("Fast: Slow or Fast (default Slow)."));
    EXPECT_TRUE (controlNamed (editor, "Crossover").getTooltip().startsWith ("Crossover: 300 Hz to 1.80 kHz (default 800 Hz)."));
}

// Controls that must stay continuous because the engine blends by value name
// their positions: 20's vowel reads "A" at 0 and a blend between, and takes a
// vowel's name typed; 58's table family likewise.
TEST (EditorControls, BlendingControlsNameTheirPositions)
{
    Processor processor (20);
    Editor editor (processor);
    auto& vowel = controlNamed (editor, "Vowel");
    EXPECT_FALSE (vowel.isSegmented());
    EXPECT_EQ (vowel.getTextFromValue (0.0), "A");
    EXPECT_EQ (vowel.getTextFromValue (1.4), "E to I 40 %");
    EXPECT_EQ (vowel.getTextFromValue (4.0), "U");
    EXPECT_DOUBLE_EQ (vowel.getValueFromText ("o"), 3.0);
    EXPECT_NEAR (vowel.getValueFromText ("2.5"), 2.5, 1e-6); // numbers still work

    Processor synth (58);
    Editor synthEditor (synth);
    EXPECT_EQ (controlNamed (synthEditor, "Table Family").getTextFromValue (1.5), "Hollow to Formant 50 %");
}
