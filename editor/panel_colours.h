#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veskplugin
{

// Text on the panel must read on the product's accent: dark on bright accents,
// ivory on dark ones. Captions, the BYPASS caption and the painted texts share it.
inline bool isBrightAccent (juce::Colour accent)
{
    return accent.getPerceivedBrightness() > 0.6f;
}

inline juce::Colour panelTextColour (juce::Colour accent)
{
    return isBrightAccent (accent) ? juce::Colour (0xff1c2524) : juce::Colour (0xfffffff0);
}

inline juce::Colour sectionFillColour (juce::Colour accent)
{
    return isBrightAccent (accent) ? accent.interpolatedWith (juce::Colours::white, 0.22f)
                                   : accent.interpolatedWith (juce::Colour (0xff111c20), 0.35f);
}

} // namespace veskplugin
