#include "vesk-render/state_file.h"

#include "plugin/bounded_xml.h"

namespace veskhost
{

namespace
{
// The module's own state is at most a quarter of a megabyte; its Base64 form and
// the host's wrapper around two copies of it fit well within these.
constexpr juce::int64 maxStateFileBytes = 2 * 1024 * 1024;
constexpr int maxBlockBytes = 512 * 1024;
constexpr veskplugin::XmlLimits hostStateLimits { (std::size_t) maxStateFileBytes, 4, 8 };

// JUCE's Base64 layout: the decimal byte count, a dot, then one character per six bits.
bool isConsistentBase64 (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || dot > 7 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return false;
    const int bytes = text.substring (0, dot).getIntValue();
    return bytes <= maxBlockBytes && text.length() - dot - 1 == (bytes * 8 + 5) / 6;
}
} // namespace

std::optional<juce::MemoryBlock> readStateFile (const juce::File& file, juce::String& error)
{
    const auto fail = [&] (const juce::String& why) {
        error = "state file " + file.getFullPathName() + " " + why;
        return std::nullopt;
    };

    if (! file.existsAsFile())
        return fail ("not found");
    if (file.getSize() > maxStateFileBytes)
        return fail ("is too large to be a state written by vesk-render");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return fail ("cannot be read");

    const auto xml = veskplugin::unwrapBoundedXml (bytes.getData(), bytes.getSize(), hostStateLimits);
    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
        return fail ("is not a state written by vesk-render");
    for (const auto* child : xml->getChildIterator())
        if (! isConsistentBase64 (child->getAllSubText().trim()))
            return fail ("is damaged: a block's byte count does not match its data");
    return bytes;
}

} // namespace veskhost
