/*
 * Sets up a processor for one product id and answers the host's standing questions about buses,
 * tail, MIDI and bypass. Most answers turn on whether the product is an instrument. The
 * constructor ties parameters, engine and on-screen keyboard together before the host's first
 * prepare.
 */
#include "plugin/processor.h"

#include "plugin/host_controllers.h"
#include "plugin/parameter_layout.h"

namespace veskplugin
{

juce::AudioProcessor::BusesProperties Processor::busesFor (int productId)
{
    BusesProperties buses;
    if (! vesksuite::isInstrumentProduct (productId))
        buses = buses.withInput ("Input", juce::AudioChannelSet::stereo(), true);
    return buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

Processor::Processor (int id) : Processor (id, createEngine (id)) {}

// Members initialise in declaration order: descriptor and undoManager come before parameterTree,
// which needs both.
Processor::Processor (int id, std::unique_ptr<Engine> engineToUse)
    : juce::AudioProcessor (busesFor (id)),
      engine (std::move (engineToUse)),
      productId (id),
      descriptor (vesksuite::describeProduct (id)),
      parameterTree (*this, &undoManager, "VeskState", makeParameterLayout (id, descriptor))
{
    jassert (engine != nullptr);

    // The value pointers are looked up by id once and kept, so later reads need no search by name.
    for (int n = 0; n < descriptor.parameterCount; ++n)
        parameterValues[(size_t) n] = parameterTree.getRawParameterValue (descriptor.parameters[n].id);
    bypassValue = parameterTree.getRawParameterValue (bypassParameterId);
    rememberPresetValues();
    if (vesksuite::isInstrumentProduct (productId))
        HostControllers::addTo (*this, pitchWheelParameter, sustainPedalParameter);
    keyboardState.addListener (&keyboardQueue);

    // Some hosts ask for the latency once, before they activate the plug-in: announce
    // the product's latency at the default rate now; prepare announces it again.
    engine->prepare (sampleRate);
    // sampleRate still holds its initial 48000 here, so this is the latency in samples at 48 kHz.
    setLatencySamples (engine->latency());
    engine->reset();
}

Processor::~Processor()
{
    // keyboardQueue is declared after keyboardState and so is destroyed first; without this,
    // keyboardState would keep a pointer to a dead listener.
    keyboardState.removeListener (&keyboardQueue);
}

const juce::String Processor::getName() const
{
    return juce::String ("Vesk ") + descriptor.name;
}

double Processor::getTailLengthSeconds() const
{
    // This range is tested first, so an instrument with an id from 31 to 40 would report 30
    // seconds, not 10.
    if (productId >= 31 && productId <= 40)
        return 30.0;
    if (vesksuite::isInstrumentProduct (productId))
        return 10.0;
    return 0.0;
}

bool Processor::acceptsMidi() const
{
    return vesksuite::isInstrumentProduct (productId);
}

juce::AudioProcessorParameter* Processor::getBypassParameter() const
{
    return parameterTree.getParameter (bypassParameterId);
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return createEditorFor (*this);
}

juce::int32 Processor::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    if (vesksuite::isInstrumentProduct (productId))
        return HostControllers::queryMidiMapping (iid, obj);
    *obj = nullptr;
    // A non-zero result with a null pointer tells the host that effects offer no such interface.
    return -1;
}

juce::int32 Processor::queryIAudioProcessor (const Steinberg::TUID iid, void** obj)
{
    return queryIEditController (iid, obj);
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    if (vesksuite::isInstrumentProduct (productId))
        return true;
    // Effects need equal layouts on both sides: mono to mono passes, mono to stereo is refused.
    return layouts.getMainInputChannelSet() == output;
}

} // namespace veskplugin
