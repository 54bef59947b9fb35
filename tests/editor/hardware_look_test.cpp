/*
 * Paints a knob, a fader, a text button and a toggle through the look at sizes from 0 to 120, then
 * reads back three of its colours. The painting test compares no pixels; it passes when no call
 * fails.
 */
#include "editor/hardware_look.h"

#include <gtest/gtest.h>

// Every control the look draws, at the sizes a tiny window can give it, draws
// without failing.
TEST (HardwareLook, DrawsEveryControlAtDegenerateSizes)
{
    veskhardware::Look look;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    juce::TextButton button ("SAVE");
    juce::ToggleButton toggle ("BYPASS");
    for (juce::Component* c : std::initializer_list<juce::Component*> { &knob, &fader, &button, &toggle })
        c->setLookAndFeel (&look);

    for (const int size : { 0, 1, 5, 10, 24, 120 })
    {
        SCOPED_TRACE (size);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &knob, &fader, &button, &toggle })
        {
            c->setSize (size, size);
            // The image stays at 130 by 130, larger than the biggest control at 120, so it remains
            // a valid target even when the control is 0 wide.
            juce::Image image (juce::Image::ARGB, 130, 130, true);
            juce::Graphics g (image);
            c->paintEntireComponent (g, false);
        }
    }
    toggle.setToggleState (true, juce::dontSendNotification);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &knob, &fader, &button, &toggle })
        c->setLookAndFeel (nullptr);
}

TEST (HardwareLook, SetsItsColourTable)
{
    veskhardware::Look look;
    EXPECT_EQ (look.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xffeee7d3));
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffeee7d3));
    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId), juce::Colour (0xff73736c));
}
