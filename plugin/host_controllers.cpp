#include "plugin/host_controllers.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

namespace veskplugin
{
namespace
{
using namespace Steinberg;

// The map holds no state of its own, so one instance for the whole module serves
// every controller; a host may keep its reference for as long as it likes.
class ControllerMap final : public Vst::IMidiMapping
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IMidiMapping_iid) || FUnknownPrivate::iidEqual (iid, FUnknown_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getMidiControllerAssignment (int32 busIndex, int16, Vst::CtrlNumber number, Vst::ParamID& id) override
    {
        if (busIndex != 0)
            return kResultFalse;
        if (number == Vst::kPitchBend)
            id = HostControllers::vst3ParameterNumber (HostControllers::pitchWheelId);
        else if (number == Vst::kCtrlSustainOnOff)
            id = HostControllers::vst3ParameterNumber (HostControllers::sustainPedalId);
        else
            return kResultFalse;
        return kResultTrue;
    }
};
} // namespace

void HostControllers::addTo (juce::AudioProcessor& processor, juce::AudioParameterFloat*& pitchWheel,
                             juce::AudioParameterFloat*& sustainPedal)
{
    const auto notAutomatable = juce::AudioParameterFloatAttributes().withAutomatable (false);
    // A host sends the wheel as its 14-bit value over 16383 and a controller as its
    // value over 127; the centre of the wheel is 8192.
    auto wheel = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { pitchWheelId, 1 }, "Pitch Wheel",
                                                              juce::NormalisableRange<float> (0.0f, 1.0f), 8192.0f / 16383.0f,
                                                              notAutomatable);
    auto pedal = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { sustainPedalId, 1 }, "Sustain Pedal",
                                                              juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
                                                              notAutomatable);
    pitchWheel = wheel.get();
    sustainPedal = pedal.get();
    processor.addParameter (wheel.release());
    processor.addParameter (pedal.release());
}

juce::uint32 HostControllers::vst3ParameterNumber (const char* id) noexcept
{
    // The VST3 client numbers a parameter by the hash of its id, top bit cleared.
    return (juce::uint32) juce::String (id).hashCode() & 0x7fffffffu;
}

juce::int32 HostControllers::queryMidiMapping (const TUID iid, void** obj)
{
    static ControllerMap map;
    return map.queryInterface (iid, obj) == kResultOk ? kResultOk : -1;
}

} // namespace veskplugin
