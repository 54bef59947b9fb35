/*
 * Presents the factory presets to the host as numbered programs, with program 0 for the catalogue
 * defaults and program n for bank entry n - 1. Choosing a program packs its values into
 * preset-file bytes and hands them to loadPresetBytes. No program number is kept: the current one
 * is found again by comparing the stored preset name with the bank.
 */
#include "plugin/processor.h"

#include "catalog/factory_presets.h"
#include "plugin/parameter_layout.h"

namespace veskplugin
{

namespace
{
constexpr const char* defaultProgramName = "Default";

// A factory preset as the bytes of a preset file of this product: every parameter
// at the preset's value and the preset's name, so that it loads through exactly
// the checks and the path a user's file takes.
juce::MemoryBlock presetFileBytes (int productId, const vesksuite::ProductDescriptor& descriptor,
                                   const std::vector<float>& values, const juce::String& name)
{
    juce::XmlElement xml ("VeskState");
    xml.setAttribute ("product", productId);
    if (name.isNotEmpty())
        xml.setAttribute ("preset", name);
    // Values are matched to ids by position, so the list must follow the descriptor's order and
    // hold at least parameterCount entries.
    for (int k = 0; k < descriptor.parameterCount; ++k)
    {
        auto* entry = xml.createNewChildElement ("PARAM");
        entry->setAttribute ("id", descriptor.parameters[k].id);
        entry->setAttribute ("value", (double) values[(std::size_t) k]);
    }
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (xml, bytes);
    return bytes;
}
} // namespace

int Processor::getNumPrograms()
{
    // The extra one is the default program, so the count is at least 1 even with an empty bank.
    return 1 + (int) vesksuite::factoryPresets (productId).size();
}

const juce::String Processor::getProgramName (int index)
{
    const auto& bank = vesksuite::factoryPresets (productId);
    if (index == 0)
        return defaultProgramName;
    // An index equal to the bank's size is still valid: with 5 presets, 5 reads entry 4 and 6
    // gives an empty name.
    if (index < 0 || index > (int) bank.size())
        return {};
    return juce::String::fromUTF8 (bank[(std::size_t) index - 1].name.c_str());
}

int Processor::getCurrentProgram()
{
    const auto name = getPresetName();
    const auto& bank = vesksuite::factoryPresets (productId);
    for (std::size_t n = 0; n < bank.size(); ++n)
        if (name == juce::String::fromUTF8 (bank[n].name.c_str()))
            return (int) n + 1;
    // No preset name, or a name not in the bank, such as a user file's, reports the default
    // program. Moved parameters do not matter, since only the name is compared.
    return 0;
}

void Processor::setCurrentProgram (int index)
{
    const auto& bank = vesksuite::factoryPresets (productId);
    // An index out of range leaves the current setting untouched.
    if (index < 0 || index > (int) bank.size())
        return;
    if (index == 0)
    {
        std::vector<float> defaults;
        for (int k = 0; k < descriptor.parameterCount; ++k)
            defaults.push_back (descriptor.parameters[k].defaultValue);
        // The empty name leaves out the preset attribute, which marks the defaults.
        loadPresetBytes (presetFileBytes (productId, descriptor, defaults, {}));
        return;
    }
    const auto& preset = bank[(std::size_t) index - 1];
    loadPresetBytes (presetFileBytes (productId, descriptor, preset.values, juce::String::fromUTF8 (preset.name.c_str())));
}

} // namespace veskplugin
