#pragma once

#include "plugin/processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace veskplugin
{

// The header's preset selector: the name of the preset the setting started from
// (marked with a * once a value has moved), a menu of the factory bank and the
// user's own presets, and buttons for the previous and next entry of that list.
class PresetSelector final : public juce::Component
{
public:
    struct Entry
    {
        juce::String name;
        int program = -1;  // a factory program, or -1 for a user's file
        juce::File file;   // the user's file
    };

    explicit PresetSelector (Processor&);

    // The factory programs ("Default" first) and then the files in the user's
    // preset folder, in the order the menu and the arrows go through them.
    std::vector<Entry> entries() const;
    juce::File userFolder() const;

    // Loads an entry as the menu does; a user's file that is not a preset of this
    // product reaches onWrongPreset.
    void choose (const Entry& entry);
    // Moves to the entry before or after the current one, wrapping round.
    void step (int direction);
    // Takes the processor's current name and mark; cheap enough for every timer tick.
    void refresh();
    juce::String getShownText() const { return nameButton.getButtonText(); }

    std::function<void()> onWrongPreset;
    std::function<void()> onPresetChanged;

    void resized() override;

private:
    void showMenu();
    int currentIndex (const std::vector<Entry>& list) const;

    Processor& processor;
    juce::TextButton previousButton { "<" }, nameButton, nextButton { ">" };
};

} // namespace veskplugin
