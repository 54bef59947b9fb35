#pragma once

#include <juce_core/juce_core.h>

namespace veskplugin
{

// Writes a whole file in one step, through a temporary file beside it, as JUCE's
// replaceWithData does. A folder of that name is refused rather than replaced: some
// systems (Wine among them) would delete the folder and everything in it.
bool replaceFileContents (const juce::File& file, const void* data, std::size_t size);

} // namespace veskplugin
