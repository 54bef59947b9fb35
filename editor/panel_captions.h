#pragma once

#include "catalog/product_descriptor.h"

#include <juce_core/juce_core.h>

namespace veskplugin
{

// The caption a control shows on the panel. The six bands of 15 are named by
// their centres, which its frequency scale multiplies, so their captions show the
// centres as they are now. A few names that list their choices for hosts
// ("Chromatic/Major/Minor") are shortened where the choices stand as segments
// under them. Every other control shows its name. `values` are the plain values
// in descriptor order.
juce::String captionFor (int productId, const vesksuite::ProductDescriptor&, int position, const float* values);

} // namespace veskplugin
