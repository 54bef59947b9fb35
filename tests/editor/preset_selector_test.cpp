/*
 * Drives the preset selector through a real processor and editor. One test walks the factory bank
 * by stepping; the other writes preset files into a throwaway data folder, lists them with
 * entries() and loads them with choose(). Results are read both from the selector and from the
 * processor's program number or parameter values, so the two have to agree.
 */
#include "catalog/factory_presets.h"
#include "editor/editor.h"
#include "plugin/preset_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using veskplugin::Editor;
using veskplugin::PresetSelector;
using veskplugin::Processor;

namespace
{
#if JUCE_LINUX || JUCE_BSD
// Points the user's data folder at a fresh folder for one test.
struct UserDataFolder
{
    juce::TemporaryFile folder { juce::String(), juce::TemporaryFile::useHiddenFile };
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset variable and one set to nothing would both leave `previous` empty, so this flag
    // tells the destructor whether to restore or to unset.
    bool hadPrevious = std::getenv ("XDG_DATA_HOME") != nullptr;

    UserDataFolder()
    {
        folder.getFile().createDirectory();
        setenv ("XDG_DATA_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~UserDataFolder()
    {
        if (hadPrevious)
            setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
        // The destructor of TemporaryFile deletes a file or an empty folder only, so the saved
        // presets have to go first.
        folder.getFile().deleteRecursively();
    }
};
#endif
} // namespace

// The selector names the preset the setting came from, marks it once a value moves,
// and steps through "Default", the factory bank and back round.
TEST (PresetSelector, ShowsStepsAndMarksFactoryPresets)
{
    Processor processor (36);
    Editor editor (processor);
    auto& selector = editor.getPresetSelector();
    const auto& bank = vesksuite::factoryPresets (36);
    EXPECT_EQ (selector.getShownText(), "Default");

    selector.step (1);
    EXPECT_EQ (selector.getShownText(), juce::String (bank[0].name));
    // Program 0 is "Default", so program n shows bank[n - 1].
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    processor.parameterTree.getParameter ("feedback")->setValueNotifyingHost (0.9f);
    selector.refresh();
    EXPECT_EQ (selector.getShownText(), juce::String (bank[0].name) + " *");

    // From program 1 the first step back reaches "Default" and the second wraps to the end of the
    // bank.
    selector.step (-1);
    selector.step (-1);
    EXPECT_EQ (processor.getCurrentProgram(), (int) bank.size()) << "wraps round to the last preset";
    EXPECT_EQ (selector.getShownText(), juce::String (bank.back().name));
}

#if JUCE_LINUX || JUCE_BSD
// A saved preset lands in the user's folder, where the menu lists it after the
// factory bank; a foreign file there is refused with the usual warning.
TEST (PresetSelector, ListsTheUsersOwnPresetsAfterTheFactoryBank)
{
    // Declared first, so the variable is redirected before the processors and editor exist and
    // restored after they are gone.
    UserDataFolder data;
    Processor processor (48), other (21);
    Editor editor (processor);
    auto& selector = editor.getPresetSelector();
    const auto folder = veskplugin::userPresetFolder (processor.getName());
    EXPECT_EQ (folder, data.folder.getFile().getChildFile ("Vesk Audio/Presets/Vesk Hertz Drift"));
    EXPECT_EQ (selector.entries().size(), (size_t) processor.getNumPrograms()) << "no folder yet: the factory bank only";

    ASSERT_TRUE (folder.createDirectory());
    processor.parameterTree.getParameter ("shift")->setValueNotifyingHost (0.9f);
    // Calls the save dialog's callback directly, so no window opens.
    Editor::dialogFinished (&editor, Editor::savePresetDialog, folder.getChildFile ("My Shift \xc3\xa9t\xc3\xa9"));
    ASSERT_TRUE (other.savePreset (folder.getChildFile ("Another Product")).written);

    const auto list = selector.entries();
    ASSERT_EQ (list.size(), (size_t) processor.getNumPrograms() + 2);
    // Saved second but listed first: the user's presets come by name, not by age.
    EXPECT_EQ (list[list.size() - 2].name, "Another Product");
    EXPECT_EQ (list.back().name, juce::String (juce::CharPointer_UTF8 ("My Shift \xc3\xa9t\xc3\xa9")));

    int warnings = 0;
    selector.onWrongPreset = [&warnings] { ++warnings; };
    // Loading a bank preset moves "shift" away from the saved value, so the last check proves that
    // the user's file was really loaded.
    selector.choose (list[1]);
    const float shift = processor.parameterTree.getRawParameterValue ("shift")->load();
    selector.choose (list[list.size() - 2]);
    EXPECT_EQ (warnings, 1);
    EXPECT_EQ (processor.parameterTree.getRawParameterValue ("shift")->load(), shift);

    selector.choose (list.back());
    EXPECT_EQ (selector.getShownText(), list.back().name);
    // The raw value is in the parameter's own units, not the 0 to 1 of the setter above.
    EXPECT_GT (processor.parameterTree.getRawParameterValue ("shift")->load(), 1000.0f);
}
#endif
