#pragma once

#include <juce_core/juce_core.h>

namespace veskplugin
{

// Where a user's own presets of a product live, by the platform's custom:
// $XDG_DATA_HOME (or ~/.local/share)/Vesk Audio/Presets/<plug-in name>/ on Linux,
// %APPDATA%\Vesk Audio\Presets\<plug-in name>\ on Windows, and the user's
// application data folder elsewhere. The folder is made only when a preset is saved.
juce::File userPresetFolder (const juce::String& pluginName);

// The preset files in a folder, sorted by name without regard to case; nothing when
// the folder does not exist or cannot be read.
juce::Array<juce::File> presetFilesIn (const juce::File& folder);

} // namespace veskplugin
