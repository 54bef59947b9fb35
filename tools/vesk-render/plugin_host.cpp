/*
 * Finds the plug-in types in a VST3 bundle and creates an instance of the first. Each step that
 * fails, a missing path, no types found or a failed creation, gives null and its own message.
 */
#include "vesk-render/plugin_host.h"

namespace veskhost
{

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::File& bundle, double sampleRate,
                                                       int blockSize, juce::String& errorMessage)
{
    if (! bundle.exists())
    {
        errorMessage = "plug-in bundle not found: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        errorMessage = "not a loadable VST3 bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    // Kept apart from errorMessage so that an empty reason can be replaced by a readable one.
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        errorMessage = "the bundle did not load (" + (error.isEmpty() ? juce::String ("no reason given") : error) + ")";
        return nullptr;
    }
    return instance;
}

} // namespace veskhost
