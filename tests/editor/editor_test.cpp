#include "editor/editor.h"

#include "editor/panel_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::Editor;
using veskplugin::Processor;
using Rect = juce::Rectangle<int>;

namespace
{
// Looks only at direct children, so the text box label inside a juce::Slider is not counted among
// the captions. The result keeps the order of getChildren, which is why the n-th slider can be
// compared with parameter n. Subclasses match too, and the pointers stay owned by the parent.
template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
    return found;
}

// Compares the whole text, so "LOAD" does not find "LOAD IR". Hidden buttons are found as well,
// and the result is null when nothing matches.
juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* button : childrenOfType<juce::Button> (parent))
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}

// Adds the margin under the panel: 45 units up to id 54, and 125 from 55 on, where the keyboard
// needs room. For product 57 the panel ends at 956, giving 1081.
int expectedDesignHeight (int id)
{
    const auto layout = veskplugin::computePanelLayout (id, vesksuite::describeProduct (id).parameterCount);
    return layout.panelBottom + (id <= 54 ? 45 : 125);
}

// A design rectangle on a window of the given size: each product truncated.
Rect scaled (Rect r, int width, int height, int designHeight)
{
    const float sx = (float) width / 1100.0f;
    // The height has its own factor because window heights are whole numbers: 886 / 591 is about
    // 1.4992, not quite the 1.5 of the width.
    const float sy = (float) height / (float) designHeight;
    // Position and size are truncated separately, so a right edge can fall one pixel short: x 61
    // and width 135 at 1.5 become 91 and 202, ending at 293 although 196 * 1.5 is 294.
    return { (int) ((float) r.getX() * sx), (int) ((float) r.getY() * sy), (int) ((float) r.getWidth() * sx),
             (int) ((float) r.getHeight() * sy) };
}

// Fader positions of the products that have any; every other control is a knob.
std::vector<int> faderPositions (int id)
{
    // The numbers are indices into the product's parameter list. A product that gains a fader
    // needs an entry here, or the slider style check expects a knob.
    switch (id)
    {
        case 6: return { 0, 1 };
        case 9: return { 0, 3 };
        case 10: return { 2, 3, 4 };
        case 15: return { 0, 1, 2, 3, 4, 5 };
        case 16: return { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        case 17: return { 0, 1, 2, 3 };
        case 60: return { 5, 6, 7, 8, 9, 10, 11, 12, 13 };
        case 61: return { 7, 8, 9, 10, 11, 12 };
        default: return {};
    }
}

// Records the parameter index of each gesture start and end in order of arrival, so the two lists
// can be compared directly. Value changes are ignored.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.push_back (index); }
    std::vector<int> begun, ended;
};
} // namespace

