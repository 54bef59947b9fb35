#pragma once

#include "catalog/product_descriptor.h"

#include <juce_graphics/juce_graphics.h>

namespace veskplugin
{

constexpr int waveformPoints = 256;

// Section frames, the display window with its illustration and meters, in design
// units. Levels in dBFS, the reduction in dB, the waveform oldest sample first.
void paintPanel (juce::Graphics&, int productId, const vesksuite::ProductDescriptor&, int designHeight,
                 float inputDb, float outputDb, float reductionDb, const float* waveform);

// The product's line drawing in the left part of the display window, with its caption.
void paintIllustration (juce::Graphics&, int productId);

} // namespace veskplugin
