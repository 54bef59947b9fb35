/*
 * Puts an impulse response into a hosted cabinet by editing its saved state. The state is
 * unwrapped in layers, host XML, then encoded text, then the plug-in's own XML; the response is
 * written into the innermost layer and the layers are rebuilt in reverse. The instance is changed
 * only by the last call, so each failure leaves it as it was.
 */
#include "vesk-render/impulse_import.h"

#include "plugin/impulse_response.h"

namespace veskhost
{

namespace
{
constexpr int cabinetProduct = 53;

// The hosted module's state wraps the plug-in's own state in the component part
// of the VST3 host's state.
juce::XmlElement* componentPart (juce::XmlElement& hostState)
{
    // Null when the host state has no such child. The element belongs to hostState, which must
    // outlive the pointer.
    return hostState.getChildByName ("IComponent");
}
} // namespace

bool importImpulseResponse (juce::AudioPluginInstance& instance, const HostedProduct& product, const juce::File& file,
                            double sampleRate, juce::String& error)
{
    if (product.productId != cabinetProduct)
    {
        error = "--ir needs the cabinet product (53); " + instance.getName() + " takes no impulse response";
        return false;
    }
    if (! file.existsAsFile())
    {
        error = "impulse response " + file.getFullPathName() + " not found";
        return false;
    }
    auto response = veskplugin::readResponseFile (file, sampleRate);
    if (! response)
    {
        error = "cannot load impulse response " + file.getFullPathName()
                + ": Choose a valid WAV, AIFF or FLAC impulse response.";
        return false;
    }

    juce::MemoryBlock hostBytes;
    instance.getStateInformation (hostBytes);
    auto hostState = juce::AudioProcessor::getXmlFromBinary (hostBytes.getData(), (int) hostBytes.getSize());
    auto* component = hostState != nullptr ? componentPart (*hostState) : nullptr;
    // JUCE's base64 form is its own, with the size in front, so it has to be read and written by
    // MemoryBlock's matching pair of calls.
    juce::MemoryBlock pluginBytes;
    if (component == nullptr || ! pluginBytes.fromBase64Encoding (component->getAllSubText()))
    {
        error = "the plug-in's state cannot be read";
        return false;
    }
    auto pluginState = juce::AudioProcessor::getXmlFromBinary (pluginBytes.getData(), (int) pluginBytes.getSize());
    if (pluginState == nullptr)
    {
        error = "the plug-in's state cannot be read";
        return false;
    }

    // Only these three attributes are replaced; the rest of the plug-in's state, such as one
    // restored just before, goes back as it was read.
    pluginState->setAttribute (veskplugin::cabinetIrPropertyName, veskplugin::encodeResponse (response->samples));
    pluginState->setAttribute (veskplugin::cabinetNamePropertyName, file.getFileName());
    pluginState->setAttribute (veskplugin::cabinetRatePropertyName, response->rate);

    juce::MemoryBlock updated;
    juce::AudioProcessor::copyXmlToBinary (*pluginState, updated);
    // addTextElement appends, so the old text must go first or both encodings would run together.
    component->deleteAllTextElements();
    component->addTextElement (updated.toBase64Encoding());
    juce::MemoryBlock newHostBytes;
    juce::AudioProcessor::copyXmlToBinary (*hostState, newHostBytes);
    instance.setStateInformation (newHostBytes.getData(), (int) newHostBytes.getSize());
    return true;
}

} // namespace veskhost