// Every product id opens an editor at its design size with one control and one
// caption per parameter where the layout puts them, each of the right kind and
// bound to its parameter, and draws without failing.
TEST (Editor, EveryProductOpensWithItsControls)
{
    for (int id = 0; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        Processor processor (id);
        Editor editor (processor);
        const auto& d = processor.descriptor;
        const int h = expectedDesignHeight (id);

        EXPECT_EQ (editor.getDesignHeight(), h);
        EXPECT_EQ (editor.getWidth(), 1100);
        EXPECT_EQ (editor.getHeight(), h);

        const auto layout = veskplugin::computePanelLayout (id, d.parameterCount);
        const auto sliders = childrenOfType<juce::Slider> (editor);
        const auto labels = childrenOfType<juce::Label> (editor);
        ASSERT_EQ ((int) sliders.size(), d.parameterCount);
        ASSERT_EQ ((int) labels.size(), d.parameterCount);

        const auto faders = faderPositions (id);
        for (int n = 0; n < d.parameterCount; ++n)
        {
            SCOPED_TRACE (n);
            const auto& spec = d.parameters[n];
            auto& slider = *sliders[(size_t) n];
            const bool fader = std::find (faders.begin(), faders.end(), n) != faders.end();
            EXPECT_EQ (slider.getSliderStyle(), fader ? juce::Slider::LinearVertical : juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (slider.getBounds(), layout.controls[(size_t) n]);
            EXPECT_EQ (labels[(size_t) n]->getBounds(), layout.captions[(size_t) n]);
            // The pitch tools' key and scale are captioned short: their segments name the choices.
            const bool shortened = (id == 50 || id == 51) && n <= 1;
            EXPECT_EQ (labels[(size_t) n]->getText(), shortened ? juce::String (n == 0 ? "Key" : "Scale") : juce::String (spec.name));
            EXPECT_EQ (slider.getName(), spec.name);
            // The value box shows what the host shows, unit and named positions included.
            EXPECT_EQ (slider.getTextValueSuffix(), juce::String());
            auto* parameter = processor.parameterTree.getParameter (spec.id);
            EXPECT_EQ (slider.getTextFromValue (slider.getValue()), parameter->getCurrentValueAsText());
            // Each tooltip names its control, its range and how to fine-tune it.
            EXPECT_TRUE (slider.getTooltip().startsWith (juce::String (spec.name) + ": "));
            EXPECT_TRUE (slider.getTooltip().contains ("(default "));
            EXPECT_TRUE (slider.getTooltip().contains (slider.getTextBoxPosition() == juce::Slider::NoTextBox ? "arrow keys" : "Shift"));
            EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
            // Plain values pass through the parameter's 0..1 range in single precision.
            const double tolerance = 1e-5 * (spec.maximum - spec.minimum);
            EXPECT_NEAR (slider.getDoubleClickReturnValue(), spec.defaultValue, tolerance);
            EXPECT_FLOAT_EQ ((float) slider.getMinimum(), spec.minimum);
            EXPECT_FLOAT_EQ ((float) slider.getMaximum(), spec.maximum);
            EXPECT_NEAR (slider.getValue(), spec.defaultValue, tolerance);
        }

        for (const auto* text : { "SAVE", "LOAD", "DEFAULT", "BYPASS" })
        {
            auto* button = buttonWithText (editor, text);
            ASSERT_NE (button, nullptr) << text;
            EXPECT_TRUE (button->isVisible()) << text;
        }
        ASSERT_NE (buttonWithText (editor, "LOAD IR"), nullptr);
        EXPECT_EQ (buttonWithText (editor, "LOAD IR")->isVisible(), id == 53);

        const auto keyboards = childrenOfType<juce::MidiKeyboardComponent> (editor);
        ASSERT_EQ (keyboards.size(), id >= 55 ? 1u : 0u);
        if (id >= 55)
        {
            EXPECT_EQ (keyboards[0]->getBounds(), Rect (50, h - 105, 1000, 75));
            // The drum kit's keys are its drums' notes, which carry their names.
            EXPECT_EQ (keyboards[0]->getRangeStart(), id == 61 ? 35 : 24);
            EXPECT_EQ (keyboards[0]->getRangeEnd(), id == 61 ? 59 : 96);
        }

        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_EQ (picture.getWidth(), 1100);
    }
}

TEST (Editor, DesignHeightsOfTheEdgeProducts)
{
    struct Case
    {
        int id, height;
    };
    for (const auto c : { Case { 48, 501 }, Case { 0, 305 }, Case { 1, 305 }, Case { 57, 1081 } })
    {
        SCOPED_TRACE (c.id);
        Processor processor (c.id);
        Editor editor (processor);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_EQ (editor.getWidth(), 1100);
    }
}

// The processor's factory hands the host this editor.
TEST (Editor, TheProcessorCreatesIt)
{
    Processor processor (48);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), Rect (0, 0, 1100, 501));
}

TEST (Editor, HertzDriftHasSixKnobsInItsThreeSections)
{
    Processor processor (48);
    Editor editor (processor);
    const auto sliders = childrenOfType<juce::Slider> (editor);
    ASSERT_EQ (sliders.size(), 6u);
    for (auto* slider : sliders)
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
}

// Resizing scales every child from design units, truncating each product.
TEST (Editor, ResizingScalesEveryChild)
{
    for (const int id : { 48, 0, 57, 53, 16 })
    {
        SCOPED_TRACE (id);
        Processor processor (id);
        Editor editor (processor);
        const int h = editor.getDesignHeight();
        const int width = 1650;
        const int height = (int) (1.5 * h);
        editor.setSize (width, height);

        const auto layout = veskplugin::computePanelLayout (id, processor.descriptor.parameterCount);
        const auto sliders = childrenOfType<juce::Slider> (editor);
        const auto labels = childrenOfType<juce::Label> (editor);
        for (size_t n = 0; n < sliders.size(); ++n)
        {
            EXPECT_EQ (sliders[n]->getBounds(), scaled (layout.controls[n], width, height, h));
            EXPECT_EQ (labels[n]->getBounds(), scaled (layout.captions[n], width, height, h));
        }
        EXPECT_EQ (buttonWithText (editor, "SAVE")->getBounds(), scaled ({ 770, 35, 75, 28 }, width, height, h));
        EXPECT_EQ (buttonWithText (editor, "LOAD")->getBounds(), scaled ({ 855, 35, 75, 28 }, width, height, h));
        EXPECT_EQ (buttonWithText (editor, "DEFAULT")->getBounds(), scaled ({ 940, 35, 95, 28 }, width, height, h));
        EXPECT_EQ (buttonWithText (editor, "BYPASS")->getBounds(), scaled ({ 905, 79, 130, 28 }, width, height, h));
        EXPECT_EQ (buttonWithText (editor, "LOAD IR")->getBounds(), scaled ({ 740, 79, 145, 28 }, width, height, h));
        for (auto* keyboard : childrenOfType<juce::MidiKeyboardComponent> (editor))
            EXPECT_EQ (keyboard->getBounds(), scaled ({ 50, h - 105, 1000, 75 }, width, height, h));
    }

    // The exact design-to-window rounding at 1.5 for product 48.
    Processor processor (48);
    Editor editor (processor);
    editor.setSize (1650, 751);
    EXPECT_EQ (childrenOfType<juce::Slider> (editor)[0]->getBounds(), Rect (91, 506, 202, 161));
}

