/*
 * Compares the built LV2 bundle with two references: the product catalogue for names and parameter
 * ranges, and the VST3 bundle for audio and latency. The bundle is inspected through lv2info, its
 * dsp.ttl text and nm, while lv2Render runs a separate host program on it. For the audio
 * comparison, writeProgramme makes one input file, both hosts render it with the same settings,
 * and largestDifference measures the two results. That comparison is compiled for ids below 55,
 * the ones that have an audio input.
 */
#include "catalog/product_descriptor.h"
#include "tools/tool_runs.h"

#include <gtest/gtest.h>

// The LV2 bundle of the build's product as an LV2 host sees it: listed by the
// platform's own LV2 tools, exporting only its entry points, and rendering the same
// audio as the VST3 bundle through a host that shares no code with ours.
namespace
{
using namespace vesktest;

const juce::File lv2Bundle { VESK_TEST_LV2_BUNDLE };

// Unlike the VST3 module, which sits under Contents, the library lies directly in the bundle
// directory, with a "lib" prefix.
juce::File lv2SharedObject()
{
    return lv2Bundle.getChildFile ("lib" + lv2Bundle.getFileNameWithoutExtension() + ".so");
}

// A second of a chord with a noise burst: every band of the spectrum is exercised.
void writeProgramme (const juce::String& path, double rate)
{
    juce::File file (path);
    file.deleteFile(); // an output stream appends to what is there
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and completes the WAV header when it is destroyed,
    // so the file is readable only after this function returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
    juce::AudioBuffer<float> buffer (2, (int) rate);
    // The fixed seed gives the same noise in each run.
    juce::Random random (48);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        double v = 0.0;
        // Three partials of 0.2 and a burst of 0.3 add up to at most 0.9, so the programme stays
        // below full scale.
        for (double hz : { 220.0, 277.18, 329.63 })
            v += 0.2 * std::sin (juce::MathConstants<double>::twoPi * hz * t);
        if (t > 0.3 && t < 0.5)
            v += 0.3 * (random.nextFloat() * 2.0f - 1.0f);
        buffer.setSample (0, i, (float) v);
        // The right channel is quieter than the left, so swapped channels would show up in the
        // comparison.
        buffer.setSample (1, i, (float) (0.8 * v));
    }
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Puts the program and the bundle path ahead of the caller's arguments, which keep their order
// behind them.
Run lv2Render (juce::StringArray args)
{
    args.insert (0, VESK_TEST_LV2_RENDER);
    args.insert (1, "--bundle");
    args.insert (2, lv2Bundle.getFullPathName());
    return runProgram (args);
}

// Looks only at the channels and frames both buffers have, and gives 0 when `from` lies past the
// end. Callers must therefore compare the sizes first.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    float largest = 0.0f;
    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = from; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}
} // namespace

TEST (Lv2Bundle, IsListedWithItsNamePortsAndLatencyByThePlatformsTools)
{
    // LV2_PATH lists directories that contain bundles, so it gets the bundle's parent. Setting it
    // through env limits the search to that directory and leaves this process's own environment
    // alone.
    const auto info = runProgram ({ "env", "LV2_PATH=" + lv2Bundle.getParentDirectory().getFullPathName(),
                                    "lv2info", VESK_TEST_LV2_URI });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const auto name = juce::String ("Vesk ") + vesksuite::describeProduct (VESK_TEST_PRODUCT_ID).name;
    // The runs of spaces here and below follow lv2info's column layout and are part of the match.
    EXPECT_TRUE (info.output.contains ("Name:              " + name)) << info.output;
    EXPECT_TRUE (info.output.contains ("Author:            Vesk Audio")) << info.output;
    EXPECT_TRUE (info.output.contains ("Has latency:       yes")) << info.output;
    // An equality rather than a plain expectation: effects must list this port, and instruments
    // must not.
    EXPECT_EQ (info.output.contains ("Symbol:      audio_in_1"), VESK_TEST_PRODUCT_ID < 55) << info.output;
    EXPECT_TRUE (info.output.contains ("Symbol:      audio_out_2")) << info.output;
}

TEST (Lv2Bundle, DescribesEveryParameterWithItsRangeAndDefault)
{
    const auto ttl = lv2Bundle.getChildFile ("dsp.ttl").loadFileAsString();
    const auto descriptor = vesksuite::describeProduct (VESK_TEST_PRODUCT_ID);
    for (int n = 0; n < descriptor.parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        // Cuts one parameter's block out of the Turtle text, from its subject line to the closing
        // " .". The newline in the search text keeps an id from matching a longer one that begins
        // with it. A missing id leaves the entry empty, which the assertion below catches.
        const auto entry = ttl.fromFirstOccurrenceOf (juce::String ("plug:") + spec.id + "\n", false, false)
                               .upToFirstOccurrenceOf (" .\n", false, false);
        ASSERT_TRUE (entry.isNotEmpty()) << spec.id;
        EXPECT_TRUE (entry.contains (juce::String ("rdfs:label \"") + spec.name + "\"")) << entry;
        EXPECT_NEAR (entry.fromFirstOccurrenceOf ("lv2:minimum ", false, false).getDoubleValue(), spec.minimum, 1e-6) << spec.id;
        EXPECT_NEAR (entry.fromFirstOccurrenceOf ("lv2:maximum ", false, false).getDoubleValue(), spec.maximum, 1e-6) << spec.id;
        const double range = spec.maximum - spec.minimum;
        // The tolerance scales with the parameter's range: a range of 20000 allows 0.2, a range of
        // 1 allows 0.00001.
        EXPECT_NEAR (entry.fromFirstOccurrenceOf ("lv2:default ", false, false).getDoubleValue(), spec.defaultValue, 1e-5 * range) << spec.id;
    }
}

