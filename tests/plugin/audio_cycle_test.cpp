/*
 * Runs the plug-in processor's audio callback with test engines in place of the real ones, and
 * checks what leaves it: audio, meters, waveform, analysis feed and note calls. The rig hands
 * ownership of the engine to the processor but keeps a pointer to it, so a test can script the
 * engine's output beforehand and read its log afterwards. Ramp input makes a sample's value tell
 * its position, which turns delays and dropped frames into plain arithmetic. The last test runs a
 * plain per-frame model of the same cycle beside the processor and compares the two bit for bit,
 * with all state carried from block to block.
 */
#include "engines/maths/exponential.h"
#include "engines/smoothing_step.h"
#include "plugin/processor.h"
#include "support/processor_runs.h"
#include "support/recording_engine.h"
#include "support/transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using veskplugin::Processor;
using vesktest::RecordingEngine;
using vesktest::Transport;
using vesktest::setPlain;

namespace
{
// A processor for a product, driven by a recording engine, prepared at 48 kHz.
struct Rig
{
    // Not owned: the processor holds the engine, so this pointer is good for as long as the
    // processor lives.
    RecordingEngine* engine;
    std::unique_ptr<Processor> processor;

    // The latency has to be set before prepareToPlay, which is where the processor picks it up.
    // Preparing also logs a "reset" call, so the log is cleared last and a test starts from an
    // empty one.
    explicit Rig (int productId, int latency = 0, double rate = 48000.0)
    {
        auto e = std::make_unique<RecordingEngine> (vesksuite::describeProduct (productId).parameterCount);
        e->latencySamples = latency;
        // Taken before the move, which leaves e null.
        engine = e.get();
        processor = std::make_unique<Processor> (productId, std::move (e));
        processor->prepareToPlay (rate, 512);
        engine->calls.clear();
    }

