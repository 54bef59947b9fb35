/*
 * Overwrites a file whole, returning false for folders and failed writes.
 */
#include "plugin/file_replace.h"

namespace veskplugin
{

bool replaceFileContents (const juce::File& file, const void* data, std::size_t size)
{
    return ! file.isDirectory() && file.replaceWithData (data, size);
}

} // namespace veskplugin
