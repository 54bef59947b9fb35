/*
 * Draws the keys in place of JUCE's own look, while the base class keeps the note state, the
 * geometry and the mouse handling. The base calls the two draw methods with a key's area and
 * state; both take their label from keyText and put it on through drawKeyText, last, so that no
 * shade or highlight covers it.
 */
#include "editor/panel_keyboard.h"

#include "editor/drum_map.h"

namespace veskplugin
{

namespace
{
const juce::Colour ivoryTop (0xfff4efe0), ivoryBottom (0xffd9d2bd), ivoryDown (0xffc4bca6);
const juce::Colour ebonyTop (0xff3c403b), ebonyBottom (0xff101311), ebonyDown (0xff1c201c);
const juce::Colour keyGap (0xff1a1f1d), whiteKeyText (0xff3a3f3a), blackKeyText (0xffd8d2c0);
// The alpha 0x33 is a fifth, so the ivory gradient still shows through the shade.
const juce::Colour pressedShade (0x33835335);

void drawKeyText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                  float height)
{
    if (text.isEmpty() || area.getWidth() < 4.0f)
        return;
    g.setColour (colour);
    g.setFont (juce::Font (height, juce::Font::bold));
    // A name too wide for its key breaks onto two lines ("OPEN" over "HAT").
    g.drawFittedText (text, area.toNearestInt(), juce::Justification::centredBottom, 2, 0.8f);
}
} // namespace

PanelKeyboard::PanelKeyboard (juce::MidiKeyboardState& keyboardState, bool drumNames)
    : juce::MidiKeyboardComponent (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      drums (drumNames)
{
    setScrollButtonsVisible (false);
    // The background behind the keys shows only in the gaps between them.
    setColour (whiteNoteColourId, keyGap);
    setColour (shadowColourId, juce::Colours::transparentBlack);
}

juce::String PanelKeyboard::keyText (int note) const
{
    if (drums)
        return juce::String (drumNameOf (note));
    // Only the Cs are labelled, with the octave number the component is set to: if middle C is
    // octave 3, note 60 reads "C3" and note 61 nothing.
    if (note % 12 == 0)
        return juce::MidiMessage::getMidiNoteName (note, true, true, getOctaveForMiddleC());
    return {};
}

void PanelKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                   juce::Colour, juce::Colour)
{
    // A key sinks when pressed: its top edge drops and its face darkens.
    const float gap = juce::jmax (1.0f, area.getWidth() * 0.04f);
    // Top and bottom trims add up to 3 in both states, so the face keeps its height and only
    // moves: in an area 100 high it spans 0 to 97 when up and 2 to 99 when down.
    auto key = area.withTrimmedRight (gap).withTrimmedBottom (isDown ? 1.0f : 3.0f).withTrimmedTop (isDown ? 2.0f : 0.0f);
    juce::ColourGradient face (isDown ? ivoryDown : ivoryTop, key.getX(), key.getY(), ivoryBottom, key.getX(),
                               key.getBottom(), false);
    g.setGradientFill (face);
    g.fillRoundedRectangle (key, 2.0f);
    if (isDown)
    {
        g.setColour (pressedShade);
        g.fillRoundedRectangle (key, 2.0f);
    }
    else
    {
        // The front lip of an unpressed key.
        g.setColour (juce::Colour (0xffb8b09a));
        g.fillRect (key.getX(), key.getBottom() - 4.0f, key.getWidth(), 4.0f);
    }
    if (isOver)
    {
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillRoundedRectangle (key, 2.0f);
    }
    const float height = juce::jlimit (7.0f, 11.0f, area.getWidth() * 0.22f);
    // The 6 units taken off the bottom keep the text clear of the 4-unit lip.
    drawKeyText (g, keyText (note), key.withTrimmedBottom (6.0f).withTrimmedTop (key.getHeight() * 0.55f),
                 whiteKeyText, height);
}

// The fill colour passed in is ignored. Unlike a white key, this one keeps its top edge when
// pressed and grows 2 units at the bottom, covering more of the shadow painted first.
void PanelKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                   juce::Colour)
{
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (area.translated (1.0f, 1.5f), 2.0f);
    auto key = area.withTrimmedBottom (isDown ? 0.0f : 2.0f);
    juce::ColourGradient face (isDown ? ebonyDown : ebonyTop, key.getX(), key.getY(), ebonyBottom, key.getX(),
                               key.getBottom(), false);
    g.setGradientFill (face);
    g.fillRoundedRectangle (key, 2.0f);
    if (! isDown)
    {
        // The lit bevel on the far edge of the key.
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        // The bevel covers the upper 82 % of the key and the lip below it the other 18 %, both
        // inset by 16 % a side. On a key 20 wide and 50 high that is 13.6 wide, 41 and 9 high.
        g.fillRoundedRectangle (key.reduced (key.getWidth() * 0.16f, 0.0f).withTrimmedBottom (key.getHeight() * 0.18f), 1.5f);
        g.setColour (ebonyTop);
        g.fillRect (key.reduced (key.getWidth() * 0.16f, 0.0f).withTop (key.getBottom() - key.getHeight() * 0.18f));
    }
    if (isOver)
    {
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRoundedRectangle (key, 2.0f);
    }
    // Off the kit a black key has no text, since keyText names only Cs there.
    if (drums)
        drawKeyText (g, keyText (note), key.reduced (1.0f, 3.0f).withTrimmedTop (key.getHeight() * 0.2f), blackKeyText,
                     juce::jlimit (6.5f, 9.5f, area.getWidth() * 0.26f));
}

} // namespace veskplugin
