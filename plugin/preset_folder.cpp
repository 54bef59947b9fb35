/*
 * Works out the folder for a product's own presets and lists the preset files in a given folder;
 * neither function creates anything on disk.
 */
#include "plugin/preset_folder.h"

#include "plugin/processor.h"

namespace veskplugin
{

juce::File userPresetFolder (const juce::String& pluginName)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share, because juce::File
    // expects an absolute path.
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome)
                                                            : juce::File ("~/.local/share");
   #else
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
    // A name is one folder: separators and the characters file systems refuse go.
    const auto folderName = juce::File::createLegalFileName (pluginName);
    return base.getChildFile ("Vesk Audio").getChildFile ("Presets").getChildFile (folderName);
}

juce::Array<juce::File> presetFilesIn (const juce::File& folder)
{
    // The search stays in this folder and does not descend into subfolders.
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + Processor::presetExtension,
                                        juce::File::FollowSymlinks::no);
    struct ByName
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            // Only the file name counts, so names that differ just in case compare as equal.
            return a.getFileName().compareIgnoreCase (b.getFileName());
        }
    } byName;
    files.sort (byName);
    return files;
}

} // namespace veskplugin
