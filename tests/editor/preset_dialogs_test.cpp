/*
 * Drives what follows the editor's file dialogs without opening a chooser: finish passes a mode
 * and a file straight to Editor::dialogFinished, as if the user had picked it. MessageRecorder
 * replaces the editor's message box hook, so a test can read what would have been shown and later
 * call the stored answer with a button number. Each test works in its own temporary folder and
 * judges the outcome by files on disk, the processor's state or the boxes recorded. The recorder
 * has to be attached before finish is called, or it misses the box.
 */
#include "editor/editor.h"

#include <gtest/gtest.h>

using veskplugin::Editor;
using veskplugin::Processor;

namespace
{
// Records message boxes instead of showing them, and keeps their callbacks so a
// test can answer them later.
struct MessageRecorder
{
    struct Shown
    {
        juce::String title, message;
        int buttons;
        juce::MessageBoxIconType icon;
        std::function<void (int)> answer;
    };
    std::vector<Shown> shown;

    // The hook keeps a pointer to this recorder, so the recorder must live for as long as the
    // editor may show a box.
    void attachTo (Editor& editor)
    {
        editor.showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
        {
            shown.push_back ({ options.getTitle(), options.getMessage(), options.getNumButtons(), options.getIconType(),
                               std::move (callback) });
        };
    }
};

struct PresetDialogs : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        // The temporary file object only supplies an unused name; the folder is created under it
        // here.
        folder = folderName.getFile();
        ASSERT_TRUE (folder.createDirectory());
    }
    // Deletion has to be recursive because tests leave files in the folder.
    void TearDown() override { folder.deleteRecursively(); }

    static juce::MemoryBlock stateOf (Processor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
    static void finish (Editor& editor, int mode, const juce::File& file)
    {
        Editor::dialogFinished (juce::Component::SafePointer<Editor> (&editor), mode, file);
    }
};

// The size test comes before memcmp so that four bytes are there to compare. The text "older
// preset" used below has 12 bytes, so it passes the size test and fails on the marker. A file that
// cannot be read gives false.
bool isPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    return file.loadFileAsData (bytes) && bytes.getSize() > 8 && std::memcmp (bytes.getData(), "VC2!", 4) == 0;
}
} // namespace

TEST_F (PresetDialogs, SaveWritesAPresetWithTheExtensionAndLoadReadsItBack)
{
    Processor processor (48);
    Editor editor (processor);
    MessageRecorder messages;
    messages.attachTo (editor);
    auto* shift = processor.parameterTree.getParameter ("shift");
    shift->setValueNotifyingHost (0.8f);

    finish (editor, Editor::savePresetDialog, folder.getChildFile ("mine"));
    const auto written = folder.getChildFile ("mine.veskpreset");
    EXPECT_TRUE (isPresetFile (written));

    // Moves the parameter away from the saved 0.8, so that only a real load can bring it back.
    shift->setValueNotifyingHost (0.1f);
    finish (editor, Editor::loadPresetDialog, written);
    EXPECT_NEAR (shift->getValue(), 0.8f, 1e-3);
    EXPECT_TRUE (messages.shown.empty());
}

