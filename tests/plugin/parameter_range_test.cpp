#include "plugin/parameter_layout.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::Processor;

// What a host's single-precision normalised positions turn into: the value the
// processor holds, and so what it runs and stores.
namespace
{
float afterHostRoundTrip (Processor& p, const char* id, float normalised)
{
    auto* parameter = p.parameterTree.getParameter (id);
    parameter->setValueNotifyingHost (normalised);
    return p.parameterTree.getRawParameterValue (id)->load();
}

juce::String storedValue (Processor& p, const char* id)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    for (auto* entry : xml->getChildWithTagNameIterator ("PARAM"))
        if (entry->getStringAttribute ("id") == id)
            return entry->getStringAttribute ("value");
    return {};
}
} // namespace

// A host resets a parameter by sending back the normalised default it was given, or
// a float beside it once it has stored and reloaded it: every product's every
// default comes back exactly, and is stored exactly (0, never 1.9e-6).
TEST (ParameterRange, TheHostsRoundTripOfEveryDefaultIsExact)
{
    for (int id = 2; id <= 62; ++id)
    {
        Processor p (id);
        for (int n = 0; n < p.descriptor.parameterCount; ++n)
        {
            const auto& spec = p.descriptor.parameters[n];
            SCOPED_TRACE (juce::String (id) + " " + spec.id);
            const float position = p.parameterTree.getParameter (spec.id)->getDefaultValue();
            afterHostRoundTrip (p, spec.id, spec.maximum > spec.minimum ? 0.37f : 0.0f); // move it away first
            for (float sent : { position, std::nextafter (position, 0.0f), std::nextafter (position, 1.0f) })
                EXPECT_EQ (afterHostRoundTrip (p, spec.id, juce::jlimit (0.0f, 1.0f, sent)), spec.defaultValue);
            if (spec.defaultValue == 0.0f)
                EXPECT_EQ (storedValue (p, spec.id), "0.0");
        }
    }
}

// Values on the thousandth grid arrive as the float nearest to them, so a host that
// sends 250 Hz through the skewed shift range runs at the 250 that an LV2 port gives.
TEST (ParameterRange, GridValuesArriveExactlyAndOthersSnapToTheGrid)
{
    struct Case
    {
        const char* id;
        float sent, held;
    };
    const Case cases[] = {
        { "shift", 250.0f, 250.0f },
        { "shift", -1234.5f, -1234.5f },
        { "shift", 1500.001f, 1500.001f },
        { "shift", 0.3004f, 0.3f },
        { "fine", 3.25f, 3.25f },
        { "stereo", -0.0004f, 0.0f },
        { "mix", 0.3333f, 0.333f },
        { "output", 5000.0f, 12.0f },
    };
    Processor p (48);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.sent));
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (p.parameterTree.getParameter (c.id));
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (afterHostRoundTrip (p, c.id, parameter->convertTo0to1 (c.sent)), c.held);
    }
}
