#pragma once

#include "editor/drum_pad_panel.h"
#include "editor/frame_clock.h"
#include "editor/hardware_look.h"
#include "editor/hover_tooltips.h"
#include "editor/panel_renderer.h"
#include "editor/peak_meter.h"
#include "editor/preset_selector.h"
#include "editor/showing_check.h"
#include "editor/spectrum_view.h"
#include "editor/value_control.h"
#include "plugin/processor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>
#include <vector>

namespace veskplugin
{

// The plug-in window of every product: one control and caption per parameter on a
// hardware panel, the header buttons, the keyboard of the instruments, the preset
// and impulse-response dialogs. Lives on the message thread; reads the values the
// processor publishes without locks and writes parameters only through the tree.
// Its display ticks at 30 Hz on the window's frame clock (no timer of its own):
// each tick reads the published values and repaints only what moved, and while
// the window is hidden or minimised it reads and paints nothing.
class Editor final : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 1100;

    enum DialogMode
    {
        loadPresetDialog = 0,
        savePresetDialog = 1,
        loadImpulseResponseDialog = 2
    };

    explicit Editor (Processor&);
    ~Editor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // One tick of the display. While the window shows: the meters' readings and
    // the captions that follow values, and a repaint of what moved; the spectrum
    // view's tick, which looks after itself while hidden.
    void timerCallback();
    void refreshReadings();
    // Ctrl+Z undoes the last parameter change made in the editor, Ctrl+Shift+Z
    // (or Ctrl+Y) redoes it.
    bool keyPressed (const juce::KeyPress&) override;

    // Opens the file dialog of a mode; a dialog still open is dropped first.
    void dialog (int mode);

    // Completion of a file dialog: hands the chosen file to the processor and shows
    // what went wrong. Does nothing when the editor is gone or the dialog was cancelled.
    static void dialogFinished (juce::Component::SafePointer<Editor> editor, int mode, const juce::File& result);

    // Every product parameter back to its default, each as one host gesture; bypass stays.
    void resetToDefaults();

    int getDesignHeight() const noexcept { return designHeight; }
    float getShownReduction() const noexcept { return shownReduction; }
    PresetSelector& getPresetSelector() noexcept { return presetSelector; }
    const StereoMeter& getInputMeter() const noexcept { return inputMeter; }
    const StereoMeter& getOutputMeter() const noexcept { return outputMeter; }
    // The bands' reductions (10) or the bells' gains (17) as shown, smoothed like
    // the reduction.
    const std::array<float, 4>& getShownBands() const noexcept { return shownBands; }
    // The window's size over the design size: every drawn size follows it.
    float getScale() const noexcept { return (float) getWidth() / (float) designWidth; }
    // How often the still parts of the panel were drawn into their cached picture.
    int getStaticPanelRenders() const noexcept { return staticPanelRenders; }
    // The window areas that the last timer tick asked to repaint (empty for none).
    const juce::RectangleList<int>& getLastMeterRepaint() const noexcept { return lastMeterRepaint; }
    // Whether a tooltip window exists now (only while the pointer is over the editor).
    bool hasTooltipWindow() const noexcept { return tooltips.isActive(); }

    // A click on a level meter clears its clip mark.
    void mouseDown (const juce::MouseEvent&) override;

    // Shows a message box asynchronously; the callback gets the index of the button
    // (1 for the first of two, 0 for the second). Tests put a recorder here.
    using MessageBoxLauncher = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;
    MessageBoxLauncher showMessageBox;

private:
    void fileChosen (int mode, const juce::File& file);
    void savePreset (const juce::File& chosen);
    void writePreset (const juce::File& chosen);
    void showWarning (const juce::String& title, const juce::String& message);
    juce::Rectangle<int> toWindow (juce::Rectangle<int> design) const;
    void paintStaticPanel (juce::Graphics&);
    void invalidateStaticPanel();
    void presetChanged (const juce::File& file);
    void refreshCaptions();
    std::array<float, vesksuite::maxParameters> plainValues() const;

    // Members are built in this order and destroyed in reverse: attachments before
    // their controls, the look after every control that draws with it.
    Processor& processor;
    veskhardware::Look look;
    std::vector<std::unique_ptr<ValueControl>> sliders;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    juce::ToggleButton bypassButton { "BYPASS" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    juce::TextButton defaultButton { "DEFAULT" };
    juce::TextButton loadIrButton { "LOAD IR" };
    PresetSelector presetSelector { processor };
    std::unique_ptr<juce::FileChooser> chooser;
    HoverTooltips tooltips { *this, 600 };
    std::unique_ptr<juce::MidiKeyboardComponent> keyboard;
    std::unique_ptr<DrumPadPanel> drumPads; // the drum kit's pads (id 61)
    std::unique_ptr<veskspectrum::View> spectrumView; // the equalisers' spectrum view (ids 11 to 18)
    juce::Image background;
    float shownReduction = 0.0f;
    int designHeight = 0;
    // The still parts of the panel at the window's pixel size, drawn once per size.
    juce::Image staticPanel;
    int staticPanelRenders = 0;
    juce::String shownCabinetName;
    // What the meters show; the state as last painted, so that a tick repaints
    // only what moved.
    StereoMeter inputMeter, outputMeter, paintedInput, paintedOutput;
    std::array<float, 4> shownBands {}, paintedBands {};
    std::array<float, reductionHistoryLength> reductionHistory {}; // a ring, oldest at historyWrite
    int historyWrite = 0;
    float paintedReduction = 0.0f;
    bool historyShowsReduction = false;
    std::array<float, waveformPoints> paintedWaveform {};
    std::array<float, vesksuite::maxParameters> paintedValues {};
    juce::RectangleList<int> lastMeterRepaint;
    ShowingCheck showing;
    // The parameters' plain values, and the captions' as last written, to skip
    // the work while no value moves.
    std::vector<const std::atomic<float>*> parameterValues;
    std::array<float, vesksuite::maxParameters> captionValues {};
    bool captionsShown = false;
    std::unique_ptr<FrameClock> clock; // made last, gone first: it ticks everything above

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace veskplugin
