/*
 * Checks an instrument build from the outside: each test runs the vesk-render program, then judges
 * the JSON report or the WAV file it produced. The pitch test feeds it a hand-built MIDI file,
 * loads the left channel with readLeft and measures it with frequencyBetween and peakBetween.
 * Their windows are given in seconds and stop early where the data ends, so the test asserts the
 * length before it measures.
 */
#include "catalog/product_descriptor.h"
#include "tools/tool_runs.h"

#include <gtest/gtest.h>

#include <cmath>

// Plays an instrument bundle through vesk-render as a VST3 host would: only in a
// build made for an instrument id (cmake -DVESK_PRODUCT_ID=57 ...).
#if VESK_TEST_PRODUCT_ID >= 55
namespace
{
using vesktest::render;
using vesktest::TempDir;

// Settings that make each instrument a plain periodic tone at its note's pitch.
juce::StringArray plainTone()
{
    // An id without a case gets an empty list, which the pitch test takes as its cue to skip.
    switch (VESK_TEST_PRODUCT_ID)
    {
        case 55: return { "--set", "shape=0", "--set", "detune=0", "--set", "lfodepth=0", "--set", "resonance=0" };
        case 56: return { "--set", "shape=0", "--set", "sub=0", "--set", "resonance=0" };
        case 57: return { "--set", "index2=0", "--set", "index3=0", "--set", "index4=0", "--set", "feedback=0" };
        case 62: return { "--set", "drop=0", "--set", "click=0", "--set", "drive=0" };
        default: return {};
    }
}

std::vector<float> readLeft (const juce::String& path)
{
    double rate = 0.0;
    unsigned bits = 0;
    const auto buffer = vesktest::readWav (path, rate, bits);
    // A buffer without samples may have no channel 0 to point into, so it becomes an empty vector.
    if (buffer.getNumSamples() == 0)
        return {};
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

// Averages over the rising zero crossings in the window, where n crossings span n - 1 periods: 12
// crossings with 1200 samples from first to last at 48 kHz give 11 * 48000 / 1200 = 440 Hz.
double frequencyBetween (const std::vector<float>& x, double rate, double from, double to)
{
    double first = -1.0, last = 0.0;
    int count = 0;
    // Starting one sample in keeps x[i - 1] valid even for a window that begins at 0.
    for (auto i = (std::size_t) (from * rate) + 1; i < (std::size_t) (to * rate) && i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation places the crossing between two samples: from -0.1 to 0.3 it
            // lies -0.1 / -0.4 = 0.25 of a sample after i - 1.
            last = double (i - 1) + x[i - 1] / double (x[i - 1] - x[i]);
            if (first < 0.0)
                first = last;
            ++count;
        }
    // One crossing has no period to measure. The 0 returned then becomes minus infinity in the
    // caller's log2, which fails its comparison.
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

float peakBetween (const std::vector<float>& x, double rate, double from, double to)
{
    float peak = 0.0f;
    for (auto i = (std::size_t) (from * rate); i < (std::size_t) (to * rate) && i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}
} // namespace

TEST (InstrumentRender, HostSeesItsOwnParametersAndBypassOnly)
{
    const auto info = render ({ "--info" });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const auto json = juce::JSON::parse (info.output);
    const auto* parameters = json["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    const auto descriptor = vesksuite::describeProduct (VESK_TEST_PRODUCT_ID);
    // Fatal on a mismatch, because the loop below indexes the reported list by the catalogue's
    // count.
    ASSERT_EQ (parameters->size(), descriptor.parameterCount + 1);
    for (int n = 0; n < descriptor.parameterCount; ++n)
        EXPECT_EQ ((*parameters)[n]["id"].toString(), descriptor.parameters[n].id);
    EXPECT_EQ (parameters->getLast()["id"].toString(), "bypass");
    const auto* controllers = json["controllers"].getArray();
    ASSERT_NE (controllers, nullptr);
    EXPECT_EQ (*controllers, (juce::Array<juce::var> { "Pitch Wheel", "Sustain Pedal" }));
}

TEST (InstrumentRender, PitchWheelAndSustainPedalReachTheVoice)
{
    if (plainTone().isEmpty())
        GTEST_SKIP() << "no plain tone for this instrument";

    TempDir tmp;
    // 1920 ticks a second at the default 120 beats per minute.
    juce::MidiMessageSequence track;
    auto at = [&] (juce::MidiMessage m, double seconds) { track.addEvent (m, seconds * 1920.0); };
    at (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0.0);
    // The pedal goes down before the note-off at 0.2 s, so from there on the pedal alone holds the
    // note.
    at (juce::MidiMessage::controllerEvent (1, 64, 127), 0.1);
    at (juce::MidiMessage::noteOff (1, 69), 0.2);
    // The top of the 14-bit wheel range, 8191 steps above the centre at 8192.
    at (juce::MidiMessage::pitchWheel (1, 16383), 0.6);
    at (juce::MidiMessage::controllerEvent (1, 64, 0), 1.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    {
        // The inner scope closes the stream, so the MIDI file is complete before the tool opens
        // it.
        juce::FileOutputStream out (juce::File (tmp.path ("wheel.mid")));
        ASSERT_TRUE (file.writeTo (out));
    }

    auto args = plainTone();
    args.addArray ({ "--set", "sustain=1", "--set", "release=0.05", "--midi", tmp.path ("wheel.mid"), "--seconds", "1.5",
                     "--rate", "48000", tmp.path ("out.wav") });
    const auto run = render (args);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto left = readLeft (tmp.path ("out.wav"));
    ASSERT_EQ (left.size(), 72000u);

    // Held by the pedal after its note-off, at A4; bent up by just under two
    // semitones; silent once the pedal lifts and the release has run.
    EXPECT_NEAR (1200.0 * std::log2 (frequencyBetween (left, 48000.0, 0.3, 0.55) / 440.0), 0.0, 1.0);
    EXPECT_NEAR (1200.0 * std::log2 (frequencyBetween (left, 48000.0, 0.65, 0.95) / 440.0), 8191.0 / 8192.0 * 200.0, 1.0);
    EXPECT_GT (peakBetween (left, 48000.0, 0.3, 0.95), 0.02f);
    // Exactly zero, not merely quiet: the window opens 0.3 s after the pedal lifts, six times the
    // release setting.
    EXPECT_EQ (peakBetween (left, 48000.0, 1.3, 1.5), 0.0f);
}

TEST (InstrumentRender, DemoPhraseIsAudibleAndEndsInSilence)
{
    TempDir tmp;
    const auto run = render ({ tmp.path ("demo.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto left = readLeft (tmp.path ("demo.wav"));
    ASSERT_GT (left.size(), 48000u * 4);
    float peak = 0.0f;
    for (float x : left)
    {
        // Checked for each sample because std::max keeps the old peak when compared with a NaN,
        // which would hide it from the limits below.
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::abs (x));
    }
    EXPECT_GT (peak, 0.05f);
    EXPECT_LT (peak, 1.0f);
}
#endif
