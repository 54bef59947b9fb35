/*
 * Builds the plug-in's window for one product and keeps it in step with the processor. The
 * constructor makes a slider, a caption and a parameter binding for each descriptor position, and
 * these lists share that index. Places are written in a fixed design size and converted to the
 * window's. Painting has two layers: a cached image of the panel, and live meters drawn over it. A
 * clock drives the rest: while the window shows, each tick smooths the processor's published
 * readings, compares them with those last painted and asks for repaints of what moved.
 */
#include "editor/editor.h"

#include "editor/panel_captions.h"
#include "editor/level_meters.h"
#include "editor/control_kinds.h"
#include "editor/control_tooltips.h"
#include "editor/drum_map.h"
#include "editor/panel_keyboard.h"
#include "editor/panel_renderer.h"
#include "editor/panel_colours.h"
#include "editor/panel_layout.h"
#include "editor/panel_texture.h"
#include "editor/spectrum_view.h"
#include "editor/transfer_curve.h"
#include "plugin/parameter_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace veskplugin
{

namespace
{
// Clamped so that loops over the descriptor stay inside its fixed array of 32 slots, whatever the
// count says.
int parameterCountOf (const vesksuite::ProductDescriptor& descriptor)
{
    return juce::jlimit (0, vesksuite::maxParameters, (int) descriptor.parameterCount);
}

// Instruments keep room under the panel for the on-screen keyboard.
int designHeightFor (int productId, int panelBottom)
{
    // The 125 makes room for the keyboard: resized puts its top 105 above the bottom edge and
    // makes it 75 high, so it starts 20 below the panel and ends 30 above the window's edge.
    return panelBottom + (vesksuite::isInstrumentProduct (productId) ? 125 : 45);
}

// Panels taller than this may shrink below the usual 90 % so that they fit a
// 1080-pixel screen with its title and task bars.
constexpr float tallestMinimumHeight = 760.0f;

// The equalisers' spectrum view, with the strip of level meters under it.
const juce::Rectangle<int> spectrumViewArea { 55, 120, 990, 234 };

juce::String loadIrTooltip (const juce::String& name)
{
    return "Load a cabinet impulse response (WAV, AIFF or FLAC)\nPlaying now: " + name;
}

// The drum kit, whose display holds pads that play.
constexpr int drumKitProduct = 61;
const juce::Rectangle<int> drumPadArea { 62, 130, 456, 112 };

// The display's rate, and the time between two of its ticks.
constexpr int meterRateHz = 30;
// The level meters take this as the time passed since their last update, so it has to follow the
// rate that the clock is made with.
constexpr float tickSeconds = 1.0f / (float) meterRateHz;
} // namespace

// The order matters here: the children are made first, then setSize lays them out, and the clock
// comes last because its ticks read all of them.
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

        auto slider = std::make_unique<ValueControl> (spec, vesksuite::parameterStyleOf (productId, spec));
        const bool fader = usesFader (productId, n);
        slider->setSliderStyle (fader ? juce::Slider::LinearVertical : juce::Slider::RotaryHorizontalVerticalDrag);
        // A fader moves from where it is, like a knob, rather than jump to the click.
        slider->setSliderSnapsToMousePosition (! fader);
        slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 115, 25);
        slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff232b2b));
        slider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xfffffff0));
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff78827a));
        slider->setName (spec.name);
        slider->setTooltip (tooltipFor (spec, vesksuite::parameterStyleOf (productId, spec),
                                        slider->isSegmented() ? ControlKind::segments
                                        : fader               ? ControlKind::fader
                                                              : ControlKind::knob));
        slider->setWantsKeyboardFocus (true);
        addAndMakeVisible (*slider);
        // The attachment keeps a reference to the slider. Moving the unique_ptr into the list
        // below does not move the slider itself, so that reference stays valid.
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameterTree, spec.id, *slider));
        // The parameter is dereferenced, so the tree has to hold one for each id in the
        // descriptor.
        slider->finishBinding (*processor.parameterTree.getParameter (spec.id), &processor.undoManager);
        sliders.push_back (std::move (slider));
        // A pointer to the tree's atomic value, kept so that plainValues can read it on each tick
        // without looking up the id.
        parameterValues.push_back (processor.parameterTree.getRawParameterValue (spec.id));

        auto label = std::make_unique<juce::Label> (juce::String(), spec.name);
        label->setEditable (false);
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (13.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, textColour);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
        labels.push_back (std::move (label));
    }

    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (defaultButton);
    saveButton.onClick = [this] { dialog (savePresetDialog); };
    loadButton.onClick = [this] { dialog (loadPresetDialog); };
    defaultButton.onClick = [this] { resetToDefaults(); };
    addAndMakeVisible (presetSelector);
    presetSelector.onWrongPreset = [this] { showWarning ("Wrong preset", "Choose a preset for this Vesk product."); };
    presetSelector.onPresetChanged = [this] { invalidateStaticPanel(); };
    saveButton.setTooltip ("Save the settings as a preset file (in your preset folder, which the preset menu lists)");
    loadButton.setTooltip ("Load a preset file (bypass stays as it is)");
    defaultButton.setTooltip ("Every control back to its default; Ctrl+Z undoes it");

    addAndMakeVisible (bypassButton);
    bypassButton.setColour (juce::ToggleButton::textColourId, textColour);
    bypassButton.setTooltip ("Bypass: the dry signal, latency kept, with a short crossfade; meters show no reduction");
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
        const bool drumKit = productId == drumKitProduct;
        keyboard = std::make_unique<PanelKeyboard> (processor.keyboardState, drumKit);
        // The kit sounds only on its drums' notes: its keyboard shows those, wide
        // enough to carry their names.
        keyboard->setAvailableRange (drumKit ? lowestDrumNote : 24, drumKit ? highestDrumNote : 96);
        keyboard->setLowestVisibleKey (drumKit ? lowestDrumNote : 36);
        addAndMakeVisible (*keyboard);
        if (drumKit)
        {
            // The pads and the keyboard are given the same state, so a note played on one also
            // shows on the other.
            drumPads = std::make_unique<DrumPadPanel> (processor.keyboardState);
            addAndMakeVisible (*drumPads);
        }
    }

    // Remembered now so that the first tick compares against the name already in the tooltip, and
    // does not take it for a new one and render the panel again.
    shownCabinetName = processor.getCabinetName();
    loadIrButton.setTooltip (loadIrTooltip (shownCabinetName));
    // The labels were made with the plain parameter names; this puts in the captions that depend
    // on values before the window first shows.
    refreshCaptions();
    setWantsKeyboardFocus (true);

    // A panel 1000 high may shrink to 0.76 of its size, which is 760. One 800 high would reach 760
    // at 0.95, so the usual 0.9 holds. The two limits meet at a height of about 844.
    const double minimumScale = juce::jmin (0.9, (double) tallestMinimumHeight / (double) designHeight);
    setResizable (true, true);
    setResizeLimits ((int) (minimumScale * designWidth), (int) (minimumScale * designHeight), 1650, (int) (1.5 * designHeight));
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    // This calls resized at once, which walks the sliders, labels and optional views, so they all
    // have to exist by now.
    setSize (designWidth, designHeight);

    clock = std::make_unique<FrameClock> (*this, meterRateHz, [this] { timerCallback(); });
}