    // Takes the value in the parameter's own units and converts it, because setValueNotifyingHost
    // expects the normalised range 0 to 1.
    void set (const char* id, float plain)
    {
        auto* p = processor->parameterTree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Runs one block of a ramp input (sample k of the whole run has value k + 1 on
    // the left and -(k + 1) on the right), so delays show as exact offsets.
    juce::AudioBuffer<float> runRamp (int n, int channels = 2)
    {
        // The count carries on from the previous call: after one run of 4800 frames, the next
        // block starts at 4801. The buffer is processed in place, so the returned one holds the
        // output.
        juce::AudioBuffer<float> buffer (channels, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, (float) (counter + i + 1));
            if (channels > 1)
                buffer.setSample (1, i, -(float) (counter + i + 1));
        }
        counter += n;
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return buffer;
    }

    // The MIDI buffer is passed by reference so that the caller can see what the processor left in
    // it.
    void runMidi (juce::MidiBuffer& midi, int n = 64)
    {
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        processor->processBlock (buffer, midi);
    }

    // Frames sent so far. A float holds whole numbers exactly up to 2^24, far above what these
    // tests reach, so ramp values compare without rounding.
    int counter = 0;
};

// Repeats the one-pole step in single precision instead of using the closed formula, so that
// rounding builds up as it does in the processor. From 0 to 1 with k = 0.5, two steps give 0.5,
// then 0.75.
float smoothedAfter (int steps, float from, float to, float k)
{
    float v = from;
    for (int i = 0; i < steps; ++i)
        v += (to - v) * k;
    return v;
}
} // namespace

TEST (AudioCycle, SmoothsEachParameterWithAFifteenMillisecondOnePole)
{
    Rig rig (48);
    // 15 ms at 48 kHz is 720 samples, so k is about 0.00139 per sample.
    const auto k = (float) (1.0 - std::exp (-1.0 / (0.015 * 48000.0)));

    // prepare copied the current values: no ramp at first.
    rig.runRamp (1);
    EXPECT_FLOAT_EQ (rig.engine->lastValues[0], 100.0f);

    rig.set ("shift", 1100.0f);
    // After 100 of 720 samples about 13 percent of the way is covered, so the value is near 230:
    // still mid-ramp, where a wrong time constant would show.
    rig.runRamp (100);
    EXPECT_FLOAT_EQ (rig.engine->lastValues[0], smoothedAfter (100, 100.0f, 1100.0f, k));
    rig.runRamp (48000);
    // Once a single-precision step no longer moves the value, it lands on the target
    // instead of stalling just short of it.
    EXPECT_EQ (rig.engine->lastValues[0], rig.processor->parameterTree.getRawParameterValue ("shift")->load());
    EXPECT_FLOAT_EQ (rig.engine->lastValues[5], 0.35f); // untouched mix stays put
    rig.set ("mix", 1.0f);
    rig.runRamp (48000);
    EXPECT_EQ (rig.engine->lastValues[5], rig.processor->parameterTree.getRawParameterValue ("mix")->load());
}

TEST (AudioCycle, NonFiniteParameterTargetsFallBackToTheDefault)
{
    // Writing to the raw values goes around the parameter's own range handling, which is how a NaN
    // or an infinity gets as far as the smoother here.
    Rig rig (48);
    *rig.processor->parameterTree.getRawParameterValue ("shift") = std::numeric_limits<float>::quiet_NaN();
    *rig.processor->parameterTree.getRawParameterValue ("ring") = std::numeric_limits<float>::infinity();
    // Preparing copies the targets straight into the smoothed values, so a bad one has to be
    // replaced here already. The 300 frames that follow check the targets read during processing,
    // since one NaN step would stay in the smoother for good.
    rig.processor->prepareToPlay (48000.0, 512);
    rig.runRamp (300);
    EXPECT_FLOAT_EQ (rig.engine->lastValues[0], 100.0f);
    EXPECT_FLOAT_EQ (rig.engine->lastValues[2], 0.0f);
}

// Bypass fades to the input delayed by the engine's latency, so switching never
// shifts time; un-bypassing fades back without re-preparing the engine.
TEST (AudioCycle, BypassFadesToTheLatencyMatchedInputAndBack)
{
    for (int latency : { 0, 1, 64 })
    {
        SCOPED_TRACE (latency);
        Rig rig (48, latency);
        // With a silent engine, whatever is heard must be the dry path.
        rig.engine->output = RecordingEngine::Output::constant;
        rig.engine->constant = 0.0f;
        EXPECT_EQ (rig.processor->getLatencySamples(), latency);

        rig.set ("bypass", 1.0f);
        rig.runRamp (4800); // 100 ms: the engine's share is below 0.2 percent
        const auto out = rig.runRamp (256);
        for (int i = 0; i < 256; i += 17)
        {
            // The input at this frame is 4800 + i + 1, and the dry path lags it by the latency:
            // with 64, frame 0 must read 4801 - 64 = 4737. The tolerance is relative because the
            // leftover engine share scales with the signal.
            const float dry = (float) (4800 + i + 1 - latency);
            EXPECT_NEAR (out.getSample (0, i), dry, std::abs (dry) * 2e-3f);
            EXPECT_NEAR (out.getSample (1, i), -dry, std::abs (dry) * 2e-3f);
        }

        // Counted while bypassed, to show below that the engine gets one call per frame during the
        // fade back as well.
        const int processed = rig.engine->processCalls;
        rig.set ("bypass", 0.0f);
        // 9600 frames are over 13 time constants. The exact zero needs the mix to reach 1 itself:
        // the last dry values are near 14656, so a mix stuck at 0.99998 would still leak about
        // 0.3.
        const auto back = rig.runRamp (9600);
        // The crossfade lands on fully wet: no dry signal leaks through.
        EXPECT_EQ (back.getSample (0, 9599), 0.0f);
        EXPECT_EQ (rig.engine->processCalls, processed + 9600); // kept running throughout
        EXPECT_EQ (rig.engine->preparedRate, 48000.0);
    }
}

TEST (AudioCycle, HostBypassBehavesLikeTheBypassParameter)
{
    Rig rig (48, 3);
    rig.engine->output = RecordingEngine::Output::constant;
    juce::AudioBuffer<float> buffer (2, 9600);
    for (int i = 0; i < 9600; ++i)
        buffer.setSample (0, i, (float) (i + 1)), buffer.setSample (1, i, 0.5f);
    juce::MidiBuffer midi;
    rig.processor->processBlockBypassed (buffer, midi);
    // The last input is 9600 and the latency is 3, so 9597 is due. By then the fade is within
    // about 1.6e-6 of fully dry, an error near 0.016, which the tolerance covers.
    EXPECT_NEAR (buffer.getSample (0, 9599), 9600.0f - 3.0f, 0.05f);
}

TEST (AudioCycle, PreparingWhileBypassedStartsFullyDry)
{
    Rig rig (48, 2);
    rig.engine->output = RecordingEngine::Output::constant;
    // Set before preparing, so that the mix starts at dry instead of fading there. With a latency
    // of 2, frame 5 carries input 6 and must give 4 at once; a fade from wet would still be almost
    // all engine output.
    rig.set ("bypass", 1.0f);
    rig.processor->prepareToPlay (48000.0, 512);
    const auto out = rig.runRamp (8);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.0f); // ring still silent
    EXPECT_FLOAT_EQ (out.getSample (0, 5), 4.0f);
}

TEST (AudioCycle, NonFiniteOutputBecomesExactlyZero)
{
    for (auto kind : { RecordingEngine::Output::notANumber, RecordingEngine::Output::infinity })
    {
        Rig rig (48);
        rig.engine->output = kind;
        const auto out = rig.runRamp (64);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ (out.getSample (0, i), 0.0f);
            EXPECT_EQ (out.getSample (1, i), 0.0f);
        }
        // The output meter is taken after the clean-up, so it reads 0 and not NaN or infinity,
        // while the input meter still shows the ramp's last value, 64.
        EXPECT_EQ (rig.processor->outputPeak.load(), 0.0f);
        EXPECT_EQ (rig.processor->inputPeak.load(), 64.0f);
    }
}

TEST (AudioCycle, MonoBuffersFeedTheEngineAStereoPair)
{
    Rig rig (48);
    struct SwapEngine : RecordingEngine
    {
        using RecordingEngine::RecordingEngine;
        // The sum shows what arrived on the right: 0.25 on both sides gives 0.5, while a silent
        // right side would give 0.25. The 1000 has no channel to go to in a mono buffer, so it can
        // turn up only in the meter.
        void process (float& l, float& r, const float*) override { l = l + r; r = 1000.0f; }
    };
    auto e = std::make_unique<SwapEngine> (6);
    Processor p (48, std::move (e));
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (1, 4);
    for (int i = 0; i < 4; ++i)
        buffer.setSample (0, i, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 3), 0.5f);
    EXPECT_FLOAT_EQ (p.outputPeak.load(), 1000.0f); // the right result counts for the meter only
}

