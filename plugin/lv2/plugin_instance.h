#pragma once

#include "plugin/lv2/message_thread.h"
#include "plugin/lv2/port_layout.h"
#include "plugin/processor.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace vesklv2
{

// One LV2 plug-in instance: the product's processor behind control ports. Each
// parameter port sets its parameter when the host changes the port's value, a value
// outside the port's range clamped, NaN as the default; the enable port drives the
// bypass parameter; the latency port reports the processor's latency; instruments
// take MIDI from an atom port. The state is the processor's own (the bytes of the
// VST3 state).
//
// run() never locks, allocates or waits: a port value reaches the processor at once
// as the value its audio cycle reads, and reaches the JUCE parameter (whose
// listeners lock and allocate: the editor, the parameter tree) on the message thread
// shortly after, and before any state is saved or restored.
class PluginInstance
{
public:
    PluginInstance (int productId, const char* uri, double sampleRate, const LV2_Feature* const* features);
    ~PluginInstance();

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t frames) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              const LV2_Feature* const* features);

    veskplugin::Processor& getProcessor() noexcept { return *processor; }
    const PortLayout& getPorts() const noexcept { return ports; }
    MessageThread& getMessageThread() noexcept { return *messages; }

    // True on a thread while it passes the host's port values to the parameters:
    // the UI does not echo those back to the host.
    static bool isApplyingHostValues() noexcept;

    // Hands the host's latest port values to the parameters; on the message thread.
    void publishHostValues();

private:
    void applyControlPorts() noexcept;
    void takeHostValue (int index, float value) noexcept;
    juce::RangedAudioParameter& parameterAt (int index) const noexcept;
    void publishBeforeState();
    void processStretch (uint32_t offset, uint32_t frames) noexcept;
    const LV2_URID_Map* mapOf (const LV2_Feature* const* features) const noexcept;
    bool restoreEarlierState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, const LV2_URID_Map& useMap);

    // First: the message manager must exist before the processor is built.
    juce::SharedResourcePointer<MessageThread> messages;
    const PortLayout ports;
    std::unique_ptr<veskplugin::Processor> processor;
    // The descriptor's parameters, then bypass (at parameterCount).
    std::array<juce::RangedAudioParameter*, vesksuite::maxParameters + 1> parameters {};
    const double sampleRate;
    const std::string earlierStateKey;

    std::array<const float*, 2> audioIn {};
    std::array<float*, 2> audioOut {};
    std::array<const float*, vesksuite::maxParameters> parameterPorts {};
    const float* enablePort = nullptr;
    float* latencyPort = nullptr;
    const LV2_Atom_Sequence* midiPort = nullptr;
    const float* freeWheelingPort = nullptr;
    bool freeWheeling = false;

    // The port values last passed on; a port is applied again only when its host
    // moves it. After a restored state they are adopted without applying, so the
    // state's values hold until the host moves a port.
    std::array<float, vesksuite::maxParameters + 1> lastApplied {};
    bool firstRun = true;
    std::atomic<bool> adoptPortValues { false };

    // Per parameter (bypass last): the value the processor's audio cycle reads, the
    // host's latest value, and whether the parameter has yet to be given it.
    std::array<std::atomic<float>*, vesksuite::maxParameters + 1> processorValues {};
    std::array<std::atomic<float>, vesksuite::maxParameters + 1> hostValues {};
    std::array<std::atomic<bool>, vesksuite::maxParameters + 1> unpublished {};
    std::unique_ptr<juce::Timer> publisher;

    const LV2_URID_Map* map = nullptr;
    LV2_URID midiEventType = 0;
    int maximumBlock = 0;
    juce::AudioBuffer<float> stretch;
    juce::MidiBuffer midi;
};

} // namespace vesklv2