Editor::~Editor()
{
    // Stopped first, so that no tick reaches an editor whose members are already being destroyed.
    clock.reset();
    // JUCE needs a component to let go of its look before the look is destroyed, and this one
    // belongs to the editor.
    setLookAndFeel (nullptr);
}

// Each axis has its own factor, and fractions are cut off, not rounded. At one and a half times
// the design size, { 770, 35, 75, 28 } becomes { 1155, 52, 112, 42 }. Callers that repaint an area
// widen the result by 2 pixels, which covers what the cut loses.
juce::Rectangle<int> Editor::toWindow (juce::Rectangle<int> design) const
{
    const float sx = (float) getWidth() / (float) designWidth;
    const float sy = (float) getHeight() / (float) designHeight;
    return { (int) ((float) design.getX() * sx), (int) ((float) design.getY() * sy),
             (int) ((float) design.getWidth() * sx), (int) ((float) design.getHeight() * sy) };
}

void Editor::resized()
{
    const float scale = getScale();
    saveButton.setBounds (toWindow ({ 770, 35, 75, 28 }));
    loadButton.setBounds (toWindow ({ 855, 35, 75, 28 }));
    defaultButton.setBounds (toWindow ({ 940, 35, 95, 28 }));
    bypassButton.setBounds (toWindow ({ 905, 79, 130, 28 }));
    loadIrButton.setBounds (toWindow ({ 740, 79, 145, 28 }));
    presetSelector.setBounds (toWindow (processor.productId == 53 ? cabinetPresetSelectorArea : juce::Rectangle<int> (430, 79, 300, 28)));

    const auto layout = computePanelLayout (processor.productId, parameterCountOf (processor.descriptor));
    for (size_t n = 0; n < sliders.size(); ++n)
    {
        // The layout has room for maxControls places only. A control past them gets empty bounds
        // and so stays out of sight, where reading its place would run off the array.
        const bool placed = n < (size_t) PanelLayout::maxControls;
        sliders[n]->setScale (scale);
        sliders[n]->setBounds (placed ? toWindow (layout.controls[n]) : juce::Rectangle<int>());
        labels[n]->setFont (juce::Font (13.0f * scale, juce::Font::bold));
        labels[n]->setBounds (placed ? toWindow (layout.captions[n]) : juce::Rectangle<int>());
    }

    if (spectrumView != nullptr)
        spectrumView->setBounds (toWindow (spectrumViewArea));
    if (drumPads != nullptr)
    {
        drumPads->getProperties().set ("veskScale", (double) scale);
        drumPads->setBounds (toWindow (drumPadArea));
    }
    if (keyboard != nullptr)
    {
        keyboard->setBounds (toWindow ({ 50, designHeight - 105, 1000, 75 }));
        // The keys share the strip's whole width, so it never ends in a blank area
        // and the keyboard scales with the window like every other control.
        int whiteKeys = 0;
        // Both ends of the range count. The drum kit's notes 35 to 59 hold 15 white keys, so a
        // keyboard 1000 wide gets keys of about 66.7; the range 24 to 96 holds 43, at about 23.3
        // each.
        for (int note = keyboard->getRangeStart(); note <= keyboard->getRangeEnd(); ++note)
            whiteKeys += juce::MidiMessage::isMidiNoteBlack (note) ? 0 : 1;
        keyboard->setKeyWidth ((float) keyboard->getWidth() / (float) juce::jmax (1, whiteKeys));
    }

    invalidateStaticPanel();
}

