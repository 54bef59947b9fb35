#include "plugin/processor.h"
#include "support/processor_runs.h"
#include "support/recording_engine.h"

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::Processor;
using vesktest::setPlain;

namespace
{
// Amplitude of the component at hz in x (a plain correlation over whole cycles).
double levelAt (const std::vector<float>& x, double rate, double hz)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * hz * (double) i / rate;
        re += x[i] * std::cos (phase);
        im += x[i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) x.size();
}

// Runs a 440 Hz sine through the processor and returns the last 0.1 s of the left output.
std::vector<float> shiftSine (Processor& p, double rate)
{
    const int settle = (int) (0.05 * rate), keep = (int) (0.1 * rate), block = 4096;
    std::vector<float> out;
    for (int pos = 0; pos < settle + keep; pos += block)
    {
        const int n = std::min (block, settle + keep - pos);
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            const auto v = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * (pos + i) / rate));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            if (pos + i >= settle)
                out.push_back (buffer.getSample (0, i));
    }
    return out;
}
} // namespace

// Every engine runs at the host's true rate up to 768 kHz, so "shift 100 Hz" moves
// 440 Hz to 540 Hz there too (a clamped engine rate would give 640 Hz at 768 kHz).
// The 64-tap Hilbert branch separates the sidebands less well at such rates for so
// low a tone, so only where the tone lands is checked there.
TEST (SampleRate, TheShifterStaysInTuneAtTheHighestRates)
{
    for (double rate : { 44100.0, 705600.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        Processor p (48);
        setPlain (p, "shift", 100.0f);
        setPlain (p, "mix", 1.0f);
        p.prepareToPlay (rate, 4096);
        EXPECT_TRUE (p.runsAtPreparedRate());
        EXPECT_EQ (p.getLatencySamples(), 64);

        const auto out = shiftSine (p, rate);
        EXPECT_GT (levelAt (out, rate, 540.0), 0.2);
        EXPECT_LT (levelAt (out, rate, 640.0), 0.01);
        EXPECT_LT (levelAt (out, rate, 440.0), 0.01);
        EXPECT_LT (levelAt (out, rate, 740.0), 0.01);
    }
}

// Outside 8 kHz to 768 kHz no engine can run in tune: the audio passes through
// unchanged with no latency, and a later prepare at a supported rate runs again.
TEST (SampleRate, UnsupportedRatesPassTheAudioThroughUnchanged)
{
    for (double rate : { 4000.0, 7999.0, 768001.0, 1.0e6, 0.0, -48000.0, std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        auto e = std::make_unique<vesktest::RecordingEngine> (6);
        e->output = vesktest::RecordingEngine::Output::constant;
        e->constant = 0.125f;
        e->latencySamples = 64;
        auto* engine = e.get();
        Processor p (48, std::move (e));
        p.prepareToPlay (rate, 64);
        EXPECT_FALSE (p.runsAtPreparedRate());
        EXPECT_EQ (p.getLatencySamples(), 0);

        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, (float) i), buffer.setSample (1, i, -(float) i);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), (float) i);
            ASSERT_EQ (buffer.getSample (1, i), -(float) i);
        }
        EXPECT_EQ (engine->processCalls, 0);
        EXPECT_EQ (p.outputPeak.load(), 63.0f);

        p.prepareToPlay (96000.0, 64);
        EXPECT_TRUE (p.runsAtPreparedRate());
        EXPECT_EQ (p.getLatencySamples(), 64);
        p.processBlock (buffer, midi);
        EXPECT_EQ (engine->processCalls, 64);
    }

    // An instrument has no input to pass: it stays silent.
    Processor synth (60);
    synth.prepareToPlay (4000.0, 16);
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    synth.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 16), 0.0f);
}

// A host may ask for the latency once, before it activates the plug-in.
TEST (SampleRate, LatencyIsAnnouncedFromConstruction)
{
    struct Case { int id; int latency; };
    const Case cases[] = { { 48, 64 }, { 42, 576 }, { 31, 0 }, { 60, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        Processor p (c.id);
        EXPECT_EQ (p.getLatencySamples(), c.latency);
    }
}
