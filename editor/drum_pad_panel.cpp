/*
 * Draws the drum pads and plays them. A press finds the pad under the mouse, sends its note to the
 * shared keyboard state and remembers the pad; letting go ends the note of that remembered pad.
 * The state reports notes back to the panel as its listener, whether a pad or something else
 * played them, and a report on the message thread repaints the matching pad. Painting then asks
 * the same state which pads are lit.
 */
#include "editor/drum_pad_panel.h"

#include "editor/drum_map.h"
#include "editor/hardware_look.h"

#include <iterator>

namespace veskplugin
{

namespace
{
constexpr int columns = 4;
const juce::Colour padTop (0xff3f4f4b), padBottom (0xff26302e), padLit (0xffe9c77a), padLitBottom (0xffb08a3e);
const juce::Colour padText (0xffd3d6c5), padLitText (0xff1c2524);
} // namespace

DrumPadPanel::DrumPadPanel (juce::MidiKeyboardState& keyboardState) : state (keyboardState)
{
    setName ("Drum pads");
    setTooltip ("Drum pads: click one to play its drum, nearer its top edge for a harder hit.\n"
                "The keys below play every drum of the kit.");
    setRepaintsOnMouseActivity (true);
    state.addListener (this);
}

DrumPadPanel::~DrumPadPanel()
{
    // Ends the note of a pad still held, which would otherwise stay on in the state after the
    // panel is gone.
    release();
    state.removeListener (this);
}

bool DrumPadPanel::isLit (int index) const
{
    // The mask 0xffff covers all 16 MIDI channels, while the pads themselves play on one.
    return index >= 0 && index < padCount()
           && (index == pressed || state.isNoteOnForChannels (0xffff, drumPads[index].note));
}

void DrumPadPanel::noteMoved (int note)
{
    // Only the message thread may repaint; nothing else plays these notes.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    for (int k = 0; k < padCount(); ++k)
        if (drumPads[k].note == note)
            repaint (padBounds (k).expanded (3.0f).toNearestInt());
}

int DrumPadPanel::padCount() noexcept
{
    return (int) std::size (drumPads);
}

juce::Rectangle<float> DrumPadPanel::padBounds (int index) const
{
    if (index < 0 || index >= padCount())
        return {};
    // Rounded up so that a part-filled last row counts: 8 pads give (8 + 3) / 4 = 2 rows, 9 would
    // give 3.
    const int rows = (padCount() + columns - 1) / columns;
    const auto area = getLocalBounds().toFloat();
    const float width = area.getWidth() / (float) columns;
    const float height = area.getHeight() / (float) rows;
    const float gap = juce::jmin (width, height) * 0.08f;
    return juce::Rectangle<float> (area.getX() + width * (float) (index % columns),
                                   area.getY() + height * (float) (index / columns), width, height)
        .reduced (gap);
}

int DrumPadPanel::padAt (juce::Point<float> position) const
{
    // A point in the gap between pads hits none and gives -1, which mouseDown takes as nothing to
    // play.
    for (int k = 0; k < padCount(); ++k)
        if (padBounds (k).contains (position))
            return k;
    return -1;
}

void DrumPadPanel::paint (juce::Graphics& g)
{
    const float s = veskhardware::scaleOf (*this);
    for (int k = 0; k < padCount(); ++k)
    {
        const auto pad = padBounds (k);
        const bool lit = isLit (k);
        const bool over = ! lit && isMouseOver() && padAt (getMouseXYRelative().toFloat()) == k;
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (pad.translated (0.0f, 2.0f * s), 5.0f * s);
        // The shadow stays in place while a lit face drops towards it, so the pad looks pressed
        // in.
        const auto face = lit ? pad.translated (0.0f, 1.0f * s) : pad;
        juce::ColourGradient fill (lit ? padLit : over ? padTop.brighter (0.15f) : padTop, face.getX(), face.getY(),
                                   lit ? padLitBottom : padBottom, face.getX(), face.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (face, 5.0f * s);
        g.setColour (juce::Colours::white.withAlpha (lit ? 0.1f : 0.18f));
        g.drawRoundedRectangle (face.reduced (0.5f), 5.0f * s, 1.0f);
        g.setColour (lit ? padLitText : padText);
        g.setFont (juce::Font (11.0f * s, juce::Font::bold));
        g.drawFittedText (drumPads[k].name, face.toNearestInt(), juce::Justification::centred, 1);
    }
}

void DrumPadPanel::mouseDown (const juce::MouseEvent& e)
{
    // If a press arrives while a pad is still held, its note ends first, since `pressed` can
    // remember only one.
    release();
    const int k = padAt (e.position);
    if (k < 0)
        return;
    // Harder towards the top of the pad, never silent.
    const auto pad = padBounds (k);
    // The top edge gives 1, the middle 0.65 and the bottom 0.3.
    const float velocity = juce::jlimit (0.3f, 1.0f, 1.0f - 0.7f * (e.position.y - pad.getY()) / juce::jmax (1.0f, pad.getHeight()));
    pressed = k;
    state.noteOn (midiChannel, drumPads[k].note, velocity);
    repaint();
}

void DrumPadPanel::mouseUp (const juce::MouseEvent&)
{
    release();
}

void DrumPadPanel::release()
{
    if (pressed < 0)
        return;
    // Goes by the remembered pad, not the mouse position, so dragging off a pad before letting go
    // still ends the right note.
    state.noteOff (midiChannel, drumPads[pressed].note, 0.0f);
    pressed = -1;
    repaint();
}

} // namespace veskplugin