void Editor::invalidateStaticPanel()
{
    // An empty image is the sign for paint to render the panel again. The work waits until the
    // next paint, so several calls before it cost one render.
    staticPanel = {};
    repaint();
}

void Editor::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The spectrum view paints all of its face but the corners itself.
    if (spectrumView != nullptr && spectrumView->isVisible())
    {
        // The view gives these areas in its own coordinates, so they are moved by its position.
        // When nothing else needs painting, the panel is not even looked up in the cache.
        for (auto area : spectrumView->opaqueArea())
            g.excludeClipRegion (area + spectrumView->getPosition());
        if (g.isClipEmpty())
            return;
    }

    // The cache holds the window's real pixels, so it stays sharp on dense screens.
    const float pixels = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // With a scale factor of 1.5, a window 1000 wide gets a cache 1500 wide, which is drawn below
    // at 1 / 1.5, so one cached pixel lands on one screen pixel. Moving to a screen with another
    // factor changes the size and so forces a new render.
    const int cacheWidth = juce::roundToInt ((float) getWidth() * pixels);
    const int cacheHeight = juce::roundToInt ((float) getHeight() * pixels);
    if (! staticPanel.isValid() || staticPanel.getWidth() != cacheWidth || staticPanel.getHeight() != cacheHeight)
    {
        staticPanel = juce::Image (juce::Image::RGB, cacheWidth, cacheHeight, true);
        juce::Graphics cache (staticPanel);
        cache.addTransform (juce::AffineTransform::scale ((float) cacheWidth / (float) designWidth,
                                                          (float) cacheHeight / (float) designHeight));
        paintStaticPanel (cache);
        ++staticPanelRenders;
    }
    g.drawImageTransformed (staticPanel, juce::AffineTransform::scale (1.0f / pixels));

    // A control that moved repaints only its own patch of the panel.
    const auto areas = meterAreas (processor.productId);
    bool metersHit = false;
    // The areas are widened by the same 2 pixels as in refreshReadings, so a repaint asked for
    // there is sure to reach the meters here. Products without one of the areas leave it empty.
    for (const auto& area : { areas.levels, areas.middle, areas.history })
        metersHit = metersHit || (! area.isEmpty() && g.clipRegionIntersects (toWindow (area).expanded (2)));
    if (! metersHit)
        return;

    std::array<float, waveformPoints> samples {};
    processor.readWaveform (samples.data());
    std::array<float, reductionHistoryLength> history {};
    // The history is a ring, and historyWrite is the next slot to overwrite, so it holds the
    // oldest entry. Starting there gives the readings from oldest to newest: with historyWrite at
    // 3 the order is 3, 4 and on to the end, then 0, 1, 2.
    for (int i = 0; i < reductionHistoryLength; ++i)
        history[(size_t) i] = reductionHistory[(size_t) ((historyWrite + i) % reductionHistoryLength)];
    const auto values = plainValues();
    juce::Graphics::ScopedSaveState saved (g);
    // From here on the meters draw in design units, the same ones that meterAreas and the panel
    // layout use. The saved state takes the transform off again at the end.
    g.addTransform (juce::AffineTransform::scale (getScale(), (float) getHeight() / (float) designHeight));
    paintPanelMeters (g, processor.productId, processor.descriptor, designHeight,
                      { inputMeter, outputMeter, shownReduction, history.data(), shownBands.data(), samples.data(),
                        values.data() });
}

