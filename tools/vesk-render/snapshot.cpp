/*
 * Hosts a plug-in's editor in a desktop window, optionally feeds the plug-in audio, and saves a
 * picture of the window. runSnapshot reads the inputs, loads and prepares the instance and wraps
 * its editor in EditorWindow; InputPlayer then pushes audio through processBlock between runs of
 * the message loop, so processing and painting take turns on one thread. Failures before the
 * window opens return at once through fail, while later ones are kept in exitCode so that the
 * teardown still runs.
 */
#include "vesk-render/snapshot.h"

#include "vesk-render/hosted_product.h"
#include "vesk-render/impulse_import.h"
#include "vesk-render/parameter_settings.h"
#include "vesk-render/plugin_host.h"
#include "vesk-render/render_inputs.h"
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
    // Owned here because createEditorIfNeeded leaves deletion to its caller; the editor must be
    // gone before the plug-in instance is.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The last stretch of the input plays while the window is open, at the pace of
// real time, so the editor's meters, waveform and spectrum take it in as a user
// would see them; what comes before runs through at once.
constexpr double pacedSeconds = 2.0;

// Keeps its place in the input between calls. The instance is only referenced and must outlive the
// player; the audio is moved in.
class InputPlayer
{
public:
    InputPlayer (juce::AudioPluginInstance& p, juce::AudioBuffer<float> in, int block)
        : instance (p), input (std::move (in)), blockSize (block),
          buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), block)
    {
    }

    // Runs everything up to `endSample` through the module.
    void playUntil (juce::int64 endSample)
    {
        // Runs whole blocks, so position can pass endSample and the next call does less: with
        // blocks of 512, an end of 1600 takes four blocks to 2048, and an end of 3200 then takes
        // three more to 3584. A negative or already passed end does nothing.
        for (; position < juce::jmin (endSample, (juce::int64) input.getNumSamples()); position += blockSize)
        {
            const int n = (int) juce::jmin ((juce::int64) blockSize, (juce::int64) input.getNumSamples() - position);
            // Borrows buffer's memory at length n, which is short only for the input's last block.
            // It has room for the larger of the two channel counts because processBlock works in
            // place.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            block.clear();
            // Channels beyond the input's last one repeat it, so mono audio reaches both sides of
            // a stereo module.
            for (int ch = 0; ch < juce::jmin (instance.getTotalNumInputChannels(), block.getNumChannels()); ++ch)
                block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), (int) position, n);
            juce::MidiBuffer midi;
            instance.processBlock (block, midi);
        }
    }

    juce::int64 length() const noexcept { return input.getNumSamples(); }

private:
    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> input;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::int64 position = 0;
};
} // namespace

void prepareForWindows()
{
    // JUCE takes a non-null pointer here as the sign of a standalone application; the function's
    // own null result means there is no application object.
    juce::JUCEApplicationBase::createInstance = &noApplication;
}

int runSnapshot (const RenderOptions& options, const juce::File& defaultBundle)
{
    juce::String error;

    // The input to play first, if any, and the stored state.
    auto inputs = readRenderInputs (options, options.snapshotInput, error);
    if (! inputs)
        return fail (error);
    auto& input = inputs->audio;
    const double rate = inputs->rate;

    const auto bundle = options.plugin != juce::File() ? options.plugin : defaultBundle;
    auto instance = loadBundle (bundle, rate, options.blockSize, error);
    if (instance == nullptr)
        return fail (error);
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("no display: run under an X server, for example xvfb-run");

    // The state first, then the settings on top of it, as a render takes them.
    applyStartingPoint (*instance, options, inputs->state, rate, error);
    if (error.isNotEmpty())
        return fail (error);

    // Must precede any processBlock call, with the same block size that InputPlayer later uses as
    // its maximum.
    instance->prepareToPlay (rate, options.blockSize);
    auto* editor = instance->createEditorIfNeeded();
    if (editor == nullptr)
        return fail ("the plug-in has no editor");

    int exitCode = 0;
    {
        // The inner scope destroys the window, and the editor with it, before releaseResources and
        // before the instance goes.
        EditorWindow window (editor);
        window.setTopLeftPosition (0, 0);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        // Nothing else dispatches messages here, so the editor gets this second to open and paint.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

        if (input)
        {
            InputPlayer player (*instance, std::move (*input), options.blockSize);
            const auto paced = (juce::int64) (pacedSeconds * rate);
            // For input shorter than the paced stretch this end is negative and nothing runs
            // ahead; the loop below then starts from 0.
            player.playUntil (player.length() - paced);
            // A thirtieth of a second at a time, the editor's own tick.
            const auto step = (juce::int64) (rate / 30.0);
            for (auto end = juce::jmax ((juce::int64) 0, player.length() - paced); end < player.length();)
            {
                end += step;
                player.playUntil (end);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (33);
            }
            // Leaves time for the last blocks to show up in the picture.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }

        const auto bounds = window.getScreenBounds();
        auto* peer = window.getPeer();
        const auto windowId = juce::String::toHexString ((juce::pointer_sized_int) (peer != nullptr ? peer->getNativeHandle() : nullptr));
        options.snapshot.getParentDirectory().createDirectory();

       #if JUCE_WINDOWS
        juce::ignoreUnused (windowId);
        const auto picture = peer != nullptr ? captureNativeWindow (peer->getNativeHandle()) : juce::Image();
        // FileOutputStream appends to an existing file, so an old picture has to go first.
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
            // Reads until the process closes its output, before waiting for it, so a full pipe
            // cannot stall it.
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
