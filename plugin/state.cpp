#include "plugin/processor.h"

#include "plugin/impulse_response.h"

#include <cmath>

namespace veskplugin
{

namespace
{
const juce::Identifier productProperty { "product" };
const juce::Identifier cabinetIrProperty { cabinetIrPropertyName };
const juce::Identifier cabinetNameProperty { cabinetNamePropertyName };
const juce::Identifier cabinetRateProperty { cabinetRatePropertyName };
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
    return juce::jlimit (minStoredRate, maxStoredRate, rate);
}
} // namespace

juce::ValueTree Processor::stateForWriting()
{
    auto tree = parameterTree.copyState();
    tree.setProperty (productProperty, productId, nullptr);

    writeCabinet (tree);
    return tree;
}

void Processor::writeCabinet (juce::ValueTree& tree) const
{
    // The cabinet properties come only from the processor's own fields: whatever a
    // restored tree carried (a rejected response, say) is never written back.
    tree.removeProperty (cabinetIrProperty, nullptr);
    tree.removeProperty (cabinetNameProperty, nullptr);
    tree.removeProperty (cabinetRateProperty, nullptr);
    if (productId != 53)
        return;

    const juce::ScopedLock lock (responseLock);
    if (! impulseResponse.empty())
    {
        tree.setProperty (cabinetIrProperty, encodeResponse (impulseResponse), nullptr);
        tree.setProperty (cabinetNameProperty, cabinetName, nullptr);
        tree.setProperty (cabinetRateProperty, impulseRate, nullptr);
    }
}

void Processor::restoreCabinet (const juce::ValueTree& tree)
{
    if (productId != 53 || ! tree.hasProperty (cabinetIrProperty))
        return;
    if (auto samples = decodeResponse (tree.getProperty (cabinetIrProperty).toString()))
        installResponse (std::move (*samples), storedRate (tree, currentSampleRate.load()),
                         tree.getProperty (cabinetNameProperty, juce::String()).toString());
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

    restoreCabinet (tree);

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
        if (! samples.empty())
        {
            const auto resampled = resampleResponse (samples, rate, sampleRate);
            if (! resampled.empty())
                engine->setImpulseResponse (resampled);
        }
        // Prepare, the state save and the editor read these from other threads.
        const juce::ScopedLock responseGuard (responseLock);
        impulseResponse = std::move (samples);
        impulseRate = rate;
        cabinetName = name;
    }
    suspendProcessing (false);
}

bool Processor::importImpulseResponse (const juce::File& file)
{
    auto response = readResponseFile (file, currentSampleRate.load());
    if (! response)
        return false;
    installResponse (std::move (response->samples), response->rate, file.getFileName());
    return true;
}

std::vector<float> Processor::storedImpulseResponse() const
{
    const juce::ScopedLock lock (responseLock);
    return impulseResponse;
}

double Processor::storedImpulseRate() const
{
    const juce::ScopedLock lock (responseLock);
    return impulseRate;
}

juce::String Processor::getCabinetName() const
{
    const juce::ScopedLock lock (responseLock);
    return cabinetName;
}

} // namespace veskplugin