TEST (AudioCycle, PublishesPeaksEngineMetersAndZeroForEmptyBlocks)
{
    Rig rig (3);
    // The recording engine passes its input through here, so both peaks are the ramp's largest
    // magnitude, 10. The reduction and band numbers are the engine's own fixed readings.
    rig.runRamp (10);
    EXPECT_EQ (rig.processor->inputPeak.load(), 10.0f);
    EXPECT_EQ (rig.processor->outputPeak.load(), 10.0f);
    EXPECT_EQ (rig.processor->gainReduction.load(), -3.0f);
    for (int band = 0; band < 4; ++band)
        EXPECT_EQ (rig.processor->bandValues[(size_t) band].load(), band + 0.5f);

    // An empty block must publish 0; otherwise the meters would hang on to the 10 of the block
    // before.
    rig.runRamp (0);
    EXPECT_EQ (rig.processor->inputPeak.load(), 0.0f);
    EXPECT_EQ (rig.processor->outputPeak.load(), 0.0f);

    // With no channels there is no sample pointer to read, so coming back from the call at all is
    // the check.
    juce::AudioBuffer<float> noChannels (0, 16);
    juce::MidiBuffer midi;
    rig.processor->processBlock (noChannels, midi);
}

// The stereo meters read each channel's block peak; while bypassed the audio gets
// no reduction, so the published reduction and band values read 0, whichever way
// the bypass arrives.
TEST (AudioCycle, PublishesChannelPeaksAndNoReductionWhileBypassed)
{
    Rig rig (3);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    // Refills the buffer on each run, since processing overwrites it. The left peak is negative
    // and the two channels peak at different heights, so a lost sign or swapped channels would
    // show.
    const auto run = [&] (bool hostBypass)
    {
        for (int i = 0; i < 32; ++i)
        {
            buffer.setSample (0, i, i == 5 ? -0.5f : 0.1f);
            buffer.setSample (1, i, i == 9 ? 0.25f : -0.05f);
        }
        if (hostBypass)
            rig.processor->processBlockBypassed (buffer, midi);
        else
            rig.processor->processBlock (buffer, midi);
    };
    run (false);
    EXPECT_EQ (rig.processor->inputChannelPeaks[0].load(), 0.5f);
    EXPECT_EQ (rig.processor->inputChannelPeaks[1].load(), 0.25f);
    EXPECT_EQ (rig.processor->outputChannelPeaks[0].load(), 0.5f);
    EXPECT_EQ (rig.processor->outputChannelPeaks[1].load(), 0.25f);
    EXPECT_EQ (rig.processor->inputPeak.load(), 0.5f);
    EXPECT_EQ (rig.processor->gainReduction.load(), -3.0f);

    // Each way of bypassing is tried with the other one off: first the host's bypass call with the
    // parameter at 0, then the parameter with the normal call.
    for (const bool hostBypass : { true, false })
    {
        rig.set ("bypass", hostBypass ? 0.0f : 1.0f);
        run (hostBypass);
        // Holds from the first bypassed block on: 32 frames are far too few for the 15 ms fade to
        // finish, so the zero follows the bypass switch and not the mix.
        EXPECT_EQ (rig.processor->gainReduction.load(), 0.0f) << hostBypass;
        for (int band = 0; band < 4; ++band)
            EXPECT_EQ (rig.processor->bandValues[(size_t) band].load(), 0.0f) << hostBypass;
        // Input metering goes on during bypass.
        EXPECT_EQ (rig.processor->inputChannelPeaks[1].load(), 0.25f);
    }

    // Mono: the right meter reads the left channel, as the engine hears it.
    juce::AudioBuffer<float> mono (1, 8);
    mono.clear();
    mono.setSample (0, 3, 0.75f);
    rig.set ("bypass", 0.0f);
    rig.processor->processBlock (mono, midi);
    EXPECT_EQ (rig.processor->inputChannelPeaks[1].load(), 0.75f);
}