TEST (Editor, ResizeLimitsKeepTheAspectRatio)
{
    for (const int id : { 48, 0, 57 })
    {
        SCOPED_TRACE (id);
        Processor processor (id);
        Editor editor (processor);
        const int h = editor.getDesignHeight();
        auto* constrainer = editor.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_TRUE (editor.isResizable());
        // 90 % of the design size, less for panels too tall for a 1080-pixel screen.
        const double minimumScale = std::min (0.9, 760.0 / h);
        // The 760 limit takes over once the design is taller than 844 units. For product 57, 760 /
        // 1081 is about 0.703, which gives 773.
        const int minimumWidth = (int) (minimumScale * 1100);
        EXPECT_EQ (minimumWidth, id == 57 ? 773 : 990);
        EXPECT_EQ (constrainer->getMinimumWidth(), minimumWidth);
        EXPECT_EQ (constrainer->getMaximumWidth(), 1650);
        EXPECT_EQ (constrainer->getMinimumHeight(), (int) (minimumScale * h));
        EXPECT_EQ (constrainer->getMaximumHeight(), (int) (1.5 * h));
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1100.0 / h);

        // Too small a request is held at the minimum width, the height following.
        editor.setBoundsConstrained ({ 0, 0, 600, h / 2 });
        // The request goes through the constrainer, unlike a plain setSize. For product 48, 600 by
        // 295 is raised to 990 wide, and the ratio then asks for a height of about 531.9, hence
        // the tolerance of one.
        EXPECT_NEAR (editor.getWidth(), minimumWidth, 1);
        EXPECT_NEAR (editor.getHeight(), editor.getWidth() * (double) h / 1100.0, 1.0);

        // The largest height is truncated, so the ratio may hold the width a unit
        // or two below 1650.
        editor.setBoundsConstrained ({ 0, 0, 4000, 4 * h });
        // For product 48 the height limit is 886, and 886 * 1100 / 591 is about 1649.
        EXPECT_NEAR (editor.getWidth(), 1650, 2);
        EXPECT_NEAR (editor.getHeight(), 1.5 * h, 1.0);
    }
}

// DEFAULT puts every product parameter back, each change as one host gesture, and
// leaves bypass alone.
TEST (Editor, DefaultResetsEveryProductParameterButNotBypass)
{
    for (int id = 0; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        Processor processor (id);
        Editor editor (processor);
        const auto& d = processor.descriptor;
        auto* bypass = processor.parameterTree.getParameter ("bypass");
        bypass->setValueNotifyingHost (1.0f);
        for (int n = 0; n < d.parameterCount; ++n)
        {
            auto* parameter = processor.parameterTree.getParameter (d.parameters[n].id);
            // Moves each parameter to the far side of its default, at least 0.43 away before any
            // snapping to steps: a default of 0.2 goes to 0.93, one of 0.5 to 0.07.
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.93f : 0.07f);
        }

        GestureCounter gestures;
        // Listening starts after the values were moved, so only the gestures made by DEFAULT are
        // recorded.
        processor.addListener (&gestures);
        auto* button = buttonWithText (editor, "DEFAULT");
        ASSERT_NE (button, nullptr);
        // Calls the handler directly, so the reset is finished on return; triggerClick would only
        // post a message.
        button->onClick();
        // The counter is destroyed before the processor, which must not keep a pointer to it.
        processor.removeListener (&gestures);

        for (int n = 0; n < d.parameterCount; ++n)
        {
            auto* parameter = processor.parameterTree.getParameter (d.parameters[n].id);
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << d.parameters[n].id;
            EXPECT_NEAR (childrenOfType<juce::Slider> (editor)[(size_t) n]->getValue(), d.parameters[n].defaultValue,
                         1e-5 * (d.parameters[n].maximum - d.parameters[n].minimum));
        }
        EXPECT_EQ (bypass->getValue(), 1.0f);
        // The count leaves no room for a gesture on bypass.
        EXPECT_EQ ((int) gestures.begun.size(), d.parameterCount);
        EXPECT_EQ (gestures.begun, gestures.ended);
        EXPECT_TRUE (buttonWithText (editor, "BYPASS")->getToggleState());
    }
}