#if JUCE_LINUX
TEST (Lv2Bundle, ExportsOnlyTheLv2EntryPoints)
{
    const auto nm = runProgram ({ "nm", "-D", "--defined-only", lv2SharedObject().getFullPathName() });
    ASSERT_EQ (nm.exitCode, 0) << nm.output;
    juce::StringArray exported;
    // nm prints the symbol name last on each line, so the text after the last space is the name.
    for (const auto& line : juce::StringArray::fromLines (nm.output))
        if (line.trim().isNotEmpty())
            exported.add (line.fromLastOccurrenceOf (" ", false, false));
    // Sorting makes the comparison independent of nm's order. Comparing the whole list also fails
    // on an extra symbol, not just on a missing one.
    exported.sort (false);
    EXPECT_EQ (exported.joinIntoString (" "), "lv2_descriptor lv2ui_descriptor");
}
#endif

#if VESK_TEST_PRODUCT_ID < 55
// The two formats wrap one processor, so an independent LV2 host and our VST3 host
// must agree to the sample. An LV2 host sets parameters only after the plug-in has
// prepared, so they glide from their defaults for a few milliseconds; the comparison
// starts once that glide is over, and the parameters chosen leave no lasting state.
TEST (Lv2Bundle, RendersWhatTheVst3BundleRenders)
{
    // One directory serves both rates, so the second pass replaces the first pass's in.wav.
    TempDir tmp;
    for (double rate : { 44100.0, 96000.0 })
    {
        writeProgramme (tmp.path ("in.wav"), rate);
        juce::StringArray settings;
        const auto descriptor = vesksuite::describeProduct (VESK_TEST_PRODUCT_ID);
        // A product without parameters renders with no settings; the index below would otherwise
        // be -1.
        if (descriptor.parameterCount > 0)
        {
            const auto& mix = descriptor.parameters[descriptor.parameterCount - 1];
            settings.addArray ({ "--set", juce::String (mix.id) + "=" + juce::String (mix.maximum) });
        }

        juce::StringArray vst3Args { "--plugin", VESK_TEST_BUNDLE };
        vst3Args.addArray (settings);
        vst3Args.addArray ({ tmp.path ("in.wav"), tmp.path ("vst3.wav") });
        const auto vst3 = render (vst3Args);
        ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
        juce::StringArray lv2Args (settings);
        lv2Args.addArray ({ VESK_TEST_LV2_URI, tmp.path ("in.wav"), tmp.path ("lv2.wav") });
        const auto lv2 = lv2Render (lv2Args);
        ASSERT_EQ (lv2.exitCode, 0) << lv2.output;

        double vst3Rate = 0.0, lv2Rate = 0.0;
        unsigned bits = 0;
        const auto fromVst3 = readWav (tmp.path ("vst3.wav"), vst3Rate, bits);
        const auto fromLv2 = readWav (tmp.path ("lv2.wav"), lv2Rate, bits);
        // Equal lengths and channel counts come first, since largestDifference would skip whatever
        // one side lacks.
        ASSERT_EQ (fromLv2.getNumSamples(), fromVst3.getNumSamples());
        ASSERT_EQ (fromLv2.getNumChannels(), fromVst3.getNumChannels());
        EXPECT_EQ (lv2Rate, vst3Rate);
        // Skips the first 0.2 s, which is 8820 frames at 44.1 kHz and 19200 at 96 kHz. The noise
        // burst starts at 0.3 s and so lies wholly inside the compared part.
        EXPECT_LT (largestDifference (fromVst3, fromLv2, (int) (0.2 * rate)), 1e-6f) << rate;
    }
}
#endif

// Runs for instruments as well as effects. Latency is counted in samples, so the two formats are
// compared separately at each rate, with both hosts told the same one.
TEST (Lv2Bundle, ReportsTheSameLatencyAsTheVst3Bundle)
{
    for (const char* rate : { "44100", "192000" })
    {
        const auto lv2 = lv2Render ({ "--latency", VESK_TEST_LV2_URI, rate });
        ASSERT_EQ (lv2.exitCode, 0) << lv2.output;
        const auto vst3 = render ({ "--plugin", VESK_TEST_BUNDLE, "--rate", rate, "--info" });
        ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
        const auto json = juce::JSON::parse (vst3.output);
        EXPECT_EQ (lv2.output.trim().getIntValue(), (int) json["latencySamples"]) << rate;
    }
}
