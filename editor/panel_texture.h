#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veskhardware
{

// The brushed, speckled and scratched panel behind every editor. The seed makes it
// repeatable: one product always gets the same texture, two products different ones.
juce::Image makePanelTexture (int width, int height, juce::Colour accent, juce::int64 seed);

} // namespace veskhardware