// The peaks take four samples at a time and the rest one by one: the largest
// magnitude counts wherever it lies in the block, on either channel, and a NaN
// input never counts (its output, the engine's NaN, leaves as 0).
TEST (AudioCycle, PeaksFindTheLargestMagnitudeAnywhereAndSkipNaN)
{
    struct Case
    {
        int length, where, channel;
    };
    // The positions cover both parts of the peak search: in 7 frames, index 6 falls in the
    // leftover three and index 2 in the group of four; 9 frames leave a single one over, 4 leave
    // none, and 1 frame forms no group at all.
    for (const auto c : { Case { 7, 6, 0 }, Case { 7, 2, 1 }, Case { 9, 8, 1 }, Case { 4, 0, 0 }, Case { 1, 0, 1 } })
    {
        Rig rig (3);
        juce::AudioBuffer<float> buffer (2, c.length);
        for (int i = 0; i < c.length; ++i)
        {
            buffer.setSample (0, i, 0.5f);
            buffer.setSample (1, i, -0.25f);
        }
        buffer.setSample (c.channel, c.where, -3.0f);
        // The NaN goes to the other channel one frame later, wrapping at the end: for the largest
        // at 6 of 7 it lands on frame 0. A one-frame block is left out because the NaN would
        // replace the channel's sole sample.
        if (c.length > 1)
            buffer.setSample (1 - c.channel, (c.where + 1) % c.length, std::numeric_limits<float>::quiet_NaN());
        juce::MidiBuffer midi;
        rig.processor->processBlock (buffer, midi);
        EXPECT_EQ (rig.processor->inputPeak.load(), 3.0f) << c.length << " frames, largest at " << c.where;
        EXPECT_EQ (rig.processor->outputPeak.load(), 3.0f) << c.length << " frames, largest at " << c.where;
        const auto other = 1 - c.channel;
        // The fill levels are 0.5 on the left and -0.25 on the right, so this is the magnitude
        // that must remain once the NaN is skipped.
        const auto otherPeak = other == 0 ? 0.5f : 0.25f;
        EXPECT_EQ (rig.processor->inputChannelPeaks[(size_t) c.channel].load(), 3.0f) << c.length << " frames";
        EXPECT_EQ (rig.processor->outputChannelPeaks[(size_t) c.channel].load(), 3.0f) << c.length << " frames";
        if (c.length > 1)
        {
            EXPECT_EQ (rig.processor->inputChannelPeaks[(size_t) other].load(), otherPeak) << c.length << " frames";
            EXPECT_EQ (rig.processor->outputChannelPeaks[(size_t) other].load(), otherPeak) << c.length << " frames";
        }
    }
}

TEST (AudioCycle, AnAudioCallBeforePrepareIsHarmless)
{
    for (int id : { 3, 22, 42, 48, 57 })
    {
        // Built without a test engine and without prepareToPlay. The same processor then takes
        // blocks of growing size, so what one leaves behind reaches the next.
        Processor p (id);
        for (int n : { 0, 1, 7, 512 })
        {
            juce::AudioBuffer<float> buffer (2, n);
            buffer.clear();
            if (n > 0)
                buffer.setSample (0, 0, 1.0f);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
            p.processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
                EXPECT_TRUE (std::isfinite (buffer.getSample (0, i)) && std::isfinite (buffer.getSample (1, i)));
        }
    }
}

TEST (AudioCycle, WaveformTakesEveryEighthOutputSampleAcrossBlocks)
{
    Rig rig (48);
    // The count to eight must run on across calls. The samples due are numbers 8, 16, 24, 32 and
    // 40, and the 41st starts a new group, which makes five writes.
    for (int n : { 3, 5, 1, 7, 16, 0, 9 }) // 41 samples in uneven blocks
        rig.runRamp (n);
    EXPECT_EQ (rig.processor->waveformWrite.load(), 5u);
    float wave[Processor::waveformSize];
    rig.processor->readWaveform (wave);
    // readWaveform puts the newest value last, so with five written they fill the final five
    // slots, oldest first.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (wave[Processor::waveformSize - 5 + k], (float) (8 * (k + 1))) << k;
}

TEST (AudioCycle, AnalysisFeedFillsThenDropsForEqualisersOnly)
{
    Rig eq (12);
    eq.runRamp (10000);
    EXPECT_EQ (eq.processor->fifoWrite.load(), 10000u);
    EXPECT_EQ (eq.processor->analysisFifo[9999].left, 10000.0f);
    // Nothing has been read yet, so of these 10000 frames 6384 fit into the 16384 slots and the
    // rest are dropped. The write counter stops there instead of overtaking the reader.
    eq.runRamp (10000);
    EXPECT_EQ (eq.processor->fifoWrite.load(), Processor::analysisCapacity);
    EXPECT_EQ (eq.processor->analysisFifo[16383].left, 16384.0f); // the oldest unread frames stay
    // Reading 100 frames frees as many slots, so half of the next 200 are kept. The counter runs
    // on past the capacity and its remainder picks the slot: 16384 maps to slot 0, which now holds
    // frame 20001, the first one sent after the gap.
    eq.processor->fifoRead.store (100);
    eq.runRamp (200);
    EXPECT_EQ (eq.processor->fifoWrite.load(), Processor::analysisCapacity + 100);
    EXPECT_EQ (eq.processor->analysisFifo[0].left, 20001.0f);

    Rig other (48);
    other.runRamp (100);
    EXPECT_EQ (other.processor->fifoWrite.load(), 0u);
}

TEST (AudioCycle, AnalysisCountersWrapAroundTwoToTheThirtyTwo)
{
    Rig eq (11);
    // Both counters start 16 below 2^32, so their difference, the number of unread frames, is 0.
    // Adding 32 passes the wrap and gives 16. The capacity divides 2^32, so slots continue without
    // a jump: frame index 20 lands in slot 4 and carries the ramp value 21.
    eq.processor->fifoWrite.store (0xFFFFFFF0u);
    eq.processor->fifoRead.store (0xFFFFFFF0u);
    eq.runRamp (32);
    EXPECT_EQ (eq.processor->fifoWrite.load(), 16u);
    EXPECT_EQ (eq.processor->analysisFifo[(0xFFFFFFF0u + 20u) % Processor::analysisCapacity].left, 21.0f);
}

