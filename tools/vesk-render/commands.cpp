/*
 * Carries out two commands, each returning a process exit code: one prints a plug-in's description
 * as JSON, the other renders audio or notes through it into a WAV file. Both get the module from
 * load and call prepare before they read its latency, which arrives through the message thread. A
 * render reads its inputs first, because they settle the rate at which the module is loaded, then
 * applies the starting state, streams the blocks and cuts the latency off the front. Failures are
 * passed along as a string and end in fail.
 */
#include "vesk-render/commands.h"

#include "vesk-render/audio_files.h"
#include "vesk-render/demo_signal.h"
#include "vesk-render/hosted_product.h"
#include "vesk-render/impulse_import.h"
#include "vesk-render/note_events.h"
#include "vesk-render/parameter_settings.h"
#include "vesk-render/plugin_host.h"
#include "vesk-render/progress.h"
#include "vesk-render/render_inputs.h"

#include "plugin/file_replace.h"

#include <iostream>

namespace veskhost
{

namespace
{
// Returns the exit code as well, so that a caller can report and leave in one statement. It writes
// to standard error, apart from the JSON on standard output.
int fail (const juce::String& message)
{
    std::cerr << "vesk-render: " << message << std::endl;
    return 1;
}

juce::var busesOf (juce::AudioPluginInstance& instance, bool isInput)
{
    juce::Array<juce::var> list;
    for (int b = 0; b < instance.getBusCount (isInput); ++b)
    {
        auto* bus = instance.getBus (isInput, b);
        // No delete is needed: the object is reference counted, and the var made below takes hold
        // of it.
        auto* obj = new juce::DynamicObject();
        obj->setProperty ("name", bus->getName());
        obj->setProperty ("channels", bus->getNumberOfChannels());
        obj->setProperty ("enabled", bus->isEnabled());
        list.add (juce::var (obj));
    }
    return list;
}

// The module reports a new latency from its prepare through the host's component
// handler, which delivers it on the message thread: let that happen.
void prepare (juce::AudioPluginInstance& instance, double rate, int block)
{
    instance.prepareToPlay (rate, block);
    // Has to run on the message thread. Without these 50 ms getLatencySamples could still give the
    // old figure, and a render would be trimmed by the wrong amount.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

std::unique_ptr<juce::AudioPluginInstance> load (const RenderOptions& options, const juce::File& defaultBundle,
                                                 double rate, juce::String& error)
{
    // A plug-in named in the options wins over the default bundle.
    const auto bundle = options.plugin != juce::File() ? options.plugin : defaultBundle;
    return loadBundle (bundle, rate, options.blockSize, error);
}
} // namespace

int runInfo (const RenderOptions& options, const juce::File& defaultBundle)
{
    juce::String error;
    auto instance = load (options, defaultBundle, options.sampleRate.value_or (48000.0), error);
    if (instance == nullptr)
        return fail (error);

    // Latency and tail can depend on the rate, so the plug-in is prepared before they are read.
    prepare (*instance, options.sampleRate.value_or (48000.0), options.blockSize);
    const auto product = identifyProduct (*instance);
    const auto description = instance->getPluginDescription();

    auto* root = new juce::DynamicObject();
    root->setProperty ("name", instance->getName());
    root->setProperty ("vendor", description.manufacturerName);
    root->setProperty ("version", description.version);
    root->setProperty ("category", description.category);
    root->setProperty ("isInstrument", description.isInstrument);
    root->setProperty ("productId", product.productId);
    root->setProperty ("inputs", busesOf (*instance, true));
    root->setProperty ("outputs", busesOf (*instance, false));
    root->setProperty ("latencySamples", instance->getLatencySamples());
    root->setProperty ("tailSeconds", instance->getTailLengthSeconds());
    root->setProperty ("acceptsMidi", instance->acceptsMidi());

    // What a host offers the user: the automatable parameters. A plug-in's
    // controller inputs (an instrument's pitch wheel and sustain pedal, which VST3
    // hosts deliver as parameter changes) are listed apart by name.
    juce::Array<juce::var> parameters, controllers;
    for (const auto& p : product.parameters)
    {
        // Programs are listed by name further down, so the parameter that selects them is left
        // out.
        if (p.isProgramChange)
            continue;
        if (! p.parameter->isAutomatable())
        {
            controllers.add (p.parameter->getName (64));
            continue;
        }
        auto* obj = new juce::DynamicObject();
        // The host's default lies between 0 and 1. It is used for the display text, and as the
        // plain value when the catalogue does not know the parameter.
        const float normalised = p.parameter->getDefaultValue();
        obj->setProperty ("id", p.id);
        obj->setProperty ("name", p.parameter->getName (64));
        obj->setProperty ("default", p.parameter->getText (normalised, 64));
        // Through the float's shortest decimal form, so 0.35 prints as 0.35.
        const auto plainDefault = juce::String (p.inCatalogue ? p.spec.defaultValue : normalised).getDoubleValue();
        obj->setProperty ("value", plainDefault);
        // Range and unit come from the catalogue alone; any other parameter is listed without
        // them.
        if (p.inCatalogue)
        {
            obj->setProperty ("minimum", juce::String (p.spec.minimum).getDoubleValue());
            obj->setProperty ("maximum", juce::String (p.spec.maximum).getDoubleValue());
            obj->setProperty ("unit", juce::String (p.spec.unit));
        }
        parameters.add (juce::var (obj));
    }
    root->setProperty ("parameters", parameters);
    root->setProperty ("controllers", controllers);
    juce::Array<juce::var> programs;
    for (int n = 0; n < instance->getNumPrograms(); ++n)
        programs.add (instance->getProgramName (n));
    root->setProperty ("programs", programs);
    instance->releaseResources();

    std::cout << juce::JSON::toString (juce::var (root)) << std::endl;
    return 0;
}

int runRender (const RenderOptions& options, const juce::File& defaultBundle)
{
    juce::String error;

    auto inputs = readRenderInputs (options, options.input, error);
    if (! inputs)
        return fail (error);
    // A reference, so the demo signal made further down lands in inputs->audio as well.
    auto& input = inputs->audio;
    const double rate = inputs->rate;

    std::optional<juce::MidiMessageSequence> notes;
    if (options.notes.isNotEmpty())
        notes = parseNotes (options.notes, error);
    else if (options.midiFile != juce::File())
        notes = readMidiFile (options.midiFile, error);
    // Catches bad notes or an unreadable MIDI file before the plug-in is loaded. The check goes by
    // the error text and not by the optional, which is also empty when no notes were asked for.
    if (error.isNotEmpty())
        return fail (error);

    auto instance = load (options, defaultBundle, rate, error);
    if (instance == nullptr)
        return fail (error);

    // No input channels is what counts as an instrument here. It is settled before the mono layout
    // is applied.
    const bool instrument = instance->getTotalNumInputChannels() == 0;
    if (options.mono)
    {
        auto layout = instance->getBusesLayout();
        for (auto& set : layout.inputBuses) set = juce::AudioChannelSet::mono();
        for (auto& set : layout.outputBuses) set = juce::AudioChannelSet::mono();
        if (! instance->setBusesLayout (layout))
            return fail ("the plug-in refuses a mono layout");
    }

    const auto product = applyStartingPoint (*instance, options, inputs->state, rate, error);
    if (error.isNotEmpty())
        return fail (error);

    // With nothing given, an effect gets a test signal and an instrument gets a phrase, so a
    // render without inputs still has something to process.
    if (! input && ! instrument)
        input = makeDemoSignal (rate, options.seconds.value_or (4.0));
    if (! notes && instrument)
        notes = makeDemoPhrase (product.productId);

    // An explicit length wins, then the length of the input, then the end of the last note plus a
    // second for its release, and otherwise 4 seconds. At 48 kHz those 4 seconds are 192000
    // samples.
    double seconds = 4.0;
    if (options.seconds)
        seconds = *options.seconds;
    else if (input)
        seconds = input->getNumSamples() / rate;
    else if (notes && notes->getNumEvents() > 0)
        seconds = notes->getEndTime() + 1.0;
    const auto length = (juce::int64) std::llround (seconds * rate);

    const int block = options.blockSize;
    prepare (*instance, rate, block);
    instance->setNonRealtime (true);

    // The output is aligned with the input, as a workstation's offline bounce is: the
    // plug-in's reported latency is rendered past the end and cut from the start.
    const int latency = juce::jmax (0, instance->getLatencySamples());
    // With a length of 192000 and a latency of 256 the plug-in runs for 192256 samples; the extra
    // ones push out the delayed end.
    const auto total = length + latency;
    const int inChannels = instance->getTotalNumInputChannels();
    const int outChannels = instance->getTotalNumOutputChannels();
    // processBlock works in place, so the buffer needs room for whichever side has more channels,
    // and at least one.
    juce::AudioBuffer<float> buffer (juce::jmax (inChannels, outChannels, 1), block);
    juce::AudioBuffer<float> output (juce::jmax (1, outChannels), (int) length);
    output.clear();
    juce::MidiBuffer midi;
    int nextEvent = 0;

    Progress progress (total);
    for (juce::int64 pos = 0; pos < total; pos += block)
    {
        const int n = (int) juce::jmin<juce::int64> (block, total - pos);
        // The last block may be shorter. Its size never exceeds the first, so the storage is kept
        // and not allocated again.
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        if (input)
        {
            for (int ch = 0; ch < inChannels; ++ch)
            {
                // Surplus plug-in channels repeat the last one of the file, so a mono file feeds
                // both sides of a stereo effect.
                const int src = juce::jmin (ch, input->getNumChannels() - 1);
                for (int i = 0; i < n; ++i)
                {
                    const auto at = pos + i;
                    float v = 0.0f;
                    // Past the end of the input the plug-in hears silence, which covers the
                    // latency and any longer length asked for.
                    if (at < input->getNumSamples())
                    {
                        // The mono mix is an average, not a sum: 0.5 on the left and 0.3 on the
                        // right give 0.4.
                        if (options.mono && input->getNumChannels() > 1)
                            for (int c = 0; c < input->getNumChannels(); ++c)
                                v += input->getSample (c, (int) at) / (float) input->getNumChannels();
                        else
                            v = input->getSample (src, (int) at);
                    }
                    buffer.setSample (ch, i, v);
                }
            }
        }

        midi.clear();
        if (notes)
        {
            // nextEvent carries over between blocks, so an event is sent once. This relies on the
            // sequence being in time order.
            for (; nextEvent < notes->getNumEvents(); ++nextEvent)
            {
                const auto& m = notes->getEventPointer (nextEvent)->message;
                const auto at = (juce::int64) std::llround (m.getTimeStamp() * rate);
                // The event belongs to a later block. Leaving before the increment keeps it for
                // then.
                if (at >= pos + n)
                    break;
                // The offset counts from the start of the block: at 48 kHz with blocks of 512, an
                // event at 0.02 s is sample 960, offset 448 of the second block. A time before
                // zero is moved to the start.
                midi.addEvent (m, (int) juce::jmax<juce::int64> (0, at - pos));
            }
        }

        instance->processBlock (buffer, midi);

        for (int i = 0; i < n; ++i)
        {
            // With a latency of 256, rendered sample 256 becomes output sample 0, and those before
            // it are dropped.
            const auto at = pos + i - latency;
            if (at >= 0 && at < length)
                for (int ch = 0; ch < output.getNumChannels(); ++ch)
                    output.setSample (ch, (int) at, buffer.getSample (ch, i));
        }
        progress.update (pos + n);
    }
    progress.finish();
    instance->releaseResources();

    // The state is read after the render, so it holds whatever the run left in the plug-in. If it
    // cannot be written, the command stops before the WAV file is made.
    if (options.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        if (! veskplugin::replaceFileContents (options.stateOut, state.getData(), state.getSize()))
            return fail ("cannot write state file " + options.stateOut.getFullPathName());
    }

    if (! writeFloatWav (options.output, output, rate, error))
        return fail (error);
    return 0;
}

} // namespace veskhost
