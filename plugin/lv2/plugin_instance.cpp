#include "plugin/lv2/plugin_instance.h"

#include "plugin/parameter_layout.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vesklv2
{
namespace
{
thread_local bool applyingHostValues = false;

// The longest stretch handed to the processor at once. A host may run blocks of any
// length, announced or not; longer ones are processed in stretches of this size.
constexpr int stretchLimit = 8192;
constexpr int defaultStretch = 4096;
constexpr std::size_t midiBytes = 32768;
// What a MidiBuffer stores before each event's bytes: its time and its size.
constexpr int midiEventHeader = (int) (sizeof (int32_t) + sizeof (uint16_t));

const void* featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features == nullptr)
        return nullptr;
    for (auto* const* f = features; *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

bool sameValue (float a, float b) noexcept
{
    return a == b || (std::isnan (a) && std::isnan (b));
}

// How often the host's port values are handed on to the parameters: the editor's
// controls follow within this.
constexpr int publishInterval = 20;

class Publisher final : public juce::Timer
{
public:
    explicit Publisher (PluginInstance& instanceIn) : instance (instanceIn) {}
    void timerCallback() override { instance.publishHostValues(); }

private:
    PluginInstance& instance;
};
} // namespace

bool PluginInstance::isApplyingHostValues() noexcept
{
    return applyingHostValues;
}

PluginInstance::PluginInstance (int productId, const char* uri, double rate, const LV2_Feature* const* features)
    : ports (portLayoutOf (productId)),
      sampleRate (rate),
      earlierStateKey (std::string (uri) + ":StateString")
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    processor = veskplugin::createProcessor (productId);
    for (int n = 0; n < ports.parameterCount; ++n)
    {
        const auto* id = processor->descriptor.parameters[n].id;
        parameters[(size_t) n] = processor->parameterTree.getParameter (id);
        processorValues[(size_t) n] = processor->parameterTree.getRawParameterValue (id);
    }
    parameters[(size_t) ports.parameterCount] = processor->parameterTree.getParameter (veskplugin::bypassParameterId);
    processorValues[(size_t) ports.parameterCount] = processor->parameterTree.getRawParameterValue (veskplugin::bypassParameterId);
    lastApplied.fill (std::numeric_limits<float>::quiet_NaN());

    map = mapOf (features);
    if (map != nullptr)
        midiEventType = map->map (map->handle, LV2_MIDI__MidiEvent);

    // The host's bound on block lengths, where it tells one.
    maximumBlock = defaultStretch;
    if (const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
        options != nullptr && map != nullptr)
    {
        const auto maxBlock = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
        const auto intType = map->map (map->handle, LV2_ATOM__Int);
        for (auto* o = options; o->key != 0 || o->value != nullptr; ++o)
            if (o->key == maxBlock && o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
                maximumBlock = juce::jlimit (1, stretchLimit, *static_cast<const int32_t*> (o->value));
    }
    stretch.setSize (2, maximumBlock);
    midi.ensureSize (midiBytes);

    messages->call ([this]
                    {
                        publisher = std::make_unique<Publisher> (*this);
                        publisher->startTimer (publishInterval);
                    });
}

PluginInstance::~PluginInstance()
{
    // The parameter tree's timer and the processor's listeners belong to the message
    // thread; the processor goes first, the thread (if this was the last user) after.
    messages->call ([this] { publisher.reset(); });
    processor.reset();
}

const LV2_URID_Map* PluginInstance::mapOf (const LV2_Feature* const* features) const noexcept
{
    return static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
}

void PluginInstance::connect (uint32_t port, void* data) noexcept
{
    const int index = (int) port;
    if (index < ports.audioInputs)
        audioIn[(size_t) index] = static_cast<const float*> (data);
    else if (index >= ports.firstAudioOutput && index < ports.firstAudioOutput + 2)
        audioOut[(size_t) (index - ports.firstAudioOutput)] = static_cast<float*> (data);
    else if (ports.isParameter (index))
        parameterPorts[(size_t) (index - ports.firstParameter)] = static_cast<const float*> (data);
    else if (index == ports.enable)
        enablePort = static_cast<const float*> (data);
    else if (index == ports.latency)
        latencyPort = static_cast<float*> (data);
    else if (index == ports.midiInput)
        midiPort = static_cast<const LV2_Atom_Sequence*> (data);
    else if (index == ports.freeWheeling)
        freeWheelingPort = static_cast<const float*> (data);
}

void PluginInstance::activate()
{
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlock);
    processor->prepareToPlay (sampleRate, maximumBlock);
    firstRun = true;
}

