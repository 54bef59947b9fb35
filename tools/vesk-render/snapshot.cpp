#include "vesk-render/snapshot.h"

#include "vesk-render/plugin_host.h"
#include "vesk-render/window_capture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace veskhost
{

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }

int fail (const juce::String& message)
{
    std::cerr << "vesk-render: " << message << std::endl;
    return 1;
}

// A bare top-level window holding the host's editor wrapper, which in turn embeds
// the module's own native window.
struct EditorWindow : juce::Component
{
    explicit EditorWindow (juce::AudioProcessorEditor* e) : editor (e)
    {
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
    }
    void resized() override { editor->setBounds (getLocalBounds()); }
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

void prepareForWindows()
{
    juce::JUCEApplicationBase::createInstance = &noApplication;
}

int runSnapshot (const RenderOptions& options, const juce::File& defaultBundle)
{
    juce::String error;
    const auto bundle = options.plugin != juce::File() ? options.plugin : defaultBundle;
    auto instance = loadBundle (bundle, options.sampleRate.value_or (48000.0), options.blockSize, error);
    if (instance == nullptr)
        return fail (error);
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("no display: run under an X server, for example xvfb-run");

    instance->prepareToPlay (options.sampleRate.value_or (48000.0), options.blockSize);
    auto* editor = instance->createEditorIfNeeded();
    if (editor == nullptr)
        return fail ("the plug-in has no editor");

    int exitCode = 0;
    {
        EditorWindow window (editor);
        window.setTopLeftPosition (0, 0);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

        const auto bounds = window.getScreenBounds();
        auto* peer = window.getPeer();
        const auto windowId = juce::String::toHexString ((juce::pointer_sized_int) (peer != nullptr ? peer->getNativeHandle() : nullptr));
        options.snapshot.getParentDirectory().createDirectory();

       #if JUCE_WINDOWS
        juce::ignoreUnused (windowId);
        const auto picture = peer != nullptr ? captureNativeWindow (peer->getNativeHandle()) : juce::Image();
        options.snapshot.deleteFile();
        if (! picture.isValid())
            exitCode = fail ("capturing the window failed");
        else
        {
            juce::PNGImageFormat png;
            juce::FileOutputStream stream (options.snapshot);
            if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
                exitCode = fail ("cannot write " + options.snapshot.getFullPathName());
        }
       #else
        juce::ChildProcess capture;
        const juce::StringArray command { "import", "-window", "0x" + windowId, options.snapshot.getFullPathName() };
        if (peer == nullptr || ! capture.start (command))
            exitCode = fail ("cannot run ImageMagick's import to capture the window");
        else
        {
            const auto output = capture.readAllProcessOutput();
            capture.waitForProcessToFinish (20000);
            if (capture.getExitCode() != 0 || ! options.snapshot.existsAsFile())
                exitCode = fail ("capturing the window failed: " + output.trim());
        }
       #endif
        if (exitCode == 0)
            std::cout << "Wrote " << options.snapshot.getFullPathName() << " (" << bounds.getWidth() << " x "
                      << bounds.getHeight() << ")" << std::endl;
        window.removeFromDesktop();
    }
    instance->releaseResources();
    return exitCode;
}

} // namespace veskhost
