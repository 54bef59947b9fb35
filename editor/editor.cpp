#include "editor/editor.h"

#include "editor/control_kinds.h"
#include "editor/panel_colours.h"
#include "editor/panel_layout.h"
#include "editor/panel_texture.h"
#include "editor/spectrum_view.h"
#include "plugin/parameter_layout.h"

namespace veskplugin
{

namespace
{
int parameterCountOf (const vesksuite::ProductDescriptor& descriptor)
{
    return juce::jlimit (0, vesksuite::maxParameters, (int) descriptor.parameterCount);
}

// Instruments keep room under the panel for the on-screen keyboard.
int designHeightFor (int productId, int panelBottom)
{
    return panelBottom + (vesksuite::isInstrumentProduct (productId) ? 125 : 45);
}

const juce::String tooltipTail { ": Shift-drag for fine control; double-click resets; type in the value box." };
} // namespace

Editor::Editor (Processor& p)
    : juce::AudioProcessorEditor (p),
      showMessageBox ([] (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
                      { juce::AlertWindow::showAsync (options, std::move (callback)); }),
      processor (p)
{
    setLookAndFeel (&look);

    const int productId = processor.productId;
    const auto& descriptor = processor.descriptor;
    const int parameterCount = parameterCountOf (descriptor);
    const juce::Colour accent (descriptor.accentColour);
    const auto textColour = panelTextColour (accent);

    designHeight = designHeightFor (productId, computePanelLayout (productId, parameterCount).panelBottom);
    background = veskhardware::makePanelTexture (designWidth, designHeight, accent, (juce::int64) productId * 1249);

    for (int n = 0; n < parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];

        auto slider = std::make_unique<juce::Slider>();
        slider->setSliderStyle (usesFader (productId, n) ? juce::Slider::LinearVertical
                                                         : juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 115, 25);
        slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff232b2b));
        slider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xfffffff0));
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff78827a));
        slider->setTextValueSuffix (" " + juce::String (spec.unit));
        slider->setName (spec.name);
        slider->setTooltip (juce::String (spec.name) + tooltipTail);
        slider->setDoubleClickReturnValue (true, (double) spec.defaultValue);
        slider->setWantsKeyboardFocus (true);
        addAndMakeVisible (*slider);
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameterTree, spec.id, *slider));
        sliders.push_back (std::move (slider));

        auto label = std::make_unique<juce::Label> (juce::String(), spec.name);
        label->setEditable (false);
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (13.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (*label);
        labels.push_back (std::move (label));
    }

    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (defaultButton);
    saveButton.onClick = [this] { dialog (savePresetDialog); };
    loadButton.onClick = [this] { dialog (loadPresetDialog); };
    defaultButton.onClick = [this] { resetToDefaults(); };

    addAndMakeVisible (bypassButton);
    bypassButton.setColour (juce::ToggleButton::textColourId, textColour);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameterTree, bypassParameterId, bypassButton);

    // The button exists for every product so that the layout is the same; only the
    // cabinet can take an impulse response.
    if (productId == 53)
    {
        addAndMakeVisible (loadIrButton);
        loadIrButton.onClick = [this] { dialog (loadImpulseResponseDialog); };
    }
    else
    {
        addChildComponent (loadIrButton);
    }

    if (veskspectrum::hasSpectrumView (productId))
    {
        spectrumView = std::make_unique<veskspectrum::View> (productId, processor);
        addAndMakeVisible (*spectrumView);
    }

    if (vesksuite::isInstrumentProduct (productId))
    {
        keyboard = std::make_unique<juce::MidiKeyboardComponent> (processor.keyboardState,
                                                                  juce::MidiKeyboardComponent::horizontalKeyboard);
        keyboard->setAvailableRange (24, 96);
        keyboard->setLowestVisibleKey (36);
        addAndMakeVisible (*keyboard);
    }

    setResizable (true, true);
    setResizeLimits (990, (int) (0.9 * designHeight), 1650, (int) (1.5 * designHeight));
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize (designWidth, designHeight);

    startTimerHz (30);
}

Editor::~Editor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

juce::Rectangle<int> Editor::toWindow (juce::Rectangle<int> design) const
{
    const float sx = (float) getWidth() / (float) designWidth;
    const float sy = (float) getHeight() / (float) designHeight;
    return { (int) ((float) design.getX() * sx), (int) ((float) design.getY() * sy),
             (int) ((float) design.getWidth() * sx), (int) ((float) design.getHeight() * sy) };
}

void Editor::resized()
{
    saveButton.setBounds (toWindow ({ 770, 35, 75, 28 }));
    loadButton.setBounds (toWindow ({ 855, 35, 75, 28 }));
    defaultButton.setBounds (toWindow ({ 940, 35, 95, 28 }));
    bypassButton.setBounds (toWindow ({ 905, 79, 130, 28 }));
    loadIrButton.setBounds (toWindow ({ 740, 79, 145, 28 }));

    const auto layout = computePanelLayout (processor.productId, parameterCountOf (processor.descriptor));
    for (size_t n = 0; n < sliders.size(); ++n)
    {
        const bool placed = n < (size_t) PanelLayout::maxControls;
        sliders[n]->setBounds (placed ? toWindow (layout.controls[n]) : juce::Rectangle<int>());
        labels[n]->setBounds (placed ? toWindow (layout.captions[n]) : juce::Rectangle<int>());
    }

    if (spectrumView != nullptr)
        spectrumView->setBounds (toWindow ({ 55, 120, 990, 240 }));
    if (keyboard != nullptr)
    {
        keyboard->setBounds (toWindow ({ 50, designHeight - 105, 1000, 75 }));
        // The keys share the strip's whole width, so it never ends in a blank area
        // and the keyboard scales with the window like every other control.
        int whiteKeys = 0;
        for (int note = keyboard->getRangeStart(); note <= keyboard->getRangeEnd(); ++note)
            whiteKeys += juce::MidiMessage::isMidiNoteBlack (note) ? 0 : 1;
        keyboard->setKeyWidth ((float) keyboard->getWidth() / (float) juce::jmax (1, whiteKeys));
    }
}

void Editor::timerCallback()
{
    shownReduction = shownReduction + (processor.gainReduction.load() - shownReduction) * 0.2f;
    repaint();
}

void Editor::resetToDefaults()
{
    for (int n = 0; n < parameterCountOf (processor.descriptor); ++n)
    {
        if (auto* parameter = processor.parameterTree.getParameter (processor.descriptor.parameters[n].id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }
}

} // namespace veskplugin
