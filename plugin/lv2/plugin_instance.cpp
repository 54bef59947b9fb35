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
        parameters[(size_t) n] = processor->parameterTree.getParameter (processor->descriptor.parameters[n].id);
    bypass = processor->getBypassParameter();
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
}

PluginInstance::~PluginInstance()
{
    // The parameter tree's timer and the processor's listeners belong to the message
    // thread; the processor goes first, the thread (if this was the last user) after.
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

void PluginInstance::setParameter (juce::AudioProcessorParameter& parameter, float normalised) noexcept
{
    applyingHostValues = true;
    parameter.setValueNotifyingHost (normalised);
    applyingHostValues = false;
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
        const float plain = std::isnan (value) ? spec.defaultValue : juce::jlimit (spec.minimum, spec.maximum, value);
        auto& parameter = *parameters[(size_t) n];
        setParameter (parameter, parameter.convertTo0to1 (plain));
    }

    if (enablePort != nullptr && ! sameValue (*enablePort, lastApplied.back()))
    {
        const float value = *enablePort;
        lastApplied.back() = value;
        // Enabled unless the host clearly switches it off; NaN is the default, on.
        const bool bypassed = ! std::isnan (value) && value < 0.5f;
        if (! adopt)
            setParameter (*bypass, bypassed ? 1.0f : 0.0f);
    }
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
