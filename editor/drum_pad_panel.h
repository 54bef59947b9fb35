#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace veskplugin
{

// The drum kit's pads: pressing one plays its drum through the on-screen keyboard's
// state (and so through the same lock-free queue to the audio thread), releasing
// it ends the note. The velocity follows where the pad is struck: harder towards
// its top edge. A pad lights while its note is held, from the pad or the keys.
class DrumPadPanel final : public juce::Component,
                           public juce::SettableTooltipClient,
                           private juce::MidiKeyboardState::Listener
{
public:
    explicit DrumPadPanel (juce::MidiKeyboardState&);
    ~DrumPadPanel() override;

    // The pad's area in the panel's own coordinates.
    juce::Rectangle<float> padBounds (int index) const;
    int padAt (juce::Point<float>) const;
    static int padCount() noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr int midiChannel = 1;

    // True while the pad shows lit.
    bool isLit (int index) const;

private:
    void release();
    // The keyboard state calls these on the thread that plays the note: the message
    // thread, for the keys and pads of the editor.
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { noteMoved (note); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { noteMoved (note); }
    void noteMoved (int note);

    juce::MidiKeyboardState& state;
    int pressed = -1; // the pad held down, -1 for none
};

} // namespace veskplugin
