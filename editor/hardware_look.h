#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veskhardware
{

// The suite's studio-hardware appearance: machined knobs, metal-capped faders,
// rubber-topped push buttons and a bat-lever toggle. Colours are fixed; only the
// panel texture takes the product's accent. Everything else is LookAndFeel_V4's.
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool drawnAsHighlighted, bool drawnAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool drawnAsHighlighted, bool drawnAsDown) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // The value box's text grows with the box, which grows with the window.
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    static void paintFaderScale (juce::Graphics&, juce::Slider&, float centreX, float scale);

    // The colour of the ring around the control that the keyboard moves.
    static constexpr juce::uint32 focusRingColour = 0xffe9b35a;
};

// The window's scale (1 at the design size) that the editor leaves on a control.
float scaleOf (const juce::Component&);

} // namespace veskhardware
