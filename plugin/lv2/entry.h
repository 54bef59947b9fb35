#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

// What each product's LV2 module compiles for itself: its two entry points hand
// over to these with the module's product id and URIs. Kept free of JUCE; the suite
// compiles the entry 61 times.
namespace vesklv2
{
const LV2_Descriptor* pluginDescriptor (int productId, const char* uri, uint32_t index);
const LV2UI_Descriptor* uiDescriptor (const char* uiUri, uint32_t index);
} // namespace vesklv2
