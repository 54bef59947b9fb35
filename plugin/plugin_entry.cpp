#include "plugin/host_entry.h"

#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_core/system/juce_PlatformDefs.h>

// The JUCE plug-in client asks for the processor of the module's product.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return veskplugin::newProcessorForHost (VESK_PRODUCT_ID);
}
