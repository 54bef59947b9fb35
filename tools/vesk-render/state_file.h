#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace veskhost
{

// Reads a state file written by --state-out: the VST3 host's wrapper, an XML
// "VST3PluginState" in JUCE's binary wrapper whose "IComponent" and
// "IEditController" children carry the module's state as Base64 text led by its
// byte count. The host decodes that text by allocating whatever count it states,
// so the file is checked first: its size, its XML within bounds, and every count
// matching the text that follows it. Returns nothing and sets error otherwise.
std::optional<juce::MemoryBlock> readStateFile (const juce::File& file, juce::String& error);

} // namespace veskhost
