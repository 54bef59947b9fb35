#include "plugin/lv2/entry.h"

// The LV2 module of one product: VESK_PRODUCT_ID, VESK_LV2_URI and VESK_LV2_UI_URI
// come from the build.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return vesklv2::pluginDescriptor (VESK_PRODUCT_ID, VESK_LV2_URI, index);
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return vesklv2::uiDescriptor (VESK_LV2_UI_URI, index);
}
