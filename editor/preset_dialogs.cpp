/*
 * Runs the editor's file dialogs for presets and impulse responses, from opening the chooser to
 * applying the result. The mode given to dialog() picks the table entry and travels through the
 * asynchronous callback to fileChosen, which picks the action. Loading goes straight to the
 * processor, while saving passes through savePreset, which may ask once more before writePreset
 * writes. Callbacks hold a SafePointer, because the editor can be closed while a dialog is open.
 */
#include "editor/editor.h"

namespace veskplugin
{

namespace
{
struct DialogSpec
{
    const char* title;
    const char* patterns;
    int flags;
};

// Indexed by the dialog mode, so the entries must stay in the order of the mode constants that
// fileChosen switches on.
constexpr DialogSpec dialogSpecs[] {
    { "Load Vesk preset", "*.veskpreset", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
    { "Save Vesk preset", "*.veskpreset",
      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
          | juce::FileBrowserComponent::warnAboutOverwriting },
    { "Load cabinet impulse response", "*.wav;*.aiff;*.flac",
      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
};

// Guards the table index: a mode outside the table opens no dialog.
bool isDialogMode (int mode)
{
    return mode >= 0 && mode < (int) std::size (dialogSpecs);
}
} // namespace

void Editor::dialog (int mode)
{
    if (! isDialogMode (mode))
        return;

    const auto& spec = dialogSpecs[mode];
    // Presets are saved where the preset menu finds them; a folder that cannot be
    // made leaves the choice to the user, from the documents folder.
    auto start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (mode == savePresetDialog)
    {
        const auto folder = presetSelector.userFolder();
        if (folder.createDirectory())
            start = folder;
        else
            showWarning ("Preset folder unavailable", "Cannot create " + folder.getFullPathName() + ". Choose where to save.");
    }
    // The old chooser is destroyed before the new one is built; assignment alone would build the
    // new one while the old still existed. The member keeps the chooser alive after this function
    // returns, which the asynchronous launch needs.
    chooser.reset();
    chooser = std::make_unique<juce::FileChooser> (spec.title, start, spec.patterns, true);
    chooser->launchAsync (spec.flags, [safeThis = juce::Component::SafePointer<Editor> (this), mode] (const juce::FileChooser& fc)
                          { dialogFinished (safeThis, mode, fc.getResult()); });
}

void Editor::dialogFinished (juce::Component::SafePointer<Editor> editor, int mode, const juce::File& result)
{
    // A cancelled dialog yields an empty File, and the pointer is null once the editor is gone;
    // neither may reach fileChosen.
    if (editor == nullptr || result == juce::File())
        return;
    editor->fileChosen (mode, result);
}

void Editor::fileChosen (int mode, const juce::File& file)
{
    switch (mode)
    {
        case loadPresetDialog:
        {
            const auto loaded = processor.loadPreset (file);
            if (loaded == Processor::LoadResult::loaded)
                presetChanged (file);
            else if (loaded == Processor::LoadResult::wrongPreset)
                showWarning ("Wrong preset", "Choose a preset for this Vesk product.");
            break;
        }
        case savePresetDialog:
            savePreset (file);
            break;
        case loadImpulseResponseDialog:
            if (! processor.importImpulseResponse (file))
                showWarning ("IR load failed", "Choose a valid WAV, AIFF or FLAC impulse response.");
            break;
        default:
            break;
    }
}

// The dialog warned about the name the user typed; when the preset extension turns
// it into the name of another existing file, that file needs its own question.
void Editor::savePreset (const juce::File& chosen)
{
    const auto target = Processor::presetFileFor (chosen);
    // If "Lead" turns into "Lead.veskpreset" and that file exists, the question below is asked; if
    // the name stays as chosen, the dialog has already warned about overwriting.
    if (target == chosen || ! target.exists())
    {
        writePreset (chosen);
        return;
    }

    const auto question = juce::MessageBoxOptions()
                              .withIconType (juce::MessageBoxIconType::QuestionIcon)
                              .withTitle ("Replace file?")
                              .withMessage ("A file named \"" + target.getFileName() + "\" already exists. Replace it?")
                              .withButton ("Replace")
                              .withButton ("Cancel");
    showMessageBox (question, [safeThis = juce::Component::SafePointer<Editor> (this), chosen] (int button)
                    {
                        // Only the result 1 writes; any other answer leaves the existing file as
                        // it was.
                        if (safeThis != nullptr && button == 1)
                            safeThis->writePreset (chosen);
                    });
}

void Editor::writePreset (const juce::File& chosen)
{
    const auto saved = processor.savePreset (chosen);
    if (saved.written)
        presetChanged (saved.file);
    else
        showWarning ("Save failed", "Cannot write this preset.");
}

void Editor::presetChanged (const juce::File& file)
{
    juce::ignoreUnused (file); // the processor names the setting after the file itself
    invalidateStaticPanel();
}

void Editor::showWarning (const juce::String& title, const juce::String& message)
{
    // The message only informs, so no callback waits for the button.
    showMessageBox (juce::MessageBoxOptions()
                        .withIconType (juce::MessageBoxIconType::WarningIcon)
                        .withTitle (title)
                        .withMessage (message)
                        .withButton ("OK"),
                    nullptr);
}

} // namespace veskplugin
