/*
 * Numbers a product's ports in one pass, each index worked out from the ones before it.
 */
#include "plugin/lv2/port_layout.h"

#include "catalog/product_descriptor.h"

namespace vesklv2
{

PortLayout portLayoutOf (int productId)
{
    const bool instrument = vesksuite::isInstrumentProduct (productId);
    PortLayout layout;
    layout.audioInputs = instrument ? 0 : 2;
    layout.firstAudioOutput = layout.audioInputs;
    layout.firstParameter = layout.firstAudioOutput + 2;
    layout.parameterCount = vesksuite::describeProduct (productId).parameterCount;
    // An effect with 10 parameters has them at 4 to 13, so enable is 14, latency 15, freeWheeling
    // 16 and portCount 17.
    int next = layout.firstParameter + layout.parameterCount;
    layout.enable = next++;
    layout.latency = next++;
    if (instrument)
        layout.midiInput = next++;
    layout.freeWheeling = next++;
    layout.portCount = next;
    return layout;
}

} // namespace vesklv2
