/*
 * Bridges LV2's C callbacks to PluginInstance: instantiate returns a new instance as the opaque
 * handle, the per-instance callbacks cast that handle back and forward to it, and cleanup deletes
 * it. pluginDescriptor has to run first, since it stores the product id that instantiate reads.
 * The host reaches save and restore separately, through extensionData.
 */
#include "plugin/lv2/entry.h"
#include "plugin/lv2/plugin_instance.h"

#include <lv2/state/state.h>

#include <cstring>

namespace vesklv2
{
namespace
{
// The module serves one product; the host asks for its descriptor before it
// instantiates anything.
int moduleProduct = 0;

PluginInstance* instanceOf (LV2_Handle handle) { return static_cast<PluginInstance*> (handle); }

LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char*, const LV2_Feature* const* features)
{
    // An instrument takes MIDI as URIDs: without the host's map it cannot run.
    if (vesksuite::isInstrumentProduct (moduleProduct))
    {
        bool hasMap = false;
        for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
            hasMap = hasMap || std::strcmp ((*f)->URI, LV2_URID__map) == 0;
        if (! hasMap)
            return nullptr;
    }
    // An exception must not escape through the C interface into the host, so a constructor that
    // throws becomes a null handle, which LV2 reads as a failed instantiation.
    try
    {
        return new PluginInstance (moduleProduct, descriptor->URI, rate, features);
    }
    catch (...)
    {
        return nullptr;
    }
}

void connectPort (LV2_Handle h, uint32_t port, void* data) { instanceOf (h)->connect (port, data); }
void activate (LV2_Handle h) { instanceOf (h)->activate(); }
void run (LV2_Handle h, uint32_t frames) { instanceOf (h)->run (frames); }
void deactivate (LV2_Handle h) { instanceOf (h)->deactivate(); }
void cleanup (LV2_Handle h) { delete instanceOf (h); }

LV2_State_Status save (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                       const LV2_Feature* const* features)
{
    return instanceOf (h)->save (store, handle, features);
}

LV2_State_Status restore (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                          const LV2_Feature* const* features)
{
    return instanceOf (h)->restore (retrieve, handle, features);
}

const LV2_State_Interface stateInterface { save, restore };

const void* extensionData (const char* uri)
{
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
}
} // namespace

const LV2_Descriptor* pluginDescriptor (int productId, const char* uri, uint32_t index)
{
    // Initialised on the first call only. It keeps that call's uri pointer rather than a copy, so
    // the string has to outlive the descriptor.
    static const LV2_Descriptor descriptor { uri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData };
    // Hosts count up from index 0 until they get null, so this ends the list after one plug-in.
    if (index != 0)
        return nullptr;
    moduleProduct = productId;
    return &descriptor;
}

} // namespace vesklv2
