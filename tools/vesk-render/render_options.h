#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace veskhost
{

// Everything the command line can ask for.
struct RenderOptions
{
    enum class Mode { render, info, snapshot, help };

    Mode mode = Mode::render;
    juce::File plugin;                                   // empty: the bundle the build made
    std::vector<std::pair<juce::String, double>> settings; // --set id=value, in order
    std::optional<double> sampleRate;
    int blockSize = 512;
    bool bypass = false;
    bool mono = false;
    juce::File stateIn, stateOut;
    juce::String program; // --program NAME: one of the plug-in's programs, before --set
    juce::File impulseResponse; // --ir: a cabinet response file for product 53
    juce::String notes;
    juce::File midiFile;
    std::optional<double> seconds;
    juce::File input, output;
    juce::File snapshot;      // --snapshot: picture of the editor
    juce::File snapshotInput; // --snapshot-playing: audio run through the module before the picture
};

// Parses the arguments after the program name. On a malformed command line returns
// nothing and puts the reason in error.
std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error);

const char* usageText();

} // namespace veskhost
