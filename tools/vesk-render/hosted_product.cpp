#include "vesk-render/hosted_product.h"

namespace veskhost
{

namespace
{
// The VST3 client numbers a parameter by the hash of its string id, with the top
// bit cleared so that every host sees a positive number.
juce::String vst3NumberFor (const char* id)
{
    // A hash of -1, for example, is 0xffffffff unsigned and becomes 2147483647.
    const auto hash = (juce::uint32) juce::String (id).hashCode() & 0x7fffffffu;
    return juce::String (hash);
}

juce::String numericIdOf (juce::AudioProcessorParameter* p)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
        return hosted->getParameterID();
    return juce::String (p->getParameterIndex());
}
} // namespace

const HostedParameter* HostedProduct::find (const juce::String& id) const
{
    // The result points into the vector, so it holds only while the product lives and its list is
    // unchanged.
    for (const auto& p : parameters)
        if (p.id == id)
            return &p;
    return nullptr;
}

HostedProduct identifyProduct (juce::AudioPluginInstance& instance)
{
    HostedProduct product;
    const auto name = instance.getName();
    for (int id = 0; id <= 62; ++id)
    {
        const auto d = vesksuite::describeProduct (id);
        if (name == juce::String ("Vesk ") + d.name)
        {
            product.productId = id;
            product.descriptor = d;
            break;
        }
    }

    for (auto* p : instance.getParameters())
    {
        HostedParameter hp;
        hp.parameter = p;
        const auto number = numericIdOf (p);
        hp.id = number;
        if (product.productId >= 0)
        {
            for (int n = 0; n < product.descriptor.parameterCount; ++n)
            {
                if (vst3NumberFor (product.descriptor.parameters[n].id) == number)
                {
                    hp.id = product.descriptor.parameters[n].id;
                    hp.spec = product.descriptor.parameters[n];
                    hp.inCatalogue = true;
                }
            }
            if (vst3NumberFor ("bypass") == number)
                hp.id = "bypass";
            // The VST3 client gives the program list's parameter the fixed number 'prst'.
            hp.isProgramChange = number == juce::String (0x70727374);
        }
        product.parameters.push_back (hp);
    }
    return product;
}

} // namespace veskhost