void PluginInstance::deactivate()
{
    processor->releaseResources();
}

juce::RangedAudioParameter& PluginInstance::parameterAt (int index) const noexcept
{
    return *parameters[(size_t) index];
}

// The value the parameter itself would come to hold (its range snaps what it is
// given), so the audio runs on the same value before and after it is published.
void PluginInstance::takeHostValue (int index, float plain) noexcept
{
    const auto& parameter = parameterAt (index);
    const float held = parameter.convertFrom0to1 (parameter.convertTo0to1 (
        parameter.convertFrom0to1 (parameter.convertTo0to1 (plain))));
    hostValues[(size_t) index].store (held);
    unpublished[(size_t) index].store (true);
}

void PluginInstance::applyControlPorts() noexcept
{
    const bool adopt = adoptPortValues.exchange (false);
    for (int n = 0; n < ports.parameterCount; ++n)
    {
        const float* port = parameterPorts[(size_t) n];
        if (port == nullptr)
            continue;
        const float value = *port;
        if (sameValue (value, lastApplied[(size_t) n]))
            continue;
        lastApplied[(size_t) n] = value;
        if (adopt)
            continue;
        const auto& spec = processor->descriptor.parameters[n];
        takeHostValue (n, std::isnan (value) ? spec.defaultValue : juce::jlimit (spec.minimum, spec.maximum, value));
    }

    if (enablePort != nullptr && ! sameValue (*enablePort, lastApplied[(size_t) ports.parameterCount]))
    {
        const float value = *enablePort;
        lastApplied[(size_t) ports.parameterCount] = value;
        // Enabled unless the host clearly switches it off; NaN is the default, on.
        const bool bypassed = ! std::isnan (value) && value < 0.5f;
        if (! adopt)
            takeHostValue (ports.parameterCount, bypassed ? 1.0f : 0.0f);
    }

    // Until a value is published, it is put back on every run: publishing may have
    // just set the parameter to an older value of the host's.
    for (int n = 0; n <= ports.parameterCount; ++n)
        if (unpublished[(size_t) n].load())
            processorValues[(size_t) n]->store (hostValues[(size_t) n].load());
}

void PluginInstance::publishHostValues()
{
    for (int n = 0; n <= ports.parameterCount; ++n)
    {
        if (! unpublished[(size_t) n].exchange (false))
            continue;
        const float value = hostValues[(size_t) n].load();
        auto& parameter = parameterAt (n);
        applyingHostValues = true;
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
        applyingHostValues = false;
        // The audio cycle keeps the host's value, whatever the parameter's own round
        // trip made of it (the next run restores a newer one, should there be one).
        processorValues[(size_t) n]->store (value);
        // The parameter tree's value for the audio cycle held it already, so the tree
        // saw no change to store for the state: it is stored here. A host's move is
        // no edit of the user's, so it stays out of the editor's undo history.
        auto entry = processor->parameterTree.state.getChildWithProperty ("id", parameter.paramID);
        if (entry.isValid())
            entry.setProperty ("value", value, nullptr);
    }
}

// A state saved or restored starts from every port value the host has set, whether
// or not the timer has published it yet; the message thread does it, as it does
// everything else that touches the parameter tree's values.
void PluginInstance::publishBeforeState()
{
    messages->call ([this] { publishHostValues(); });
}

void PluginInstance::run (uint32_t frames) noexcept
{
    applyControlPorts();
    // A host exporting a session runs its plug-ins freewheeling: that is offline
    // rendering, where the modulators start afresh as they do in the other format.
    const bool wheeling = freeWheelingPort != nullptr && *freeWheelingPort > 0.5f;
    if (wheeling != freeWheeling)
    {
        freeWheeling = wheeling;
        processor->setNonRealtime (wheeling);
    }
    if (firstRun)
    {
        processor->settleOnTargets();
        firstRun = false;
    }

    for (uint32_t done = 0; done < frames;)
    {
        const auto count = std::min (frames - done, (uint32_t) maximumBlock);
        processStretch (done, count);
        done += count;
    }

    if (latencyPort != nullptr)
        *latencyPort = (float) processor->getLatencySamples();
}

