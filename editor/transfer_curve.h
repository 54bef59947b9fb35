#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veskplugin
{

// The static curve of a compressor, expander or limiter: the output level its wet
// path settles at for a steady input level, both in dBFS, from the plain parameter
// values in descriptor order. The live operating point puts the reduction the
// engine reports on the same axes, so it sits on the curve once the detector has
// settled and below or above it while it moves.
bool hasTransferCurve (int productId) noexcept;
float transferOutputDb (int productId, const float* values, float inputDb) noexcept;
float operatingOutputDb (int productId, const float* values, float inputDb, float reductionDb) noexcept;

// The curve on -60 to +6 dBFS both ways, with the unity line, the threshold's
// mark and the operating point at the given input level (none below the floor).
void paintTransferCurve (juce::Graphics&, juce::Rectangle<float> area, int productId, const float* values,
                         float inputDb, float reductionDb);

} // namespace veskplugin