TEST (AudioCycle, EffectsClearTheirMidiAndNeverDeliverIt)
{
    Rig rig (48);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    // The event must be gone from the buffer, so nothing is left for the host to pass on, and the
    // rig's cleared log must still be empty.
    rig.runMidi (midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (rig.engine->calls.empty());
}

TEST (AudioCycle, InstrumentsIgnoreTheirInputAndHearNotesBeforeTheirSample)
{
    struct CountingEngine : RecordingEngine
    {
        using RecordingEngine::RecordingEngine;
        // Logs how many frames were already processed when the note arrived, which is the frame it
        // takes effect on.
        void noteOn (int note, float v) override { RecordingEngine::noteOn (note, v); calls.push_back ("at " + std::to_string (processCalls)); }
    };
    auto e = std::make_unique<CountingEngine> (15);
    auto* engine = e.get();
    Processor p (55, std::move (e));
    p.prepareToPlay (48000.0, 64);
    engine->calls.clear();

    // A block longer than the processor's stretches, with a note in each of them.
    juce::AudioBuffer<float> buffer (2, 600);
    // The engine would pass this 1 through if it got it, so the zero checked at the end proves
    // that the input was kept away from the instrument.
    for (int i = 0; i < 600; ++i)
        buffer.setSample (0, i, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 127), 300);
    p.processBlock (buffer, midi);
    ASSERT_EQ (engine->calls.size(), 4u);
    EXPECT_EQ (engine->calls[0], "on 64 1.000000");
    EXPECT_EQ (engine->calls[1], "at 5"); // delivered before the sixth process call
    EXPECT_EQ (engine->calls[2], "on 67 1.000000");
    // Event times count from the start of the host's block, so a note in a later stretch must not
    // be shifted by that stretch's start.
    EXPECT_EQ (engine->calls[3], "at 300");
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (AudioCycle, SustainPedalHoldsReleasedNotesUntilItLifts)
{
    Rig rig (56);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 64), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 64), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0), 3); // velocity 0 is a note-off
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 4); // struck again under the pedal
    // Controller values from 64 up mean pedal down, so 63 is the highest value that lifts it.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 63), 5);
    rig.runMidi (midi);

    // The releases of 60 and 62 at times 2 and 3 send nothing while the pedal is down. When it
    // lifts, 60 ends, but 62 was struck again and its key is still held, so no "off 62" may
    // follow.
    const std::vector<std::string> expected = {
        "on 60 " + std::to_string (64 / 127.0f), "on 62 " + std::to_string (64 / 127.0f),
        "on 62 " + std::to_string (100 / 127.0f), "off 60",
    };
    EXPECT_EQ (rig.engine->calls, expected);

    // Without the pedal a note-off goes straight through.
    rig.engine->calls.clear();
    juce::MidiBuffer more;
    more.addEvent (juce::MidiMessage::noteOff (1, 62), 0);
    rig.runMidi (more);
    EXPECT_EQ (rig.engine->calls, (std::vector<std::string> { "off 62" }));
}


// Notes 60 and 62 are held and 64 by the pedal alone (or, with the pedal up, 60 and
// 62 only) when every note is ended at once; the pedal then lifts.
TEST (AudioCycle, EndingEveryNoteKeepsToThePedal)
{
    enum class Ending { allNotesOff, allSoundOff, transportStop, hostReset };
    struct Case
    {
        const char* name;
        Ending ending;
        bool pedalDown;
        // The engine calls expected in the block that ends the notes, and then in the one that
        // lifts the pedal.
        std::vector<std::string> atTheEnd, whenThePedalLifts;
    };
    // Under the pedal, all-notes-off and a transport stop act as if the keys were released:
    // nothing is sent until the pedal lifts, and then the notes end one by one in rising order,
    // although 64 was struck first. All-sound-off and a reset override the pedal and clear the
    // note state, so a later lift has nothing left to send.
    const Case cases[] = {
        { "all-notes-off", Ending::allNotesOff, false, { "all notes off" }, {} },
        { "all-notes-off under the pedal", Ending::allNotesOff, true, {}, { "off 60", "off 62", "off 64" } },
        { "transport stop", Ending::transportStop, false, { "all notes off" }, {} },
        { "transport stop under the pedal", Ending::transportStop, true, {}, { "off 60", "off 62", "off 64" } },
        { "all-sound-off", Ending::allSoundOff, true, { "all sound off" }, {} },
        { "host reset", Ending::hostReset, true, { "all sound off" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (55);
        // Starts as playing, so that the first block records a running transport and the change to
        // stopped can be noticed in the next.
        Transport transport { true };
        rig.processor->setPlayHead (&transport);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 127), 0);
        // Lifting the pedal here ends note 64, which leaves the two keys that are still down.
        if (! c.pedalDown)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
        rig.runMidi (midi);
        rig.engine->calls.clear();

        juce::MidiBuffer ending;
        if (c.ending == Ending::allNotesOff)
            ending.addEvent (juce::MidiMessage::allNotesOff (1), 3);
        if (c.ending == Ending::allSoundOff)
            ending.addEvent (juce::MidiMessage::allSoundOff (1), 3);
        // A stop brings no MIDI event; the processor has to find it by asking the play head during
        // the next, empty block.
        if (c.ending == Ending::transportStop)
            transport.playing = false;
        if (c.ending == Ending::hostReset)
            rig.processor->reset();
        rig.runMidi (ending);
        EXPECT_EQ (rig.engine->calls, c.atTheEnd);

        rig.engine->calls.clear();
        juce::MidiBuffer lift;
        lift.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
        rig.runMidi (lift);
        EXPECT_EQ (rig.engine->calls, c.whenThePedalLifts);
        // The transport is declared after the rig and so is destroyed first; detaching it keeps
        // the processor from holding a dangling pointer.
        rig.processor->setPlayHead (nullptr);
    }
}

