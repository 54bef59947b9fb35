/*
 * Feeds MIDI and host parameter changes to instrument processors and checks the pitch, the held
 * voices and the silence that follow. The fixture renders 256-frame blocks and returns the left
 * channel, which is measured for pitch or compared with exact zero, while the engine's voices are
 * read directly. Engine state carries over from one play() call to the next, so the order of calls
 * within a test matters. The last test checks the VST3 mapping that leads a host to the two
 * controller parameters.
 */
#include "plugin/host_controllers.h"
#include "plugin/processor.h"

#include "engines/instrument/instrument_engine.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::HostControllers;
using veskplugin::Processor;

namespace
{

// An instrument processor with its real engine, prepared at 48 kHz.
struct Instrument
{
    explicit Instrument (int id) : processor (id) { processor.prepareToPlay (48000.0, 256); }

    const vesksuite::InstrumentEngine& engine()
    {
        // The reference cast throws std::bad_cast if the processor holds another kind of engine,
        // so a wrong id stops the test at once.
        return dynamic_cast<veskplugin::Model<vesksuite::InstrumentEngine>&> (processor.getEngine()).get();
    }

    // Plays `blocks` blocks of 256 frames; the MIDI goes into the first one.
    std::vector<float> play (juce::MidiBuffer midi, int blocks = 1)
    {
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            processor.processBlock (buffer, midi);
            // Without this the same note-ons would start again in each block. The buffer was
            // passed by value, so the caller's copy is untouched.
            midi.clear();
            for (int i = 0; i < 256; ++i)
                left.push_back (buffer.getSample (0, i));
        }
        return left;
    }

    // Takes a normalised value from 0 to 1. An id that matches no parameter changes nothing and
    // raises no failure.
    void setControl (const char* id, float value)
    {
        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == id)
                p->setValueNotifyingHost (value);
    }

    int soundingVoices()
    {
        // A voice counts while its note is 0 or higher; a negative note marks a free voice.
        int count = 0;
        for (int i = 0; i < vesksuite::InstrumentEngine::voiceCount; ++i)
            count += engine().voice (i).note >= 0 ? 1 : 0;
        return count;
    }

    Processor processor;
};

juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
{
    // Each message gets its own sample position, 0, 1, 2 and so on, which keeps the given order
    // and puts short lists at the start of the first block.
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, position++);
    return midi;
}

// Averages the pitch over the rising zero crossings after `skip`, assuming 48 kHz. Crossings at
// 100, 209.09 and 318.18 are two periods in 218.18 samples, so 2 * 48000 / 218.18 = 440 Hz. It
// needs at least two crossings: with one, the division is 0 by 0.
double measuredFrequency (const std::vector<float>& x, std::size_t skip)
{
    double first = -1.0, last = 0.0;
    int count = 0;
    for (std::size_t i = skip + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Places the crossing between two samples by a straight line: -0.25 followed by 0.75
            // crosses 0.25 of a sample after i - 1.
            last = double (i - 1) + x[i - 1] / double (x[i - 1] - x[i]);
            if (first < 0.0)
                first = last;
            ++count;
        }
    return (count - 1) * 48000.0 / (last - first);
}

TEST (InstrumentMidi, PitchWheelBendsTheSoundingNote)
{
    Instrument floorBoom (62);
    // The measurement needs one steady pitch, so three controls go to the bottom of their range
    // and sustain to the top.
    floorBoom.processor.parameterTree.getParameter ("drop")->setValueNotifyingHost (0.0f);
    floorBoom.processor.parameterTree.getParameter ("click")->setValueNotifyingHost (0.0f);
    floorBoom.processor.parameterTree.getParameter ("drive")->setValueNotifyingHost (0.0f);
    floorBoom.processor.parameterTree.getParameter ("sustain")->setValueNotifyingHost (1.0f);
    floorBoom.processor.prepareToPlay (48000.0, 256);

    // 100 blocks are 25600 frames, about 0.53 s; the first 4800 are skipped so that the start of
    // the note does not count.
    const auto centre = floorBoom.play (events ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127) }), 100);
    EXPECT_NEAR (measuredFrequency (centre, 4800), 440.0, 0.3);
    // The wheel rests at 8192, so its top, 16383, is 8191 of 8192 parts of the two-semitone range:
    // about 493.88 Hz. No new note is sent, so it is the sounding one that must bend.
    const auto up = floorBoom.play (events ({ juce::MidiMessage::pitchWheel (1, 16383) }), 100);
    EXPECT_NEAR (measuredFrequency (up, 4800), 440.0 * std::pow (2.0, (8191.0 / 8192.0 * 2.0) / 12.0), 0.3);

    // The same through the parameter a VST3 host maps the wheel to.
    floorBoom.setControl (HostControllers::pitchWheelId, 0.0f);
    // The parameter's 0 is the wheel fully down, two whole semitones, which gives about 392.0 Hz.
    const auto down = floorBoom.play ({}, 100);
    EXPECT_NEAR (measuredFrequency (down, 4800), 440.0 * std::pow (2.0, -2.0 / 12.0), 0.3);
}

