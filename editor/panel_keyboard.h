#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace veskplugin
{

// The instruments' on-screen keyboard, drawn like the panel's hardware: ivory keys
// with a bevel, black keys with a lit edge, a pressed key sunk and shaded rather
// than coloured. On the drum kit each key carries the name of the drum it plays.
class PanelKeyboard final : public juce::MidiKeyboardComponent
{
public:
    PanelKeyboard (juce::MidiKeyboardState&, bool drumNames);

    // The text of a key: its drum on the kit, the octave's C elsewhere.
    juce::String keyText (int note) const;

    void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    juce::String getWhiteNoteText (int note) override { return keyText (note); }

private:
    const bool drums;
};

} // namespace veskplugin
