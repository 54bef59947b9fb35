#pragma once

#include "catalog/product_descriptor.h"

#include <juce_core/juce_core.h>

namespace veskplugin
{

// The caption of a control whose name is a frequency that another parameter
// moves: the six bands of 15 are named by their centres, which its frequency
// scale multiplies, so the captions show the centres as they are now. Every
// other control keeps its name. `values` are the plain values in descriptor order.
juce::String captionFor (int productId, const vesksuite::ProductDescriptor&, int position, const float* values);

} // namespace veskplugin