TEST (InstrumentMidi, SustainPedalHoldsNotesUntilItLifts)
{
    // Both routes to the pedal, the MIDI controller and the host parameter, must give the same
    // result.
    for (bool fromHostParameter : { false, true })
    {
        SCOPED_TRACE (fromHostParameter);
        Instrument knobThrone (55);
        auto pedal = [&] (bool down) {
            if (fromHostParameter)
            {
                knobThrone.setControl (HostControllers::sustainPedalId, down ? 1.0f : 0.0f);
                // The parameter change gets one block to reach the voices, just as the MIDI
                // message does in the other branch.
                knobThrone.play ({});
            }
            else
                knobThrone.play (events ({ juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0) }));
        };

        knobThrone.play (events ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                                   juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) }));
        pedal (true);
        // 400 blocks last about 2.1 s, far longer than the 0.3 s release, so voices still sounding
        // here can only be held by the pedal.
        knobThrone.play (events ({ juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOff (1, 64) }), 400);
        EXPECT_EQ (knobThrone.soundingVoices(), 2);
        EXPECT_TRUE (knobThrone.engine().voice (0).gate);

        // The keys were released long ago, so lifting the pedal alone must close the gate.
        pedal (false);
        EXPECT_FALSE (knobThrone.engine().voice (0).gate);
        const auto tail = knobThrone.play ({}, 100); // release 0.3 s
        EXPECT_EQ (knobThrone.soundingVoices(), 0);
        EXPECT_EQ (tail.back(), 0.0f);
    }
}

TEST (InstrumentMidi, EveryWayOfStoppingEndsEveryNote)
{
    using Stop = std::function<void (Instrument&)>;
    // The notes are played on channel 1 but "all notes off" is sent on channel 3, so it must work
    // across channels. It and "all sound off" get a single block, about 5.3 ms, before exact
    // silence is expected.
    const std::pair<const char*, Stop> stops[] = {
        { "all notes off", [] (Instrument& i) { i.play (events ({ juce::MidiMessage::allNotesOff (3) })); } },
        { "all sound off", [] (Instrument& i) { i.play (events ({ juce::MidiMessage::allSoundOff (1) })); } },
        { "transport stop", [] (Instrument& i) { i.processor.reset(); } },
        { "release", [] (Instrument& i) { i.processor.releaseResources(); } },
        { "note-offs in an empty block",
          [] (Instrument& i) {
              juce::AudioBuffer<float> empty (2, 0);
              // These note-offs arrive with a block of no frames, and must take effect although
              // there is no audio to render.
              auto midi = events ({ juce::MidiMessage::noteOff (1, 48), juce::MidiMessage::noteOff (1, 55),
                                    juce::MidiMessage::noteOff (1, 60) });
              i.processor.processBlock (empty, midi);
              i.play ({}, 150); // the release runs out
          } },
    };
    for (int id : { 55, 56, 57, 62 })
    {
        for (const auto& [name, stop] : stops)
        {
            SCOPED_TRACE (std::string (name) + " on " + std::to_string (id));
            Instrument instrument (id);
            instrument.play (events ({ juce::MidiMessage::noteOn (1, 48, (juce::uint8) 120),
                                       juce::MidiMessage::noteOn (1, 55, (juce::uint8) 120),
                                       juce::MidiMessage::noteOn (1, 60, (juce::uint8) 120) }), 20);
            stop (instrument);
            const auto after = instrument.play ({}, 4);
            EXPECT_EQ (instrument.soundingVoices(), 0);
            // Exact zero, not merely quiet: a voice still fading would fail here.
            for (float x : after)
                ASSERT_EQ (x, 0.0f);
        }
    }
}

TEST (InstrumentMidi, VST3HostsMapOnlyTheWheelAndThePedal)
{
    Processor instrument (57), effect (48);
    void* obj = nullptr;
    // An effect refuses the mapping interface and must leave the pointer null.
    EXPECT_EQ (effect.queryIEditController (Steinberg::Vst::IMidiMapping_iid, &obj), -1);
    EXPECT_EQ (obj, nullptr);
    EXPECT_EQ (instrument.queryIEditController (Steinberg::FUnknown_iid, &obj), Steinberg::kResultOk);
    ASSERT_EQ (instrument.queryIEditController (Steinberg::Vst::IMidiMapping_iid, &obj), Steinberg::kResultOk);
    auto* map = static_cast<Steinberg::Vst::IMidiMapping*> (obj);

    // VST3 counts channels from 0, so these are the first, the tenth and the last.
    for (Steinberg::int16 channel : { 0, 9, 15 })
    {
        Steinberg::Vst::ParamID id = 0;
        EXPECT_EQ (map->getMidiControllerAssignment (0, channel, Steinberg::Vst::kPitchBend, id), Steinberg::kResultTrue);
        EXPECT_EQ (id, HostControllers::vst3ParameterNumber (HostControllers::pitchWheelId));
        EXPECT_EQ (map->getMidiControllerAssignment (0, channel, Steinberg::Vst::kCtrlSustainOnOff, id), Steinberg::kResultTrue);
        EXPECT_EQ (id, HostControllers::vst3ParameterNumber (HostControllers::sustainPedalId));
        // Includes the direct neighbours of the sustain controller, 63 and 65, and 128, just below
        // pitch bend at 129.
        for (Steinberg::Vst::CtrlNumber other : { 0, 1, 7, 11, 63, 65, 120, 123, 128 })
            EXPECT_EQ (map->getMidiControllerAssignment (0, channel, other, id), Steinberg::kResultFalse) << other;
    }
    Steinberg::Vst::ParamID id = 0;
    // Only event bus 0 is mapped, even for a controller that is otherwise known.
    EXPECT_EQ (map->getMidiControllerAssignment (1, 0, Steinberg::Vst::kPitchBend, id), Steinberg::kResultFalse);
}

} // namespace
