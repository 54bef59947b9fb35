#pragma once

#include "catalog/product_descriptor.h"

#include <juce_graphics/juce_graphics.h>

namespace veskplugin
{

constexpr int waveformPoints = 256;

// What the meters show: levels and held peaks in dBFS, the reduction in dB, the
// waveform oldest sample first.
struct MeterReadings
{
    float inputDb, outputDb, inputHeldDb, outputHeldDb, reductionDb;
    const float* waveform;
};

// The parts of the panel that do not move: section frames, the display window with
// its illustration. In design units.
void paintPanelBackground (juce::Graphics&, int productId, const vesksuite::ProductDescriptor&, int designHeight);

// The parts that move: meters, the waveform and the reduction display.
void paintPanelMeters (juce::Graphics&, int productId, const vesksuite::ProductDescriptor&, int designHeight,
                       const MeterReadings&);

// Where paintPanelMeters draws, in design units: all a meter update repaints.
juce::Rectangle<int> meterArea (int productId);

// Both of the above, the meters without held peaks.
void paintPanel (juce::Graphics&, int productId, const vesksuite::ProductDescriptor&, int designHeight,
                 float inputDb, float outputDb, float reductionDb, const float* waveform);

// The product's line drawing in the left part of the display window, with its caption.
void paintIllustration (juce::Graphics&, int productId);

} // namespace veskplugin