void Editor::timerCallback()
{
    // This comes before the test for a hidden window, so the spectrum view gets its tick even when
    // the rest of the editor skips one.
    if (spectrumView != nullptr)
        spectrumView->timerCallback();
    // A window that is hidden or minimised costs next to nothing: no readings, no
    // repaints.
    if (! showing (*this))
    {
        lastMeterRepaint = {};
        return;
    }
    refreshReadings();
}

std::array<float, vesksuite::maxParameters> Editor::plainValues() const
{
    // Slots past the last parameter stay 0, so two results can be compared as whole arrays.
    std::array<float, vesksuite::maxParameters> values {};
    for (size_t n = 0; n < parameterValues.size(); ++n)
        values[n] = parameterValues[n]->load();
    return values;
}

void Editor::refreshCaptions()
{
    const auto values = plainValues();
    // Comparing all values keeps the labels untouched on ticks where nothing moved. The flag is
    // needed for the first call, when values that are all 0 would equal the empty captionValues.
    if (captionsShown && values == captionValues)
        return;
    captionValues = values;
    captionsShown = true;
    for (size_t n = 0; n < labels.size(); ++n)
        labels[n]->setText (captionFor (processor.productId, processor.descriptor, (int) n, values.data()),
                            juce::dontSendNotification);
}