void PluginInstance::processStretch (uint32_t offset, uint32_t frames) noexcept
{
    const int n = (int) frames;
    for (int c = 0; c < 2; ++c)
    {
        const float* in = c < ports.audioInputs ? audioIn[(size_t) c] : nullptr;
        if (in != nullptr)
            std::memcpy (stretch.getWritePointer (c), in + offset, frames * sizeof (float));
        else
            stretch.clear (c, 0, n);
    }

    midi.clear();
    if (midiPort != nullptr && midiEventType != 0)
    {
        LV2_ATOM_SEQUENCE_FOREACH (midiPort, event)
        {
            const auto time = event->time.frames;
            if (event->body.type != midiEventType || time < (int64_t) offset || time >= (int64_t) (offset + frames))
                continue;
            // What does not fit the buffer made ready for it is dropped: growing it
            // here would allocate.
            if (event->body.size == 0 || midi.data.size() + midiEventHeader + (int) event->body.size > (int) midiBytes)
                continue;
            midi.addEvent (LV2_ATOM_BODY_CONST (&event->body), (int) event->body.size, (int) (time - offset));
        }
    }

    juce::AudioBuffer<float> block (stretch.getArrayOfWritePointers(), 2, n);
    {
        // A cabinet response being installed holds the processor for a moment; the
        // audio thread never waits for it and gives silence meanwhile, as a
        // suspended processor does.
        const juce::ScopedTryLock lock (processor->getCallbackLock());
        if (lock.isLocked() && ! processor->isSuspended())
            processor->processBlock (block, midi);
        else
            block.clear();
    }

    for (int c = 0; c < 2; ++c)
        if (float* out = audioOut[(size_t) c])
            std::memcpy (out + offset, block.getReadPointer (c), frames * sizeof (float));
}

LV2_State_Status PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle,
                                       const LV2_Feature* const* features)
{
    const auto* useMap = mapOf (features) != nullptr ? mapOf (features) : map;
    if (useMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    publishBeforeState();
    juce::MemoryBlock bytes;
    processor->getStateInformation (bytes);
    return store (handle, useMap->map (useMap->handle, stateKeyUri), bytes.getData(), bytes.getSize(),
                  useMap->map (useMap->handle, LV2_ATOM__Chunk), LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                          const LV2_Feature* const* features)
{
    const auto* useMap = mapOf (features) != nullptr ? mapOf (features) : map;
    if (useMap == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    publishBeforeState();
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve (handle, useMap->map (useMap->handle, stateKeyUri), &size, &type, &flags);
    if (data == nullptr)
    {
        if (! restoreEarlierState (retrieve, handle, *useMap))
            return LV2_STATE_ERR_NO_PROPERTY;
        adoptPortValues = true;
        return LV2_STATE_SUCCESS;
    }
    if (type != useMap->map (useMap->handle, LV2_ATOM__Chunk))
        return LV2_STATE_ERR_BAD_TYPE;
    if (size > (size_t) std::numeric_limits<int>::max() || ! processor->restoreState (data, (int) size))
        return LV2_STATE_ERR_UNKNOWN;
    adoptPortValues = true;
    return LV2_STATE_SUCCESS;
}

// Sessions saved with the suite's earlier LV2 builds hold the same state bytes as
// text, in JUCE's Base64 form, under the plug-in's URI and ":StateString".
bool PluginInstance::restoreEarlierState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                          const LV2_URID_Map& useMap)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve (handle, useMap.map (useMap.handle, earlierStateKey.c_str()), &size, &type, &flags);
    if (data == nullptr || type != useMap.map (useMap.handle, LV2_ATOM__String) || size > (size_t) std::numeric_limits<int>::max())
        return false;
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (data), (int) strnlen (static_cast<const char*> (data), size))))
        return false;
    return processor->restoreState (bytes.getData(), (int) bytes.getSize());
}

} // namespace vesklv2