TEST_F (PresetDialogs, FailuresShowTheirWarnings)
{
    struct Case
    {
        int productId, mode;
        const char* file;
        const char* content; // null: a folder of that name, with a file in it, is in the way
        const char* title;
        const char* message;
    };
    const Case cases[] {
        { 48, Editor::savePresetDialog, "blocked.veskpreset", nullptr, "Save failed", "Cannot write this preset." },
        { 48, Editor::loadPresetDialog, "junk.veskpreset", "not a preset", "Wrong preset", "Choose a preset for this Vesk product." },
        { 53, Editor::loadImpulseResponseDialog, "text.wav", "plain text, not audio", "IR load failed",
          "Choose a valid WAV, AIFF or FLAC impulse response." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        Processor processor (c.productId);
        Editor editor (processor);
        MessageRecorder messages;
        messages.attachTo (editor);
        const auto file = folder.getChildFile (c.file);
        // Creating a file inside also creates the folder named blocked.veskpreset, and a folder
        // that is not empty cannot simply be replaced by a file.
        if (c.content == nullptr)
            ASSERT_TRUE (file.getChildFile ("inside").create());
        else
            ASSERT_TRUE (file.replaceWithText (c.content));
        // Taken before the failing action, to show that a refused file leaves both the state and
        // the cabinet name as they were.
        const auto before = stateOf (processor);
        const auto cabinet = processor.getCabinetName();

        finish (editor, c.mode, file);

        ASSERT_EQ (messages.shown.size(), 1u);
        EXPECT_EQ (messages.shown[0].title, c.title);
        EXPECT_EQ (messages.shown[0].message, c.message);
        EXPECT_EQ (messages.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (messages.shown[0].buttons, 1);
        EXPECT_EQ (stateOf (processor), before);
        EXPECT_EQ (processor.getCabinetName(), cabinet);
    }
}

TEST_F (PresetDialogs, APresetOfAnotherProductIsRefusedAndAMissingFileIgnored)
{
    Processor other (21);
    const auto foreign = folder.getChildFile ("tape.veskpreset");
    ASSERT_TRUE (other.savePreset (foreign).written);

    Processor processor (48);
    Editor editor (processor);
    MessageRecorder messages;
    messages.attachTo (editor);
    const auto before = stateOf (processor);

    finish (editor, Editor::loadPresetDialog, foreign);
    ASSERT_EQ (messages.shown.size(), 1u);
    EXPECT_EQ (messages.shown[0].title, "Wrong preset");

    // The count stays at 1 because the missing file adds no second box.
    finish (editor, Editor::loadPresetDialog, folder.getChildFile ("gone.veskpreset"));
    EXPECT_EQ (messages.shown.size(), 1u);
    EXPECT_EQ (stateOf (processor), before);
}

TEST_F (PresetDialogs, AValidImpulseResponseIsImportedSilently)
{
    const auto file = folder.getChildFile ("room.wav");
    {
        // This inner block ends before the import, so the writer's destructor has completed and
        // closed the WAV file by the time it is read.
        juce::AudioBuffer<float> samples (1, 100);
        samples.clear();
        samples.setSample (0, 0, 1.0f);
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it exists, so the pointer gives it up here to avoid a
        // double delete. The check above comes first because a failed call leaves the stream with
        // its caller.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, 100));
    }

    Processor processor (53);
    Editor editor (processor);
    MessageRecorder messages;
    messages.attachTo (editor);
    finish (editor, Editor::loadImpulseResponseDialog, file);
    EXPECT_TRUE (messages.shown.empty());
    EXPECT_EQ (processor.getCabinetName(), "room.wav");
    // One impulse and 99 zeros were written; all 100 samples are stored, trailing silence
    // included.
    EXPECT_EQ (processor.storedImpulseResponse().size(), 100u);
}

// A cancelled dialog, or one completing after its editor has closed, does nothing.
TEST_F (PresetDialogs, CancelledOrOrphanedDialogsDoNothing)
{
    Processor processor (48);
    const auto target = folder.getChildFile ("late.veskpreset");
    {
        Editor editor (processor);
        MessageRecorder messages;
        messages.attachTo (editor);
        // An empty File is what a cancelled dialog hands back.
        for (const int mode : { 0, 1, 2 })
            finish (editor, mode, juce::File());
        EXPECT_TRUE (messages.shown.empty());
    }

    // Deleted by hand so that the safe pointer turns null while the dialog's result is still to
    // come.
    auto* editor = new Editor (processor);
    juce::Component::SafePointer<Editor> safe (editor);
    delete editor;
    ASSERT_EQ (safe.getComponent(), nullptr);

    Editor::dialogFinished (safe, Editor::savePresetDialog, target);
    EXPECT_FALSE (target.exists());

    // The file now exists, so the load cannot be skipped merely because it is missing.
    ASSERT_TRUE (target.replaceWithText ("not a preset"));
    const auto before = stateOf (processor);
    Editor::dialogFinished (safe, Editor::loadPresetDialog, target);
    EXPECT_EQ (stateOf (processor), before);
}

// The save dialog only warned about the name typed; when the preset extension turns
// it into the name of an existing file, the user is asked before that file goes.
TEST_F (PresetDialogs, SavingOverAFileOfTheForcedNameAsksFirst)
{
    Processor processor (48);
    const auto chosen = folder.getChildFile ("take.txt");
    const auto target = folder.getChildFile ("take.veskpreset");

    struct Case
    {
        const char* what;
        int answer;
        bool closeFirst;
        bool replaced;
    };
    // Button 1 replaces and 0 cancels. In the closed case the answer is 1 as well, yet the file
    // must stay, because the editor is gone by then.
    for (const auto c : { Case { "cancel", 0, false, false }, Case { "closed", 1, true, false }, Case { "replace", 1, false, true } })
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (target.replaceWithText ("older preset"));
        auto editor = std::make_unique<Editor> (processor);
        MessageRecorder messages;
        messages.attachTo (*editor);

        finish (*editor, Editor::savePresetDialog, chosen);
        ASSERT_EQ (messages.shown.size(), 1u);
        EXPECT_EQ (messages.shown[0].buttons, 2);
        EXPECT_TRUE (messages.shown[0].message.contains ("take.veskpreset"));
        EXPECT_EQ (target.loadFileAsString(), "older preset");

        if (c.closeFirst)
            editor.reset();
        // The recorder still holds the callback after the editor is destroyed, so the callback
        // must cope with a dead editor.
        messages.shown[0].answer (c.answer);
        EXPECT_EQ (isPresetFile (target), c.replaced);
        // Only the name with the forced extension may be written, so take.txt itself must not
        // appear.
        EXPECT_FALSE (chosen.exists());
    }

    // A name typed without any extension becomes the existing preset's name too.
    {
        Editor editor (processor);
        MessageRecorder messages;
        messages.attachTo (editor);
        ASSERT_TRUE (target.replaceWithText ("older preset"));
        finish (editor, Editor::savePresetDialog, folder.getChildFile ("take"));
        ASSERT_EQ (messages.shown.size(), 1u);
        EXPECT_EQ (messages.shown[0].title, "Replace file?");
        EXPECT_EQ (messages.shown[0].icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (target.loadFileAsString(), "older preset");
    }

    // Choosing the preset name itself: the dialog already asked, so no second question.
    auto editor = std::make_unique<Editor> (processor);
    MessageRecorder messages;
    messages.attachTo (*editor);
    ASSERT_TRUE (target.replaceWithText ("older preset"));
    finish (*editor, Editor::savePresetDialog, target);
    EXPECT_TRUE (messages.shown.empty());
    EXPECT_TRUE (isPresetFile (target));
}

TEST_F (PresetDialogs, AnUnknownModeDoesNothing)
{
    Processor processor (48);
    Editor editor (processor);
    MessageRecorder messages;
    messages.attachTo (editor);
    const auto file = folder.getChildFile ("x.veskpreset");
    // Unknown modes are tried on both entry points, the completion handler here and the opening
    // call below.
    finish (editor, 7, file);
    finish (editor, -1, file);
    editor.dialog (7);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (messages.shown.empty());
}
