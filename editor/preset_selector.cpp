/*
 * Offers the factory programs and the user's preset files as one list, reached by a menu or by
 * arrows. entries() builds that list anew for each step and each opening of the menu. Both ways
 * end in choose(), which loads through the processor, refreshes the name button and then tells the
 * owner. The current position is not stored but found again from the processor's preset name.
 */
#include "editor/preset_selector.h"

#include "plugin/preset_folder.h"

namespace veskplugin
{

PresetSelector::PresetSelector (Processor& p) : processor (p)
{
    for (auto* b : { &previousButton, &nameButton, &nextButton })
        addAndMakeVisible (*b);
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    nameButton.setTooltip ("Choose a factory preset or one of your own (* marks a moved control)");
    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
    nameButton.onClick = [this] { showMenu(); };
    refresh();
}

juce::File PresetSelector::userFolder() const
{
    return userPresetFolder (processor.getName());
}

std::vector<PresetSelector::Entry> PresetSelector::entries() const
{
    std::vector<Entry> list;
    for (int n = 0; n < processor.getNumPrograms(); ++n)
        list.push_back ({ processor.getProgramName (n), n, {} });
    for (const auto& file : presetFilesIn (userFolder()))
        list.push_back ({ file.getFileNameWithoutExtension(), -1, file });
    return list;
}

// An empty name stands for program 0. The first match wins, so a factory program comes before a
// user's file of the same name; -1 means that no entry has the name.
int PresetSelector::currentIndex (const std::vector<Entry>& list) const
{
    const auto name = processor.getPresetName();
    for (size_t n = 0; n < list.size(); ++n)
        if (name.isEmpty() ? list[n].program == 0 : list[n].name == name)
            return (int) n;
    return -1;
}

void PresetSelector::choose (const Entry& entry)
{
    if (entry.program >= 0)
        processor.setCurrentProgram (entry.program);
    else if (processor.loadPreset (entry.file) == Processor::LoadResult::wrongPreset && onWrongPreset)
        onWrongPreset();
    refresh();
    if (onPresetChanged)
        onPresetChanged();
}

void PresetSelector::step (int direction)
{
    const auto list = entries();
    if (list.empty())
        return;
    const int count = (int) list.size();
    const int at = currentIndex (list);
    // With no current entry, forward starts at the first and back at the last. The second % is
    // needed because C++ keeps the sign: with 5 entries, back from 0 gives -1 % 5 = -1, then (-1 +
    // 5) % 5 = 4.
    const int next = at < 0 ? (direction > 0 ? 0 : count - 1) : ((at + direction) % count + count) % count;
    choose (list[(size_t) next]);
}

void PresetSelector::refresh()
{
    const auto name = processor.getPresetName();
    const auto shown = (name.isEmpty() ? juce::String ("Default") : name) + (processor.movedFromPreset() ? " *" : "");
    if (nameButton.getButtonText() != shown)
        nameButton.setButtonText (shown);
}

void PresetSelector::showMenu()
{
    const auto list = entries();
    const int at = currentIndex (list);
    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory presets");
    bool userSection = false;
    for (size_t n = 0; n < list.size(); ++n)
    {
        if (list[n].program < 0 && ! userSection)
        {
            menu.addSectionHeader ("Your presets");
            userSection = true;
        }
        // Item IDs start at 1, because the menu reports 0 when it is dismissed.
        menu.addItem ((int) n + 1, list[n].name, true, (int) n == at);
    }
    if (! userSection)
    {
        menu.addSectionHeader ("Your presets");
        const auto folder = userFolder();
        const bool unreadable = folder.isDirectory() && ! folder.hasReadAccess();
        menu.addItem (-1, (unreadable ? "Cannot read " : "None yet: SAVE puts them in ") + folder.getFullPathName(), false, false);
    }
    // The list is captured by value, so the chosen ID still points at the entry shown even if the
    // folder changes while the menu is open.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&nameButton),
                        [safeThis = juce::Component::SafePointer<PresetSelector> (this), list] (int chosen)
                        {
                            if (safeThis != nullptr && chosen > 0 && chosen <= (int) list.size())
                                safeThis->choose (list[(size_t) chosen - 1]);
                        });
}

void PresetSelector::resized()
{
    auto area = getLocalBounds();
    // At 250 by 28 each arrow is 28 wide, and the name gets the remaining 194 less 3 on each side.
    const int arrow = juce::jmin (area.getHeight(), area.getWidth() / 6);
    previousButton.setBounds (area.removeFromLeft (arrow));
    nextButton.setBounds (area.removeFromRight (arrow));
    nameButton.setBounds (area.reduced (3, 0));
}

} // namespace veskplugin
