/*
 * Turns a bundle path into a plug-in instance owned by the caller, or null with a reason.
 * loadBundle checks that the path exists, has JUCE scan the file moduleFileOf picks, and creates
 * an instance from the scan result.
 */
#include "vesk-render/plugin_host.h"

namespace veskhost
{

juce::File moduleFileOf (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    // JUCE's Windows VST3 hosting opens the module file inside a bundle folder, not
    // the folder itself.
    if (bundle.isDirectory())
    {
        // The module carries the folder's own name: Echo.vst3 leads to
        // Echo.vst3/Contents/x86_64-win/Echo.vst3. If that file is missing, the folder path is
        // returned unchanged.
        const auto module = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
        if (module.existsAsFile())
            return module;
    }
   #endif
    return bundle;
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::File& bundle, double sampleRate,
                                                       int blockSize, juce::String& errorMessage)
{
    // Tested before the scan, which would also come back empty for a mistyped path and give the
    // less helpful message below.
    if (! bundle.exists())
    {
        errorMessage = "plug-in bundle not found: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, moduleFileOf (bundle).getFullPathName());
    if (found.isEmpty())
    {
        errorMessage = "not a loadable VST3 bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::String error;
    // Only the first description is used, so a module that offers several plug-ins opens as its
    // first.
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        errorMessage = "the bundle did not load (" + (error.isEmpty() ? juce::String ("no reason given") : error) + ")";
        return nullptr;
    }
    return instance;
}

} // namespace veskhost