// A control moves its parameter, and automation moves the control.
TEST (Editor, ControlsAndParametersFollowEachOther)
{
    Processor processor (48);
    Editor editor (processor);
    auto& shift = *childrenOfType<juce::Slider> (editor)[0];
    auto* parameter = processor.parameterTree.getParameter (processor.descriptor.parameters[0].id);

    // Synchronous notification makes the listeners run before setValue returns, so the parameter
    // can be read on the next line.
    shift.setValue (shift.getMinimum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.0f);
    parameter->setValueNotifyingHost (1.0f);
    EXPECT_DOUBLE_EQ (shift.getValue(), shift.getMaximum());

    auto& bypassButton = *buttonWithText (editor, "BYPASS");
    bypassButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor.parameterTree.getParameter ("bypass")->getValue(), 1.0f);
}

// The shown reduction moves a fifth of the way to the published value each tick.
TEST (Editor, ShownReductionApproachesTheMeterGeometrically)
{
    Processor processor (2);
    Editor editor (processor);
    processor.gainReduction = 10.0f;
    for (int tick = 0; tick < 10; ++tick)
        editor.refreshReadings();
    EXPECT_NEAR (editor.getShownReduction(), 10.0f * (1.0f - std::pow (0.8f, 10.0f)), 1e-4);
    EXPECT_NEAR (editor.getShownReduction() / 10.0f, 0.89f, 0.005f);
}

// Meter values that the audio side might publish at their extremes never break
// the painting.
TEST (Editor, PaintsWithExtremePublishedValues)
{
    for (const int id : { 2, 48, 17, 53, 60 })
    {
        SCOPED_TRACE (id);
        Processor processor (id);
        processor.inputPeak = std::numeric_limits<float>::quiet_NaN();
        processor.outputPeak = std::numeric_limits<float>::infinity();
        processor.gainReduction = std::numeric_limits<float>::quiet_NaN();
        for (size_t i = 0; i < processor.waveform.size(); ++i)
            processor.waveform[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 3 == 1 ? 1e30f : -1e30f);
        processor.waveformWrite = 0xffffffffu;

        Editor editor (processor);
        editor.refreshReadings();
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_TRUE (picture.isValid());
        editor.setSize (990, (int) (0.9 * editor.getDesignHeight()));
        EXPECT_TRUE (editor.createComponentSnapshot (editor.getLocalBounds()).isValid());
    }
}

// The six bands of 15 are named by their centres: the captions follow the
// frequency scale that moves them, and every other caption keeps its name.
TEST (Editor, BandCaptionsFollowTheFrequencyScale)
{
    Processor processor (15);
    Editor editor (processor);
    auto labels = childrenOfType<juce::Label> (editor);
    ASSERT_GE (labels.size(), 8u);
    EXPECT_EQ (labels[2]->getText(), "540 Hz");
    auto* scale = processor.parameterTree.getParameter ("frequency");
    scale->setValueNotifyingHost (scale->convertTo0to1 (1.5f));
    editor.refreshReadings();
    EXPECT_EQ (labels[2]->getText(), "810 Hz");
    EXPECT_EQ (labels[5]->getText(), "18 kHz");
    EXPECT_EQ (labels[3]->getText(), "2.4 kHz");
    EXPECT_EQ (labels[6]->getText(), "Frequency Scale");
}

// The cabinet names the response it plays in a readout right beside LOAD IR, with
// the preset menu moved aside for it; no other product shows one.
TEST (Editor, TheCabinetNamesItsResponseBesideLoadIr)
{
    for (const int id : { 53, 48 })
    {
        SCOPED_TRACE (id);
        Processor processor (id);
        Editor editor (processor);
        const auto readout = veskplugin::responseNameArea;
        const auto loadIr = buttonWithText (editor, "LOAD IR")->getBounds();
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        int light = 0, dark = 0;
        for (int y = readout.getY() + 4; y < readout.getBottom() - 4; ++y)
            for (int x = readout.getX() + 30; x < readout.getRight() - 4; ++x)
            {
                const float brightness = picture.getPixelAt (x, y).getBrightness();
                light += brightness > 0.7f ? 1 : 0;
                dark += brightness < 0.15f ? 1 : 0;
            }
        if (id == 53)
        {
            EXPECT_TRUE (light > 20 && dark > 500) << light << " light, " << dark << " dark";
            EXPECT_LE (loadIr.getX() - readout.getRight(), 10);
            EXPECT_GE (loadIr.getX(), readout.getRight());
            EXPECT_LE (editor.getPresetSelector().getRight(), readout.getX());
            EXPECT_TRUE (buttonWithText (editor, "LOAD IR")->getTooltip().contains (processor.getCabinetName()));
        }
        else
        {
            // The preset menu keeps its place where there is no response to name.
            EXPECT_EQ (editor.getPresetSelector().getBounds(), Rect (430, 79, 300, 28));
        }
    }
}
