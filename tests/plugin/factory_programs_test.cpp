#include "catalog/factory_presets.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

using veskplugin::Processor;

namespace
{
float plain (Processor& p, const char* id) { return p.parameterTree.getRawParameterValue (id)->load(); }

juce::MemoryBlock stateOf (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The value a parameter holds after the host's normalised round trip of `plainValue`.
float held (Processor& p, const char* id, float plainValue)
{
    auto* parameter = p.parameterTree.getParameter (id);
    return parameter->convertFrom0to1 (parameter->convertTo0to1 (plainValue));
}

void expectHolds (Processor& p, const std::vector<float>& values, const std::string& what)
{
    for (int k = 0; k < p.descriptor.parameterCount; ++k)
    {
        const auto* id = p.descriptor.parameters[k].id;
        EXPECT_NEAR (plain (p, id), held (p, id, values[(std::size_t) k]), 1e-6f * (1.0f + std::fabs (values[(std::size_t) k])))
            << what << ", " << id;
    }
}
} // namespace

// The host's program list is "Default" and then the factory bank; choosing an entry
// sets every parameter to it, leaves bypass alone and names the setting.
TEST (FactoryPrograms, ListTheBankAndSetEveryParameter)
{
    for (const int id : { 2, 21, 31, 48, 53, 55, 61 })
    {
        Processor p (id);
        const auto& bank = vesksuite::factoryPresets (id);
        ASSERT_EQ (p.getNumPrograms(), 1 + (int) bank.size());
        EXPECT_EQ (p.getProgramName (0), "Default");
        EXPECT_EQ (p.getCurrentProgram(), 0);
        p.parameterTree.getParameter ("bypass")->setValueNotifyingHost (1.0f);

        for (int n = 1; n < p.getNumPrograms(); ++n)
        {
            const auto& preset = bank[(std::size_t) n - 1];
            EXPECT_EQ (p.getProgramName (n), juce::String (preset.name));
            p.setCurrentProgram (n);
            expectHolds (p, preset.values, "product " + std::to_string (id) + " " + preset.name);
            EXPECT_EQ (p.getCurrentProgram(), n);
            EXPECT_EQ (p.getPresetName(), juce::String (preset.name));
            EXPECT_EQ (plain (p, "bypass"), 1.0f);
        }

        p.setCurrentProgram (0);
        std::vector<float> defaults;
        for (int k = 0; k < p.descriptor.parameterCount; ++k)
            defaults.push_back (p.descriptor.parameters[k].defaultValue);
        expectHolds (p, defaults, "product " + std::to_string (id) + " Default");
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getPresetName(), "");
    }
}

TEST (FactoryPrograms, IndicesOutsideTheListChangeNothing)
{
    Processor p (48);
    p.setCurrentProgram (3);
    const auto before = stateOf (p);
    for (const int index : { -1, p.getNumPrograms(), 1000 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (stateOf (p), before) << index;
        EXPECT_EQ (p.getProgramName (index), "") << index;
    }
}

// A reopened session shows the preset it started from, even after values moved.
TEST (FactoryPrograms, TheStoredStateKeepsThePresetsName)
{
    Processor a (36), b (36), other (48);
    a.setCurrentProgram (2);
    a.parameterTree.getParameter ("mix")->setValueNotifyingHost (0.9f);
    const auto block = stateOf (a);

    b.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (b.getPresetName(), a.getPresetName());
    EXPECT_EQ (b.getCurrentProgram(), 2);
    EXPECT_EQ (plain (b, "mix"), plain (a, "mix"));
    EXPECT_TRUE (b.movedFromPreset()) << "the moved mix still shows after reopening";

    // A state of another product leaves the name as it was.
    other.setCurrentProgram (1);
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (other.getCurrentProgram(), 1);

    // A state from before presets had names, or of the defaults, names nothing.
    Processor fresh (36);
    const auto plainState = stateOf (fresh);
    b.setStateInformation (plainState.getData(), (int) plainState.getSize());
    EXPECT_EQ (b.getPresetName(), "");
    EXPECT_EQ (b.getCurrentProgram(), 0);
    EXPECT_FALSE (b.movedFromPreset());
}

// Preset files carry their name; names with any characters survive, and a name
// longer than any label is cut short rather than refused.
TEST (FactoryPrograms, PresetNamesWithAnyCharactersRoundTrip)
{
    const juce::String names[] = { juce::CharPointer_UTF8 ("Br\xc3\xbc" "cke <&> \"Nacht\" \xe2\x99\xab"),
                                   "tab\there", juce::String::repeatedString ("x", 300) };
    for (const auto& name : names)
    {
        Processor a (48), b (48);
        a.setPresetName (name);
        const auto block = stateOf (a);
        b.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (b.getPresetName(), name.substring (0, 256));
    }
}

TEST (FactoryPrograms, SavingAndLoadingAFileNamesTheSetting)
{
    const juce::TemporaryFile temporary (".veskpreset");
    Processor a (48), b (48);
    a.setCurrentProgram (4);
    ASSERT_TRUE (a.savePreset (temporary.getFile()).written);
    EXPECT_EQ (a.getPresetName(), temporary.getFile().getFileNameWithoutExtension());
    EXPECT_EQ (b.loadPreset (temporary.getFile()), Processor::LoadResult::loaded);
    EXPECT_EQ (b.getPresetName(), temporary.getFile().getFileNameWithoutExtension());

    // A failed write keeps the name the setting had.
    a.setCurrentProgram (5);
    const auto unwritable = juce::File ("/proc/vesk-no-such-folder/x.veskpreset");
    EXPECT_FALSE (a.savePreset (unwritable).written);
    EXPECT_EQ (a.getCurrentProgram(), 5);
}