TEST (AudioCycle, PitchWheelMapsToPlusMinusTwoSemitones)
{
    Rig rig (62);
    juce::MidiBuffer midi;
    for (int value : { 0, 8192, 16383 })
        midi.addEvent (juce::MidiMessage::pitchWheel (1, value), 0);
    // The wheel has 14 bits with its centre at 8192, so the bend is (value - 8192) / 8192 * 2. The
    // range is lopsided: 0 gives exactly -2, while the top value 16383 gives 1.999756.
    rig.runMidi (midi);
    ASSERT_EQ (rig.engine->calls.size(), 3u);
    EXPECT_EQ (rig.engine->calls[0], "bend " + std::to_string (-2.0f));
    EXPECT_EQ (rig.engine->calls[1], "bend " + std::to_string (0.0f));
    EXPECT_EQ (rig.engine->calls[2], "bend " + std::to_string (8191.0f / 8192.0f * 2.0f));
}

TEST (AudioCycle, EventsInAnEmptyBlockStillReachTheEngine)
{
    Rig rig (57);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    // With zero frames there is no sample for the events to precede, yet a lost note-off here
    // would leave a note sounding.
    rig.runMidi (midi, 0);
    EXPECT_EQ (rig.engine->calls, (std::vector<std::string> { "on 60 1.000000", "off 60" }));
}

TEST (AudioCycle, OnScreenKeyboardEventsArePlayed)
{
    Rig rig (59);
    rig.processor->keyboardState.noteOn (1, 67, 0.5f);
    juce::MidiBuffer midi;
    rig.runMidi (midi);
    ASSERT_EQ (rig.engine->calls.size(), 1u);
    // The velocity is left out of the comparison: it travels as a whole MIDI value out of 127,
    // which cannot express 0.5 exactly.
    EXPECT_EQ (rig.engine->calls[0].substr (0, 6), "on 67 ");
}

