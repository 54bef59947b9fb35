#include "plugin/processor.h"

#include "catalog/factory_presets.h"

#include "plugin/bounded_xml.h"
#include "plugin/file_replace.h"
#include "plugin/impulse_response.h"
#include "plugin/parameter_layout.h"

#include <cmath>

namespace veskplugin
{

namespace
{
const juce::Identifier productProperty { "product" };
// The layout of the stored state. A later release that changes what a stored value
// means raises it and converts what an older state holds; a state without it is of
// the first layout, which is this one, and loads as such.
const juce::Identifier versionProperty { "version" };
constexpr int stateVersion = 1;
const juce::Identifier presetProperty { "preset" };
const juce::Identifier cabinetIrProperty { cabinetIrPropertyName };
const juce::Identifier cabinetNameProperty { cabinetNamePropertyName };
const juce::Identifier cabinetRateProperty { cabinetRatePropertyName };
constexpr const char* stateType = "VeskState";

// A stored preset name longer than this is cut short: it only labels the setting.
constexpr int maxPresetNameLength = 256;

// The most a preset file may hold: the wrapper around the largest state text we accept.
constexpr juce::int64 maxPresetBytes = 8 + (juce::int64) stateXmlLimits.maxBytes + 1;

// Unwraps JUCE's binary XML wrapper within the state limits and checks the root
// tag (any letter case).
std::unique_ptr<juce::XmlElement> unwrapState (const void* data, int size)
{
    if (data == nullptr || size <= 8)
        return nullptr;
    auto xml = unwrapBoundedXml (data, (size_t) size, stateXmlLimits);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return nullptr;
    return xml;
}

// The live tree holds only what this product knows: one entry per parameter id
// (the first wins, as it does for the parameter tree), its value finite and within
// the parameter's range. A value that is not a finite number becomes the default;
// everything else the text carried (unknown ids, other elements, text, unknown
// properties) is left behind, so the next save never writes it back.
juce::ValueTree knownEntriesOf (const juce::XmlElement& xml, const vesksuite::ProductDescriptor& descriptor)
{
    juce::ValueTree tree (stateType);
    std::array<bool, vesksuite::maxParameters + 1> seen {};

    for (const auto* entry : xml.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = entry->getStringAttribute ("id");
        if (! entry->hasAttribute ("value"))
            continue;

        int index = -1;
        for (int n = 0; n < descriptor.parameterCount && index < 0; ++n)
            if (id == descriptor.parameters[n].id)
                index = n;
        if (index < 0 && id == bypassParameterId)
            index = vesksuite::maxParameters;
        if (index < 0 || seen[(size_t) index])
            continue;
        seen[(size_t) index] = true;

        const bool isBypass = index == vesksuite::maxParameters;
        const double minimum = isBypass ? 0.0 : descriptor.parameters[index].minimum;
        const double maximum = isBypass ? 1.0 : descriptor.parameters[index].maximum;
        const double fallback = isBypass ? 0.0 : descriptor.parameters[index].defaultValue;
        const double value = entry->getStringAttribute ("value").getDoubleValue();

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", std::isfinite (value) ? juce::jlimit (minimum, maximum, value) : fallback, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

// A rate that is absent, not finite or not positive cannot place the stored
// samples in time; the caller's rate stands in for it.
double storedRate (const juce::XmlElement& xml, double fallbackRate)
{
    if (! xml.hasAttribute (cabinetRateProperty))
        return fallbackRate;
    const double rate = xml.getDoubleAttribute (cabinetRateProperty);
    if (! std::isfinite (rate) || rate <= 0.0)
        return fallbackRate;
    return juce::jlimit (minStoredRate, maxStoredRate, rate);
}
} // namespace

juce::ValueTree Processor::stateForWriting()
{
    auto tree = parameterTree.copyState();
    tree.setProperty (productProperty, productId, nullptr);
    tree.setProperty (versionProperty, stateVersion, nullptr);
    tree.removeProperty (presetProperty, nullptr);
    if (const auto name = getPresetName(); name.isNotEmpty())
        tree.setProperty (presetProperty, name, nullptr);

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

void Processor::restoreCabinet (const juce::XmlElement& xml, juce::ValueTree& tree)
{
    if (productId != 53 || ! xml.hasAttribute (cabinetIrProperty))
        return;
    if (auto samples = decodeResponse (xml.getStringAttribute (cabinetIrProperty)))
    {
        // The rate published by prepare: this may run on another thread than prepare.
        const double rate = storedRate (xml, currentSampleRate.load());
        installResponse (std::move (*samples), rate, xml.getStringAttribute (cabinetNameProperty));
        writeCabinet (tree);
    }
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
    restoreState (data, sizeInBytes);
}

bool Processor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = unwrapState (data, sizeInBytes);
    return xml != nullptr && applyState (*xml);
}

bool Processor::applyState (const juce::XmlElement& xml)
{
    if (xml.getIntAttribute (productProperty, productId) != productId)
        return false;

    auto tree = knownEntriesOf (xml, descriptor);
    tree.setProperty (productProperty, productId, nullptr);

    restoreCabinet (xml, tree);
    parameterTree.replaceState (tree);
    setPresetName (xml.getStringAttribute (presetProperty).substring (0, maxPresetNameLength));
    rememberPresetValues();
    return true;
}

// What the mark of a moved control compares with: the factory preset's own values
// (or the defaults, for no name), so a restored session still shows what moved;
// for a user's file, the values as it loaded, since the file may be gone.
void Processor::rememberPresetValues()
{
    const juce::ScopedLock lock (presetNameLock);
    for (int k = 0; k < descriptor.parameterCount; ++k)
        presetValues[(size_t) k] = parameterValues[(size_t) k]->load();
    if (presetName.isEmpty())
        for (int k = 0; k < descriptor.parameterCount; ++k)
            presetValues[(size_t) k] = parameterTree.getParameter (descriptor.parameters[k].id)->convertFrom0to1 (
                parameterTree.getParameter (descriptor.parameters[k].id)->getDefaultValue());
    for (const auto& preset : vesksuite::factoryPresets (productId))
        if (presetName == juce::String::fromUTF8 (preset.name.c_str()))
            for (int k = 0; k < descriptor.parameterCount; ++k)
            {
                auto* parameter = parameterTree.getParameter (descriptor.parameters[k].id);
                presetValues[(size_t) k] = parameter->convertFrom0to1 (parameter->convertTo0to1 (preset.values[(size_t) k]));
            }
}

bool Processor::movedFromPreset() const
{
    const juce::ScopedLock lock (presetNameLock);
    for (int k = 0; k < descriptor.parameterCount; ++k)
    {
        const auto& spec = descriptor.parameters[k];
        const float tolerance = 1.0e-6f * (spec.maximum - spec.minimum);
        if (std::abs (parameterValues[(size_t) k]->load() - presetValues[(size_t) k]) > tolerance)
            return true;
    }
    return false;
}

juce::String Processor::getPresetName() const
{
    const juce::ScopedLock lock (presetNameLock);
    return presetName;
}

void Processor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (presetNameLock);
    presetName = name;
}

juce::File Processor::presetFileFor (const juce::File& chosen)
{
    return chosen.withFileExtension (presetExtension);
}

Processor::SaveResult Processor::savePreset (const juce::File& chosen)
{
    SaveResult result;
    result.file = presetFileFor (chosen);
    const auto previousName = getPresetName();
    setPresetName (result.file.getFileNameWithoutExtension());
    const auto bytes = stateBytes();
    result.written = bytes.getSize() > 0 && replaceFileContents (result.file, bytes.getData(), bytes.getSize());
    if (! result.written)
        setPresetName (previousName);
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

    const auto result = loadPresetBytes (bytes);
    // A file renamed since it was saved goes by its new name.
    if (result == LoadResult::loaded)
        setPresetName (file.getFileNameWithoutExtension());
    return result;
}

Processor::LoadResult Processor::loadPresetBytes (const juce::MemoryBlock& bytes)
{
    if ((juce::int64) bytes.getSize() > maxPresetBytes)
        return LoadResult::wrongPreset;
    const auto xml = unwrapState (bytes.getData(), (int) bytes.getSize());
    if (xml == nullptr || xml->getIntAttribute (productProperty, 0) != productId)
        return LoadResult::wrongPreset;

    // Bypass is the user's switch, not part of the sound: a preset still stores it
    // (older files expect it) but loading one leaves it as it is.
    bool hasBypass = false;
    for (auto* entry : xml->getChildWithTagNameIterator ("PARAM"))
        if (entry->getStringAttribute ("id") == bypassParameterId)
        {
            entry->setAttribute ("value", bypassValue->load());
            hasBypass = true;
        }
    if (! hasBypass)
    {
        auto* entry = xml->createNewChildElement ("PARAM");
        entry->setAttribute ("id", bypassParameterId);
        entry->setAttribute ("value", bypassValue->load());
    }

    applyState (*xml);
    return LoadResult::loaded;
}

void Processor::installResponse (std::vector<float> samples, double rate, const juce::String& name)
{
    {
        // Prepare, the state save and the editor read these from other threads.
        const juce::ScopedLock responseGuard (responseLock);
        impulseResponse = samples;
        impulseRate = rate;
        cabinetName = name;
    }
    if (samples.empty())
        return;

    // The engine's form of the response is made here, at the rate of the last
    // prepare, and the audio thread swaps it in at its next block: playback never
    // stops or waits for it. Should a prepare publish another rate meanwhile, it
    // may have read the response before it was stored above, so it is made again
    // for the new rate.
    for (double preparedRate = 0.0; preparedRate != currentSampleRate.load();)
    {
        preparedRate = currentSampleRate.load();
        const auto resampled = resampleResponse (samples, rate, preparedRate);
        if (resampled.empty())
            return;
        auto prepared = engine->prepareResponse (resampled);
        prepared->rate = preparedRate;
        cabinetHandover.offer (std::move (prepared));
    }
}

bool Processor::importImpulseResponse (const juce::File& file)
{
    auto response = readResponseFile (file, currentSampleRate.load());
    if (! response)
        return false;
    installResponse (std::move (response->samples), response->rate, file.getFileName());
    return true;
}

Processor::StoredResponse Processor::storedResponse() const
{
    const juce::ScopedLock lock (responseLock);
    return { impulseResponse, impulseRate, cabinetName };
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
