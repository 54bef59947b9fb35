#pragma once

#include "catalog/product_descriptor.h"
#include "tools/tool_runs.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

// Helpers of the tests that run LV2 bundles through the platform's LV2 tools and
// compare them with the VST3 bundles.
namespace vesktest
{
// Runs a tool that finds LV2 bundles in `folder` and the platform's own bundles,
// which define the plug-in classes. Under the sanitizers the tools (built without
// them) load the sanitized module with the sanitizer's runtime put first.
inline Run lv2Tool (const juce::File& folder, juce::StringArray args)
{
    args.insert (0, "env");
    args.insert (1, "LV2_PATH=" + folder.getFullPathName() + ":/usr/lib/lv2");
    if (juce::String (VESK_TEST_TOOL_PRELOAD).isNotEmpty())
    {
        args.insert (2, "LD_PRELOAD=" VESK_TEST_TOOL_PRELOAD);
        args.insert (3, "ASAN_OPTIONS=detect_leaks=0");
    }
    return runProgram (args);
}

inline juce::MemoryBlock fileBytes (const juce::String& path)
{
    juce::MemoryBlock bytes;
    juce::File (path).loadFileAsData (bytes);
    return bytes;
}

// The plug-in's own bytes inside a state file that vesk-render wrote.
inline juce::MemoryBlock componentState (const juce::String& vst3StateFile)
{
    const auto bytes = fileBytes (vst3StateFile);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    juce::MemoryBlock component;
    if (xml != nullptr)
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText().trim());
    return component;
}

// The parameter values a state holds, by id.
inline std::map<juce::String, double> valuesIn (const juce::MemoryBlock& state)
{
    std::map<juce::String, double> values;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        for (auto* entry : xml->getChildWithTagNameIterator ("PARAM"))
            values[entry->getStringAttribute ("id")] = entry->getDoubleAttribute ("value");
    return values;
}

// A value of a parameter away from its default, inside its range, on its grid.
inline float movedValue (const vesksuite::ParameterSpec& spec)
{
    const float value = spec.minimum + 0.625f * (spec.maximum - spec.minimum);
    return (float) (std::round (value * 1000.0) / 1000.0);
}

// `option` id=value for every parameter of a product, each at its moved value.
inline juce::StringArray movedSettings (const vesksuite::ProductDescriptor& descriptor, const char* option)
{
    juce::StringArray args;
    for (int n = 0; n < descriptor.parameterCount; ++n)
        args.addArray ({ option, juce::String (descriptor.parameters[n].id) + "=" + juce::String (movedValue (descriptor.parameters[n]), 3) });
    return args;
}

// Every parameter of a state holds exactly its moved value.
inline void expectMovedValues (const std::map<juce::String, double>& values, const vesksuite::ProductDescriptor& descriptor)
{
    for (int n = 0; n < descriptor.parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        ASSERT_EQ (values.count (spec.id), 1u) << spec.id;
        EXPECT_EQ ((float) values.at (spec.id), movedValue (spec)) << spec.id;
    }
}

// The largest difference between a and b, b read `shift` samples later.
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int shift = 0)
{
    float largest = 0.0f;
    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples() - shift); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i + shift)));
    return largest;
}

inline juce::AudioBuffer<float> readRendered (const juce::String& path)
{
    double rate = 0.0;
    unsigned bits = 0;
    return readWav (path, rate, bits);
}
} // namespace vesktest
