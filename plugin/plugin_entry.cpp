#include "plugin/processor.h"

// The JUCE plug-in client asks for the processor of the build's product.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return veskplugin::createProcessor (VESK_PRODUCT_ID).release();
}
