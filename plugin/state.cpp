#include "plugin/processor.h"

#include "plugin/impulse_response.h"

#include <cmath>

namespace veskplugin
{

namespace
{
const juce::Identifier productProperty { "product" };
const juce::Identifier cabinetIrProperty { "cabinetIR" };
const juce::Identifier cabinetNameProperty { "cabinetName" };
const juce::Identifier cabinetRateProperty { "cabinetRate" };
constexpr const char* stateType = "VeskState";

// A real preset is a few kilobytes; anything this large is not one of ours.
constexpr juce::int64 maxPresetBytes = 1024 * 1024;

// Unwraps JUCE's binary XML wrapper and checks the root tag (any letter case).
std::unique_ptr<juce::XmlElement> unwrapState (const void* data, int size)
{
    if (data == nullptr || size <= 8)
        return nullptr;
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return nullptr;
    return xml;
}

// A rate that is absent, not finite or not positive cannot place the stored
// samples in time; the caller's rate stands in for it.
double storedRate (const juce::ValueTree& tree, double fallbackRate)
{
    if (! tree.hasProperty (cabinetRateProperty))
        return fallbackRate;
    const double rate = tree.getProperty (cabinetRateProperty);
    if (! std::isfinite (rate) || rate <= 0.0)
        return fallbackRate;
    return juce::jlimit (8000.0, 384000.0, rate);
}
} // namespace

juce::ValueTree Processor::stateForWriting()
{
    auto tree = parameterTree.copyState();
    tree.setProperty (productProperty, productId, nullptr);

    // The cabinet properties come only from the processor's own fields: whatever a
    // restored tree carried (a rejected response, say) is never written back.
    tree.removeProperty (cabinetIrProperty, nullptr);
    tree.removeProperty (cabinetNameProperty, nullptr);
    tree.removeProperty (cabinetRateProperty, nullptr);
    if (productId == 53 && ! impulseResponse.empty())
    {
        tree.setProperty (cabinetIrProperty, encodeResponse (impulseResponse), nullptr);
        tree.setProperty (cabinetNameProperty, cabinetName, nullptr);
        tree.setProperty (cabinetRateProperty, impulseRate, nullptr);
    }
    return tree;
}

juce::MemoryBlock Processor::stateBytes()
{
    juce::MemoryBlock block;
    if (auto xml = stateForWriting().createXml())
        copyXmlToBinary (*xml, block);
    return block;
}

void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    destData = stateBytes();
}

void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = unwrapState (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;
    if (! tree.hasType (stateType))
    {
        // Same tag in other letters: keep the content under our own type name.
        juce::ValueTree renamed (stateType);
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = renamed;
    }

    if ((int) tree.getProperty (productProperty, productId) != productId)
        return;

    if (productId == 53 && tree.hasProperty (cabinetIrProperty))
        if (auto samples = decodeResponse (tree.getProperty (cabinetIrProperty).toString()))
            installResponse (std::move (*samples), storedRate (tree, sampleRate),
                             tree.getProperty (cabinetNameProperty, juce::String()).toString());

    parameterTree.replaceState (tree);
}

juce::File Processor::presetFileFor (const juce::File& chosen)
{
    return chosen.withFileExtension (presetExtension);
}

Processor::SaveResult Processor::savePreset (const juce::File& chosen)
{
    SaveResult result;
    result.file = presetFileFor (chosen);
    const auto bytes = stateBytes();
    result.written = bytes.getSize() > 0 && result.file.replaceWithData (bytes.getData(), bytes.getSize());
    return result;
}

Processor::LoadResult Processor::loadPreset (const juce::File& file)
{
    if (! file.existsAsFile())
        return LoadResult::unreadable;
    if (file.getSize() > maxPresetBytes)
        return LoadResult::wrongPreset;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return LoadResult::unreadable;

    const auto xml = unwrapState (bytes.getData(), (int) bytes.getSize());
    if (xml == nullptr || xml->getIntAttribute (productProperty, 0) != productId)
        return LoadResult::wrongPreset;

    setStateInformation (bytes.getData(), (int) bytes.getSize());
    return LoadResult::loaded;
}

void Processor::installResponse (std::vector<float> samples, double rate, const juce::String& name)
{
    suspendProcessing (true);
    {
        const juce::ScopedLock lock (getCallbackLock());
        impulseResponse = std::move (samples);
        impulseRate = rate;
        if (! impulseResponse.empty())
        {
            const auto resampled = resampleResponse (impulseResponse, impulseRate, sampleRate);
            if (! resampled.empty())
                engine->setImpulseResponse (resampled);
        }
        cabinetName = name;
    }
    suspendProcessing (false);
}

bool Processor::importImpulseResponse (const juce::File& file)
{
    auto samples = readResponseFile (file, sampleRate);
    if (! samples)
        return false;
    installResponse (std::move (*samples), sampleRate, file.getFileName());
    return true;
}

} // namespace veskplugin