void Editor::refreshReadings()
{
    refreshCaptions();
    presetSelector.refresh();

    // The processor reads no reduction while bypassed; the meters fall with it.
    shownReduction = shownReduction + (processor.gainReduction.load() - shownReduction) * 0.2f;
    for (size_t band = 0; band < shownBands.size(); ++band)
    {
        // The three-band compressor publishes each band's gain: its reduction with a minus sign.
        const float value = processor.bandValues[band].load() * (processor.productId == 10 ? -1.0f : 1.0f);
        // Each tick covers a fifth of the distance left: from 0 towards a steady 10 the reading
        // goes 2, 3.6, 4.88. A band value that is not finite counts as 0, because once added it
        // would stay in the running value for good.
        shownBands[band] += ((std::isfinite (value) ? value : 0.0f) - shownBands[band]) * 0.2f;
    }
    // The stored trace holds only finite values from 0 up, so the search for a visible reduction
    // below can compare them directly.
    reductionHistory[(size_t) historyWrite] = std::isfinite (shownReduction) ? juce::jmax (0.0f, shownReduction) : 0.0f;
    historyWrite = (historyWrite + 1) % reductionHistoryLength;
    inputMeter.update (processor.inputChannelPeaks[0].load(), processor.inputChannelPeaks[1].load(), tickSeconds);
    outputMeter.update (processor.outputChannelPeaks[0].load(), processor.outputChannelPeaks[1].load(), tickSeconds);

    if (processor.productId == 53)
    {
        const auto name = processor.getCabinetName();
        // Only a new name costs a render of the whole panel; the tick otherwise just compares.
        if (name != shownCabinetName)
        {
            shownCabinetName = name;
            loadIrButton.setTooltip (loadIrTooltip (name));
            invalidateStaticPanel();
        }
    }

    // Each part of the display repaints only when what it shows moved.
    lastMeterRepaint.clear();
    const auto areas = meterAreas (processor.productId);
    const auto repaintArea = [this] (juce::Rectangle<int> design)
    {
        const auto area = toWindow (design).expanded (2);
        lastMeterRepaint.add (area);
        repaint (area);
    };

    // The transfer curve moves with its settings, its point with the input level.
    bool curveMoved = false;
    if (hasTransferCurve (processor.productId))
    {
        const auto values = plainValues();
        // This has to run before the loop over the level meters. That loop copies the current
        // meter into paintedInput, after which the input would no longer seem to have moved and
        // the curve's point would stand still.
        curveMoved = values != paintedValues || inputMeter.differsFrom (paintedInput);
        paintedValues = values;
    }

    // A level meter that moved repaints its readings; its face stays as it is.
    for (const auto& slot : levelMeterSlots (processor.productId))
    {
        const auto& meter = slot.output ? outputMeter : inputMeter;
        auto& painted = slot.output ? paintedOutput : paintedInput;
        if (! meter.differsFrom (painted))
            continue;
        // `painted` is a reference, so this updates paintedOutput or paintedInput itself for the
        // comparison on the next tick.
        painted = meter;
        for (const auto& area : stereoMeterReadingAreas (slot.area))
            repaintArea (area.getSmallestIntegerContainer());
    }

    const bool dynamics = ! areas.history.isEmpty();
    if (dynamics)
    {
        // The trace scrolls while any of it shows a reduction.
        const bool shows = std::any_of (reductionHistory.begin(), reductionHistory.end(), [] (float r) { return r > 0.005f; });
        // The second condition gives one more repaint after the last visible reduction has
        // scrolled out, which wipes it from the display. After that a flat trace costs nothing.
        if (shows || historyShowsReduction)
            repaintArea (reductionHistoryPlot (areas.history.toFloat()).expanded (1.0f).getSmallestIntegerContainer());
        historyShowsReduction = shows;
    }

    if (! areas.middle.isEmpty())
    {
        bool moved = false;
        // Product 17 is named on its own so that its middle area follows the reduction and the
        // bands whether or not it has a history area. Other products without one show the waveform
        // there.
        if (dynamics || processor.productId == 17)
        {
            moved = curveMoved || std::abs (shownReduction - paintedReduction) > 0.005f;
            for (size_t band = 0; band < shownBands.size(); ++band)
                moved = moved || std::abs (shownBands[band] - paintedBands[band]) > 0.005f;
            paintedReduction = shownReduction;
            paintedBands = shownBands;
        }
        else
        {
            // The waveform moves only when its samples do, not when silence is written.
            std::array<float, waveformPoints> samples {};
            processor.readWaveform (samples.data());
            moved = std::memcmp (samples.data(), paintedWaveform.data(), sizeof (samples)) != 0;
            paintedWaveform = samples;
        }
        if (moved)
            repaintArea (areas.middle);
    }
}

void Editor::mouseDown (const juce::MouseEvent& event)
{
    const auto levels = toWindow (meterAreas (processor.productId).levels);
    // A click anywhere on the level meters clears both clip marks together. Without a mark there
    // is nothing to repaint, and a product with no level area has an empty rectangle, which
    // contains no point.
    if (levels.contains (event.getPosition()) && (inputMeter.clipped || outputMeter.clipped))
    {
        inputMeter.clipped = outputMeter.clipped = false;
        repaint (levels.expanded (2));
    }
}

bool Editor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // JUCE's command key is Ctrl on Windows and Linux and Cmd on a Mac. Returning false for other
    // keys lets them travel on to whoever else wants them.
    if (! mods.isCommandDown())
        return false;

    // Letters can arrive as capitals in a key code, so the code is lowered before the tests. Shift
    // is read from the modifiers instead: with it Z means redo, while Y means redo either way.
    const int code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    const bool undo = code == 'z' && ! mods.isShiftDown();
    const bool redo = (code == 'z' && mods.isShiftDown()) || code == 'y';
    if (! undo && ! redo)
        return false;

    // Changes still on their way into the tree join the history first.
    processor.parameterTree.copyState();
    if (undo)
        processor.undoManager.undo();
    else
        processor.undoManager.redo();
    // The key counts as used even when the history had nothing to undo or redo, so it goes no
    // further.
    return true;
}

void Editor::resetToDefaults()
{
    // One step in the undo history.
    processor.undoManager.beginNewTransaction ("Default");
    for (int n = 0; n < parameterCountOf (processor.descriptor); ++n)
    {
        // An id that the tree does not know is passed over.
        if (auto* parameter = processor.parameterTree.getParameter (processor.descriptor.parameters[n].id))
        {
            // The gesture brackets let a host record each reset as a finished move of that
            // control. The default is already in the 0 to 1 form that setValueNotifyingHost
            // expects, so the plain defaultValue of the descriptor would be wrong here.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }
}

} // namespace veskplugin
