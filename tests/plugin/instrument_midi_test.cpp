/*
 * Plays MIDI through complete instrument processors and checks the response twice over: in the
 * rendered samples and in the engine's voices. A helper struct owns the processor, feeds it blocks
 * of 256 frames and hands back the left channel, while free functions turn those samples into a
 * pitch or a largest step. Notes, pedal and wheel stay in force from one call to the next, so the
 * steps inside a test depend on their order. The last test leaves audio aside and asks which
 * controllers a VST3 host is told to map.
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

    // The cast is to a reference, so an engine of another type throws std::bad_cast here instead
    // of giving a null to dereference. The voices read through it are as the last processed block
    // left them.
    const vesksuite::InstrumentEngine& engine()
    {
        return dynamic_cast<veskplugin::Model<vesksuite::InstrumentEngine>&> (processor.getEngine()).get();
    }

    // Plays `blocks` blocks of 256 frames; the MIDI goes into the first one.
    std::vector<float> play (juce::MidiBuffer midi, int blocks = 1)
    {
        // With blocks at 0 nothing is processed: the MIDI is dropped and the result is empty.
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            processor.processBlock (buffer, midi);
            // Without this the same events would be played again in every following block.
            midi.clear();
            for (int i = 0; i < 256; ++i)
                left.push_back (buffer.getSample (0, i));
        }
        return left;
    }

    // Takes a normalised value from 0 to 1, as a host sends it. The search covers the processor's
    // whole parameter list, and an id that matches nothing changes nothing and reports nothing.
    void setControl (const char* id, float value)
    {
        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == id)
                p->setValueNotifyingHost (value);
    }

    // A voice counts while its note is 0 or higher; a negative note marks it free. Voices in a
    // fast fade have their own count, fadingVoiceCount(), so tests for full silence check both.
    int soundingVoices()
    {
        int count = 0;
        for (int i = 0; i < vesksuite::InstrumentEngine::voiceCount; ++i)
            count += engine().voice (i).note >= 0 ? 1 : 0;
        return count;
    }

    Processor processor;
};

// Places the messages one frame apart, at 0, 1, 2 and so on, in the order given.
juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, position++);
    return midi;
}

// Averages over whole periods between the first and last upward zero crossing after skip. It needs
// at least two crossings: with one, the division is 0 by 0.
double measuredFrequency (const std::vector<float>& x, std::size_t skip)
{
    double first = -1.0, last = 0.0;
    int count = 0;
    for (std::size_t i = skip + 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation between the two samples: -0.25 followed by 0.75 puts the
            // crossing 0.25 of a frame after i - 1.
            last = double (i - 1) + x[i - 1] / double (x[i - 1] - x[i]);
            if (first < 0.0)
                first = last;
            ++count;
        }
    // Crossings enclose one period fewer than their number: 441 of them spread over 48000 frames
    // are 440 Hz.
    return (count - 1) * 48000.0 / (last - first);
}

TEST (InstrumentMidi, PitchWheelBendsTheSoundingNote)
{
    Instrument floorBoom (62);
    // These are normalised positions, so 0 and 1 are the ends of each range. They are set before
    // the note starts, which has to hold a steady pitch for the measurement.
    floorBoom.processor.parameterTree.getParameter ("drop")->setValueNotifyingHost (0.0f);
    floorBoom.processor.parameterTree.getParameter ("click")->setValueNotifyingHost (0.0f);
    floorBoom.processor.parameterTree.getParameter ("drive")->setValueNotifyingHost (0.0f);
    floorBoom.processor.parameterTree.getParameter ("sustain")->setValueNotifyingHost (1.0f);
    floorBoom.processor.prepareToPlay (48000.0, 256);

    const auto centre = floorBoom.play (events ({ juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127) }), 100);
    EXPECT_NEAR (measuredFrequency (centre, 4800), 440.0, 0.3);
    const auto up = floorBoom.play (events ({ juce::MidiMessage::pitchWheel (1, 16383) }), 100);
    // The wheel's centre is 8192, so its top, 16383, is 8191/8192 of the two-semitone range: about
    // 493.9 Hz. The note from the previous call is still held, and the first 4800 frames are left
    // out of the measurement.
    EXPECT_NEAR (measuredFrequency (up, 4800), 440.0 * std::pow (2.0, (8191.0 / 8192.0 * 2.0) / 12.0), 0.3);

    // The same through the parameter a VST3 host maps the wheel to.
    floorBoom.setControl (HostControllers::pitchWheelId, 0.0f);
    const auto down = floorBoom.play ({}, 100);
    // Position 0 is the wheel fully down, two whole semitones: about 392.0 Hz.
    EXPECT_NEAR (measuredFrequency (down, 4800), 440.0 * std::pow (2.0, -2.0 / 12.0), 0.3);
}

TEST (InstrumentMidi, SustainPedalHoldsNotesUntilItLifts)
{
    for (bool fromHostParameter : { false, true })
    {
        SCOPED_TRACE (fromHostParameter);
        Instrument knobThrone (55);
        auto pedal = [&] (bool down) {
            if (fromHostParameter)
            {
                knobThrone.setControl (HostControllers::sustainPedalId, down ? 1.0f : 0.0f);
                // Setting the parameter sends no MIDI, so a block is run to let the engine take up
                // the new pedal position before its voices are inspected.
                knobThrone.play ({});
            }
            else
                knobThrone.play (events ({ juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0) }));
        };

        knobThrone.play (events ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                                   juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) }));
        pedal (true);
        // 400 blocks are about 2.1 s, far beyond the 0.3 s release, so voices that had let go at
        // the note-offs would be free by now.
        knobThrone.play (events ({ juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOff (1, 64) }), 400);
        EXPECT_EQ (knobThrone.soundingVoices(), 2);
        EXPECT_TRUE (knobThrone.engine().voice (0).gate);

        pedal (false);
        // The gate closes in the very block that lifts the pedal; the voice itself stays in use
        // until its release has run out, within the 0.53 s played next.
        EXPECT_FALSE (knobThrone.engine().voice (0).gate);
        const auto tail = knobThrone.play ({}, 100); // release 0.3 s
        EXPECT_EQ (knobThrone.soundingVoices(), 0);
        EXPECT_EQ (tail.back(), 0.0f);
    }
}

TEST (InstrumentMidi, EveryWayOfStoppingEndsEveryNote)
{
    // Each way of stopping, and the blocks of 256 frames after which all is silent:
    // all-notes-off releases (0.3 s and less here), all-sound-off and the host's
    // reset fade out within 5 ms, a release of the resources stops at once.
    using Stop = std::function<void (Instrument&)>;
    struct Way
    {
        const char* name;
        Stop stop;
        // Blocks played after the stop and before silence is demanded. 150 blocks are 0.8 s; 0
        // means the very next block must already be silent.
        int settleBlocks;
    };
    // All-notes-off goes out on channel 3 although the notes were played on channel 1, so it has
    // to end notes whatever their channel.
    const Way ways[] = {
        { "all notes off", [] (Instrument& i) { i.play (events ({ juce::MidiMessage::allNotesOff (3) })); }, 150 },
        { "all sound off", [] (Instrument& i) { i.play (events ({ juce::MidiMessage::allSoundOff (1) })); }, 1 },
        { "host reset", [] (Instrument& i) { i.processor.reset(); }, 2 },
        { "release", [] (Instrument& i) { i.processor.releaseResources(); }, 0 },
        { "note-offs in an empty block",
          [] (Instrument& i) {
              // A block of no frames still has to act on its MIDI, even though the events sit at
              // positions 0, 1 and 2, past its end.
              juce::AudioBuffer<float> empty (2, 0);
              auto midi = events ({ juce::MidiMessage::noteOff (1, 48), juce::MidiMessage::noteOff (1, 55),
                                    juce::MidiMessage::noteOff (1, 60) });
              i.processor.processBlock (empty, midi);
          },
          150 },
    };
    for (int id : { 55, 56, 57, 62 })
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE (std::string (way.name) + " on " + std::to_string (id));
            Instrument instrument (id);
            instrument.play (events ({ juce::MidiMessage::noteOn (1, 48, (juce::uint8) 120),
                                       juce::MidiMessage::noteOn (1, 55, (juce::uint8) 120),
                                       juce::MidiMessage::noteOn (1, 60, (juce::uint8) 120) }), 20);
            way.stop (instrument);
            instrument.play ({}, way.settleBlocks);
            const auto after = instrument.play ({}, 4);
            EXPECT_EQ (instrument.soundingVoices(), 0);
            EXPECT_EQ (instrument.engine().fadingVoiceCount(), 0);
            for (float x : after)
                ASSERT_EQ (x, 0.0f);
        }
    }
}

// Looks at the steps that arrive at samples from up to, but not including, to. The start is raised
// to 1 because each step needs the sample before it; an empty range gives 0.
double largestStep (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t> (from, 1); i < std::min (to, x.size()); ++i)
        step = std::max (step, (double) std::fabs (x[i] - x[i - 1]));
    return step;
}

// A chord is held, then every note is ended at once: all-notes-off with the pedal up
// (the notes release), with the pedal down (they sound on until it lifts), and
// all-sound-off (they fade within 5 ms). The ending never steps further between two
// samples than the held chord itself does, and silence follows within the release or
// the fade.
TEST (InstrumentMidi, EndingEveryNoteDoesNotClick)
{
    enum class Ending { allNotesOff, allNotesOffUnderThePedal, allSoundOff };
    constexpr int held = 60;            // blocks of 256 frames with the chord held, 0.32 s
    constexpr std::size_t at = 100;     // the ending's frame in the next block
    for (int id = 55; id <= 62; ++id)
    {
        for (auto ending : { Ending::allNotesOff, Ending::allNotesOffUnderThePedal, Ending::allSoundOff })
        {
            // The drums play out through all-notes-off, as through note-offs.
            if (id == 61 && ending != Ending::allSoundOff)
                continue;
            SCOPED_TRACE ("id " + std::to_string (id) + ", ending " + std::to_string ((int) ending));
            Instrument instrument (id);
            // Number 61 gets its own set of notes; the others share one chord.
            const std::vector<int> chord = id == 61 ? std::vector<int> { 36, 38, 46, 49 } : std::vector<int> { 48, 55, 60, 64 };
            juce::MidiBuffer start;
            for (int note : chord)
                start.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
            if (ending == Ending::allNotesOffUnderThePedal)
                start.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
            auto chordOut = instrument.play (start, held);

            juce::MidiBuffer end;
            end.addEvent (ending == Ending::allSoundOff ? juce::MidiMessage::allSoundOff (1) : juce::MidiMessage::allNotesOff (1),
                          (int) at);
            if (ending == Ending::allNotesOffUnderThePedal)
            {
                // The chord sounds on as before; the pedal lifting ends it.
                const auto underThePedal = instrument.play (end, 20);
                // Appending keeps the last sample of chordOut directly before the block that holds
                // the real ending, and lets the reference step cover this stretch too.
                chordOut.insert (chordOut.end(), underThePedal.begin(), underThePedal.end());
                // 56 and 62 sound a single voice however many notes are held; the others give each
                // note its own.
                EXPECT_EQ (instrument.soundingVoices(), id == 56 || id == 62 ? 1 : (int) chord.size());
                end.clear();
                end.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), (int) at);
            }
            // The first 2400 frames, 50 ms, are left out so that the chord's onset cannot raise
            // the limit.
            const double ownStep = largestStep (chordOut, 2400, chordOut.size());
            // A chord that is nearly silent would make the comparison below prove nothing.
            ASSERT_GT (ownStep, 1e-4);
            auto out = instrument.play (end, 100);
            // The extra sample moves every index up by one: the ending at frame 100 is out[101],
            // and a fade of 240 frames (5 ms) leaves silence from out[341] on.
            out.insert (out.begin(), chordOut.end() - 1, chordOut.end()); // the step into the ending's block
            EXPECT_LE (largestStep (out, 1, out.size()), ownStep);

            // Silence: within the fade, or within the release (0.3 s at most here).
            const std::size_t silentFrom = ending == Ending::allSoundOff ? 1 + at + 240 : out.size() - 512;
            float residue = 0.0f;
            for (std::size_t i = silentFrom; i < out.size(); ++i)
                residue = std::max (residue, std::fabs (out[i]));
            EXPECT_LT (residue, 1e-6f);
            EXPECT_EQ (out.back(), 0.0f);
            EXPECT_EQ (instrument.soundingVoices(), 0);
            EXPECT_EQ (instrument.engine().fadingVoiceCount(), 0);
        }
    }
}

TEST (InstrumentMidi, VST3HostsMapOnlyTheWheelAndThePedal)
{
    Processor instrument (57), effect (48);
    void* obj = nullptr;
    EXPECT_EQ (effect.queryIEditController (Steinberg::Vst::IMidiMapping_iid, &obj), -1);
    EXPECT_EQ (obj, nullptr);
    // This query also writes obj, so the one for IMidiMapping has to come last: the cast from
    // void* below is only valid for a pointer obtained under that interface's id.
    EXPECT_EQ (instrument.queryIEditController (Steinberg::FUnknown_iid, &obj), Steinberg::kResultOk);
    ASSERT_EQ (instrument.queryIEditController (Steinberg::Vst::IMidiMapping_iid, &obj), Steinberg::kResultOk);
    auto* map = static_cast<Steinberg::Vst::IMidiMapping*> (obj);

    // VST3 counts channels from 0, so these are the first, a middle and the last; all share the
    // same two parameters.
    for (Steinberg::int16 channel : { 0, 9, 15 })
    {
        Steinberg::Vst::ParamID id = 0;
        EXPECT_EQ (map->getMidiControllerAssignment (0, channel, Steinberg::Vst::kPitchBend, id), Steinberg::kResultTrue);
        EXPECT_EQ (id, HostControllers::vst3ParameterNumber (HostControllers::pitchWheelId));
        EXPECT_EQ (map->getMidiControllerAssignment (0, channel, Steinberg::Vst::kCtrlSustainOnOff, id), Steinberg::kResultTrue);
        EXPECT_EQ (id, HostControllers::vst3ParameterNumber (HostControllers::sustainPedalId));
        // Includes the neighbours of the pedal's 64 and of the pitch bend's 129, as well as
        // all-sound-off (120) and all-notes-off (123).
        for (Steinberg::Vst::CtrlNumber other : { 0, 1, 7, 11, 63, 65, 120, 123, 128 })
            EXPECT_EQ (map->getMidiControllerAssignment (0, channel, other, id), Steinberg::kResultFalse) << other;
    }
    Steinberg::Vst::ParamID id = 0;
    // The first argument is the event bus: only bus 0 is expected to have a mapping.
    EXPECT_EQ (map->getMidiControllerAssignment (1, 0, Steinberg::Vst::kPitchBend, id), Steinberg::kResultFalse);
}

} // namespace