TEST (AudioCycle, PrepareClearsNoteStateResetsTheEngineAndReportsLatency)
{
    Rig rig (60, 7, 96000.0);
    EXPECT_EQ (rig.processor->getLatencySamples(), 7);
    EXPECT_EQ (rig.processor->currentSampleRate.load(), 96000.0);
    rig.processor->prepareToPlay (44100.0, 128);
    EXPECT_EQ (rig.engine->calls.back(), "reset");
    rig.processor->releaseResources();
    EXPECT_EQ (rig.engine->calls.back(), "reset");

    // Rates a host should never send do not poison the cycle.
    for (double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
    {
        // A NaN is a case of its own, because a test such as rate <= 0 is false for it. In all
        // three cases the processor settles on 48 kHz, and a block size of 0 comes along with the
        // bad rate.
        rig.processor->prepareToPlay (bad, 0);
        const auto out = rig.runRamp (4);
        EXPECT_TRUE (std::isfinite (out.getSample (0, 3)));
        EXPECT_EQ (rig.processor->currentSampleRate.load(), 48000.0);
    }
}

// Events are read as their bytes: what does not parse as a three-byte channel
// message plays nothing, a data byte with its top bit set cannot reach past the
// 128 notes, and a system-exclusive message of any length is passed over.
TEST (AudioCycle, RawMidiBytesAreReadSafely)
{
    struct Case
    {
        std::vector<juce::uint8> bytes;
        std::vector<std::string> calls;
    };
    // The upper half of the first byte is the kind of message and the lower half the channel. In
    // the second case 0xc5 without its top bit is 0x45, note 69, and 0x40 is velocity 64.
    const std::vector<Case> cases {
        { { 0x93, 60, 127 }, { "on 60 1.000000" } },         // any channel
        { { 0x90, 0xc5, 0x40 }, { "on 69 " + std::to_string (64 / 127.0f) } }, // stray top bits are masked
        { { 0x90, 61, 0 }, { "off 61" } },                    // note-on of velocity 0
        { { 0x85, 62, 50 }, { "off 62" } },
        { { 0xb0, 123, 0 }, { "all notes off" } },
        { { 0xb2, 120, 0 }, { "all sound off" } },
        { { 0xe0, 0, 64 }, { "bend " + std::to_string (0.0f) } },
        { { 0xc0, 5 }, {} },                                   // program change: ignored
        { { 0xb0, 7, 100 }, {} },                              // another controller: ignored
    };
    for (const auto& c : cases)
    {
        Rig rig (57);
        juce::MidiBuffer midi;
        midi.addEvent (c.bytes.data(), (int) c.bytes.size(), 0);
        rig.runMidi (midi);
        EXPECT_EQ (rig.engine->calls, c.calls) << (int) c.bytes[0] << " " << (int) c.bytes[1];
    }

    // A long system-exclusive message between two notes changes nothing.
    Rig rig (57);
    // Framed by the start and end bytes 0xf0 and 0xf7, with filler below 0x80 so that no byte
    // inside looks like a new message.
    std::vector<juce::uint8> sysex (3000, 0x11);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    midi.addEvent (sysex.data(), (int) sysex.size(), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
    rig.runMidi (midi);
    EXPECT_EQ (rig.engine->calls, (std::vector<std::string> { "on 60 1.000000", "off 60" }));
}

namespace
{
// A stand-in whose output depends on both channels and the smoothed values, and
// now and then leaves NaN or infinity, so every step of the frame around it shows.
struct BlendingEngine : RecordingEngine
{
    using RecordingEngine::RecordingEngine;
    int frame = 0;
    void process (float& l, float& r, const float* values) override
    {
        // Counted before use, so the first NaN comes on frame 97 and the first infinity on frame
        // 101. Neither number shares a factor with 8, so the bad values drift through all
        // positions of a group of four or eight.
        ++frame;
        // Both results are worked out before either is stored, since each needs the other
        // channel's input. The first value's share is small but visible: a shift of 1000 adds 0.1,
        // so an error in smoothing reaches the output.
        const auto left = 0.75f * l - 0.5f * r + values[0] * 1.0e-4f;
        const auto right = 1.5f * r + 0.125f * l;
        l = frame % 97 == 0 ? std::numeric_limits<float>::quiet_NaN() : left;
        r = frame % 101 == 0 ? -std::numeric_limits<float>::infinity() : right;
    }
};

// The audio cycle written out frame by frame, as a host would see it: smoothing,
// the dry ring, the engine, the bypass glide, the mix, the clean-up, the waveform
// and the block peaks.
struct FrameByFrameCycle
{
    BlendingEngine engine;
    // One slot longer than the latency, so that the slot after the newest one is the oldest.
    std::vector<float> ringLeft, ringRight;
    std::size_t ringIndex = 0;
    std::vector<float> smoothed;
    float wetMix = 1.0f;
    float coefficient;
    std::uint32_t frames = 0;
    std::vector<float> waveform = std::vector<float> (Processor::waveformSize, 0.0f);
    std::uint32_t waveformWrite = 0;
    float peaks[2][2] {}; // [input, output][channel]

    // Starts in the state that prepareToPlay leaves: values already on their targets, silent
    // rings, and the mix fully on one side. ringRight copies ringLeft, which works because
    // ringLeft is declared first. The coefficient uses the suite's own exp, as another
    // implementation may differ in the last bit and spoil an exact comparison.
    FrameByFrameCycle (int count, int latency, const std::vector<float>& values, bool bypassed)
        : engine (count), ringLeft ((size_t) latency + 1, 0.0f), ringRight (ringLeft), smoothed (values),
          wetMix (bypassed ? 0.0f : 1.0f), coefficient ((float) (1.0 - vesksuite::maths::exp (-1.0 / (0.015 * 48000.0))))
    {
        engine.latencySamples = latency;
    }

    // The comparison is false for a NaN, so the peak stays: 0.5 against NaN gives 0.5, and 0.5
    // against -3 gives 3.
    static float larger (float peak, float x) { return peak < std::abs (x) ? std::abs (x) : peak; }

    // Works in place, and a null right pointer means mono. Peaks restart with each call, so a
    // block of no frames reads 0, while the smoothing, rings, mix and waveform carry on from the
    // last block.
    void run (float* left, float* right, int n, const std::vector<float>& targets, bool bypassed)
    {
        for (auto& channel : peaks)
            channel[0] = channel[1] = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            // The values move before the engine runs, so even the first frame after a change hears
            // one step of it.
            for (size_t k = 0; k < smoothed.size(); ++k)
                smoothed[k] = vesksuite::smoothToward (smoothed[k], targets[k], coefficient);
            float l = left[i], r = right != nullptr ? right[i] : left[i];
            peaks[0][0] = larger (peaks[0][0], l);
            peaks[0][1] = larger (peaks[0][1], r);
            ringLeft[ringIndex] = l;
            ringRight[ringIndex] = r;
            // After the advance the index points at the oldest entry. With a latency of 5 there
            // are 6 slots: slot 1 is written in frame 1 and next read in frame 6, five frames
            // later.
            ringIndex = (ringIndex + 1) % ringLeft.size();
            const auto dryL = engine.latencySamples == 0 ? l : ringLeft[ringIndex];
            const auto dryR = engine.latencySamples == 0 ? r : ringRight[ringIndex];
            // Overwrites l and r, so the dry pair must have been taken by now.
            engine.process (l, r, smoothed.data());
            wetMix = vesksuite::smoothToward (wetMix, bypassed ? 0.0f : 1.0f, coefficient);
            // The clean-up has to come after the mix: at a mix of 0, NaN times 0 is still NaN, and
            // the dry input can bring in a bad value as well. The form of the expression matters
            // too, since a rearranged one would round differently.
            l = dryL + (l - dryL) * wetMix;
            r = dryR + (r - dryR) * wetMix;
            l = std::isfinite (l) ? l : 0.0f;
            r = std::isfinite (r) ? r : 0.0f;
            left[i] = l;
            if (right != nullptr)
                right[i] = r;
            // Takes the cleaned left output. The frame count is not reset between blocks, so every
            // eighth frame of the whole run is stored.
            if (++frames % 8 == 0)
                waveform[waveformWrite++ % waveform.size()] = l;
            peaks[1][0] = larger (peaks[1][0], l);
            peaks[1][1] = larger (peaks[1][1], r);
        }
    }
};

std::uint32_t bitsOf (float x)
{
    // Float equality would let 0 pass for -0 and fail two equal NaNs; the bit patterns tell
    // exactly whether the results are the same.
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}
} // namespace

// The processor works the frames in stretches, several at a time; what comes out
// must be what the cycle gives frame by frame, to the bit: outputs, peaks and
// waveform, across bypass glides both ways (by parameter and by the host), moving
// values, latencies shorter and longer than a block, mono and stereo buffers,
// blocks of 0 and 1 frames, and inputs from tiny to huge with NaN and infinity.
TEST (AudioCycle, StretchesGiveTheFrameByFrameCycleExactly)
{
    struct Case
    {
        int latency, channels;
    };
    for (const auto c : { Case { 0, 2 }, Case { 1, 2 }, Case { 5, 1 }, Case { 300, 2 }, Case { 0, 1 }, Case { 700, 2 } })
    {
        SCOPED_TRACE ("latency " + std::to_string (c.latency) + ", " + std::to_string (c.channels) + " channels");
        const int count = vesksuite::describeProduct (48).parameterCount;
        auto own = std::make_unique<BlendingEngine> (count);
        own->latencySamples = c.latency;
        Processor processor (48, std::move (own));
        processor.prepareToPlay (48000.0, 1024);

        // Reads the stored values back instead of using the numbers that were set, so any rounding
        // in the parameter's conversion reaches the model and the processor alike.
        const auto targets = [&]
        {
            std::vector<float> values;
            for (int n = 0; n < count; ++n)
                values.push_back (processor.parameterTree.getRawParameterValue (processor.descriptor.parameters[n].id)->load());
            return values;
        };
        FrameByFrameCycle reference (count, c.latency, targets(), false);

        std::uint32_t noise = 7u;
        const auto nextInput = [&] (int i)
        {
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly, and scaling by 2^-23 and subtracting 1
            // spreads them from -1 up to just below 1. The seed is fixed, so each case gets the
            // same input on every run.
            const auto x = (float) (noise >> 8) * 0x1.0p-23f - 1.0f;
            if ((noise >> 8) % 173 == 0)
                return (noise & 1) != 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
            // The level changes every 61 frames of a block, so loud and quiet runs meet at
            // positions that do not line up with groups of four or eight.
            const float scales[] = { 1.0e-6f, 0.01f, 1.0f, 40.0f };
            return x * scales[(i / 61) % 4];
        };

        // Gone through three times in the 36 blocks, 9165 frames in all. The first bypass covers
        // 2282 of them, about three time constants, so the way back begins while some engine
        // signal is still in the mix.
        const int sizes[] = { 512, 0, 1, 3, 256, 257, 700, 37, 8, 1024, 255, 2 };
        for (int block = 0; block < 36; ++block)
        {
            // The bypass by parameter on blocks 4 to 9 and 20 to 23, by the host on
            // 12 to 15; the shift moves every fifth block.
            const bool parameterBypass = (block >= 4 && block < 10) || (block >= 20 && block < 24);
            const bool hostBypass = block >= 12 && block < 16;
            setPlain (processor, "bypass", parameterBypass ? 1.0f : 0.0f);
            if (block % 5 == 0)
                setPlain (processor, "shift", (float) (block * 40 - 600));

            const int n = sizes[block % 12];
            juce::AudioBuffer<float> buffer (c.channels, n);
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < c.channels; ++ch)
                    buffer.setSample (ch, i, nextInput (i));
            // Copied before the call, because the processor writes its output over the input.
            std::vector<float> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            std::vector<float> right (left);
            if (c.channels > 1)
                right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);

            juce::MidiBuffer midi;
            if (hostBypass)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            reference.run (left.data(), c.channels > 1 ? right.data() : nullptr, n, targets(),
                           parameterBypass || hostBypass);

            for (int i = 0; i < n; ++i)
            {
                // Stops at the first difference: the state carries over, so one wrong frame could
                // make many later ones differ and hide where it began.
                ASSERT_EQ (bitsOf (buffer.getSample (0, i)), bitsOf (left[(size_t) i])) << "block " << block << ", frame " << i;
                if (c.channels > 1)
                {
                    ASSERT_EQ (bitsOf (buffer.getSample (1, i)), bitsOf (right[(size_t) i])) << "block " << block << ", frame " << i;
                }
            }
            for (size_t ch = 0; ch < 2; ++ch)
            {
                // Plain equality is enough for peaks: they are magnitudes and skip NaN. An input
                // peak may well be infinity, which equals itself.
                EXPECT_EQ (processor.inputChannelPeaks[ch].load(), reference.peaks[0][ch]) << "block " << block;
                EXPECT_EQ (processor.outputChannelPeaks[ch].load(), reference.peaks[1][ch]) << "block " << block;
            }
            EXPECT_EQ (processor.inputPeak.load(), std::max (reference.peaks[0][0], reference.peaks[0][1]));
            EXPECT_EQ (processor.outputPeak.load(), std::max (reference.peaks[1][0], reference.peaks[1][1]));
        }

        EXPECT_EQ (processor.waveformWrite.load(), reference.waveformWrite);
        float wave[Processor::waveformSize];
        processor.readWaveform (wave);
        // readWaveform gives the oldest value first, while the model's store is a ring whose next
        // write position is its oldest entry, so the comparison starts there and wraps.
        for (std::uint32_t k = 0; k < (std::uint32_t) Processor::waveformSize; ++k)
            EXPECT_EQ (bitsOf (wave[k]), bitsOf (reference.waveform[(reference.waveformWrite + k) % Processor::waveformSize])) << k;
    }
}
