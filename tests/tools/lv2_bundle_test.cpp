#include "catalog/product_descriptor.h"
#include "tools/lv2_runs.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <set>

// The LV2 bundle of the build's product as LV2 hosts and tools see it: described to
// the letter of the LV2 schemas, one control port per parameter, rendering through
// the platform's own LV2 tools what the VST3 bundle renders, and keeping its state
// in the bytes of the VST3 state.
namespace
{
using namespace vesktest;

const juce::File lv2Bundle { VESK_TEST_LV2_BUNDLE };
const auto descriptor = vesksuite::describeProduct (VESK_TEST_PRODUCT_ID);

juce::File lv2SharedObject()
{
    return lv2Bundle.getChildFile ("vesk-product-" + juce::String (VESK_TEST_PRODUCT_ID) + ".so");
}

Run lv2Tool (juce::StringArray args)
{
    return vesktest::lv2Tool (lv2Bundle.getParentDirectory(), args);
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

// Renders a tenth of a second with every parameter moved and `extra` options, and
// gives back the state the plug-in then stored.
juce::MemoryBlock stateWithMovedValues (const TempDir& tmp, const juce::StringArray& extra = {})
{
    writeSine (tmp.path ("in.wav"), 48000.0, 440.0, 0.1, 2);
    juce::StringArray args (movedSettings (descriptor, "--set"));
    args.addArray (extra);
    args.addArray ({ "--state-out", tmp.path ("moved.state"), VESK_TEST_LV2_URI, tmp.path ("in.wav"), tmp.path ("moved.wav") });
    const auto run = lv2Render (args);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    return fileBytes (tmp.path ("moved.state"));
}

// The bundle read with the platform's LV2 host library, as every lilv host reads it.
struct Lv2World
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;

    Lv2World()
    {
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, (lv2Bundle.getFullPathName() + "/").toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, VESK_TEST_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }
    ~Lv2World() { lilv_world_free (world); }

    const LilvPort* port (const char* symbol) const
    {
        LilvNode* node = lilv_new_string (world, symbol);
        const LilvPort* found = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        return found;
    }

    bool portIs (const LilvPort* p, const char* classUri) const
    {
        LilvNode* node = lilv_new_uri (world, classUri);
        const bool is = lilv_port_is_a (plugin, p, node);
        lilv_node_free (node);
        return is;
    }

    juce::String portValue (const LilvPort* p, const char* predicateUri) const
    {
        LilvNode* predicate = lilv_new_uri (world, predicateUri);
        LilvNodes* values = lilv_port_get_value (plugin, p, predicate);
        juce::String text;
        if (values != nullptr && lilv_nodes_size (values) > 0)
            text = lilv_node_as_string (lilv_nodes_get_first (values));
        lilv_nodes_free (values);
        lilv_node_free (predicate);
        return text;
    }
};

constexpr const char* lv2Core = "http://lv2plug.in/ns/lv2core#";
juce::String core (const char* name) { return juce::String (lv2Core) + name; }
} // namespace

TEST (Lv2Bundle, IsListedWithItsNameAuthorClassAndLatencyByThePlatformsTools)
{
    const auto info = lv2Tool ({ "lv2info", VESK_TEST_LV2_URI });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const auto name = juce::String ("Vesk ") + descriptor.name;
    EXPECT_TRUE (info.output.contains ("Name:              " + name)) << info.output;
    EXPECT_TRUE (info.output.contains ("Author:            Vesk Audio")) << info.output;
    EXPECT_TRUE (info.output.contains ("Author Homepage:   https://veskaudio.com")) << info.output;
    EXPECT_FALSE (info.output.contains ("Author Email")) << info.output;
    EXPECT_TRUE (info.output.contains ("Has latency:       yes")) << info.output;
    EXPECT_TRUE (info.output.contains ("UIs:\n\t\t" VESK_TEST_LV2_URI ":UI\n")) << info.output;
    // Filed under its kind, not as a plain plug-in.
    EXPECT_TRUE (info.output.contains ("Class:             ")) << info.output;
    EXPECT_FALSE (info.output.contains ("Class:             Plugin\n")) << info.output;
    EXPECT_EQ (info.output.contains ("Symbol:      audio_in_1"), VESK_TEST_PRODUCT_ID < 55) << info.output;
    EXPECT_TRUE (info.output.contains ("Symbol:      audio_out_2")) << info.output;
}

// Every TTL file of the bundle holds to the LV2 schemas of the platform's LV2 package.
TEST (Lv2Bundle, ValidatesAgainstTheLv2Schemas)
{
    juce::StringArray args { "sord_validate" };
    for (const auto& schema : juce::File ("/usr/lib/lv2").findChildFiles (juce::File::findFiles, true, "*.ttl"))
        args.add (juce::URL (schema).toString (false));
    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl", "presets.ttl" })
        args.add (juce::URL (lv2Bundle.getChildFile (name)).toString (false));
    const auto check = runProgram (args);
    EXPECT_EQ (check.exitCode, 0) << check.output;
    EXPECT_TRUE (check.output.contains ("Found 0 errors")) << check.output;
    EXPECT_FALSE (check.output.containsIgnoreCase ("warning")) << check.output;
}

// One control input per parameter, in the catalogue's order, with its exact range
// and default (a default of 0 is 0); bypass is the host's enable switch, latency an
// output the host reads.
TEST (Lv2Bundle, EveryParameterIsAControlPortWithItsExactRangeAndDefault)
{
    Lv2World lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    const int firstParameter = VESK_TEST_PRODUCT_ID < 55 ? 4 : 2;
    std::vector<float> minimum (lilv_plugin_get_num_ports (lv2.plugin)), maximum (minimum.size()), defaults (minimum.size());
    lilv_plugin_get_port_ranges_float (lv2.plugin, minimum.data(), maximum.data(), defaults.data());

    for (int n = 0; n < descriptor.parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        SCOPED_TRACE (spec.id);
        const LilvPort* port = lv2.port (spec.id);
        ASSERT_NE (port, nullptr);
        const auto index = lilv_port_get_index (lv2.plugin, port);
        EXPECT_EQ ((int) index, firstParameter + n);
        EXPECT_TRUE (lv2.portIs (port, core ("ControlPort").toRawUTF8()));
        EXPECT_TRUE (lv2.portIs (port, core ("InputPort").toRawUTF8()));
        LilvNode* name = lilv_port_get_name (lv2.plugin, port);
        EXPECT_EQ (juce::String (lilv_node_as_string (name)), juce::String (spec.name));
        lilv_node_free (name);
        EXPECT_EQ (minimum[index], spec.minimum);
        EXPECT_EQ (maximum[index], spec.maximum);
        EXPECT_EQ (defaults[index], spec.defaultValue);
    }

    const LilvPort* enable = lv2.port ("enable");
    ASSERT_NE (enable, nullptr);
    EXPECT_EQ (lv2.portValue (enable, core ("designation").toRawUTF8()), core ("enabled"));
    EXPECT_EQ (defaults[lilv_port_get_index (lv2.plugin, enable)], 1.0f);
    const LilvPort* latency = lv2.port ("latency");
    ASSERT_NE (latency, nullptr);
    EXPECT_TRUE (lv2.portIs (latency, core ("OutputPort").toRawUTF8()));
    EXPECT_EQ ((int) lilv_plugin_get_latency_port_index (lv2.plugin), (int) lilv_port_get_index (lv2.plugin, latency));
    // The host's freewheeling flag, last: an export restarts the modulators as an
    // offline render does in the other format.
    const LilvPort* freeWheeling = lv2.port ("freewheel");
    ASSERT_NE (freeWheeling, nullptr);
    EXPECT_EQ (lv2.portValue (freeWheeling, core ("designation").toRawUTF8()), core ("freeWheeling"));
    EXPECT_TRUE (lv2.portIs (freeWheeling, core ("InputPort").toRawUTF8()));
    EXPECT_EQ ((int) lilv_port_get_index (lv2.plugin, freeWheeling), (int) lilv_plugin_get_num_ports (lv2.plugin) - 1);
    EXPECT_EQ ((int) lilv_plugin_get_num_ports (lv2.plugin), firstParameter + descriptor.parameterCount + (VESK_TEST_PRODUCT_ID < 55 ? 3 : 4));
}

#if JUCE_LINUX
TEST (Lv2Bundle, ExportsOnlyTheLv2EntryPoints)
{
    const auto nm = runProgram ({ "nm", "-D", "--defined-only", lv2SharedObject().getFullPathName() });
    ASSERT_EQ (nm.exitCode, 0) << nm.output;
    juce::StringArray exported;
    for (const auto& line : juce::StringArray::fromLines (nm.output))
        if (line.trim().isNotEmpty())
            exported.add (line.fromLastOccurrenceOf (" ", false, false));
    exported.sort (false);
    EXPECT_EQ (exported.joinIntoString (" "), "lv2_descriptor lv2ui_descriptor");
}
#endif

#if VESK_TEST_PRODUCT_ID < 55
// The platform's two LV2 file processors, each with its own way of setting a port,
// render what our VST3 host renders, once their output is shifted by the latency the
// plug-in reports (they pass it on, where a host's bounce removes it).
TEST (Lv2Bundle, TheLv2FileToolsRenderWhatTheVst3BundleRenders)
{
    TempDir tmp;
    writeProgramme (tmp.path ("in.wav"), 48000.0);
    const auto& first = descriptor.parameters[0];
    const auto value = juce::String (movedValue (first), 3);
    const auto vst3 = render ({ "--plugin", VESK_TEST_BUNDLE, "--set", juce::String (first.id) + "=" + value,
                                tmp.path ("in.wav"), tmp.path ("vst3.wav") });
    ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
    const auto expected = readRendered (tmp.path ("vst3.wav"));
    const auto latency = lv2Render ({ "--latency", VESK_TEST_LV2_URI, "48000" }).output.trim().getIntValue();

    struct Tool
    {
        const char* name;
        juce::StringArray args;
    };
    const Tool tools[] = {
        { "lv2apply", { "lv2apply", "-i", tmp.path ("in.wav"), "-o", tmp.path ("out.wav"), "-c", first.id, value, VESK_TEST_LV2_URI } },
        { "lv2file", { "lv2file", "-i", tmp.path ("in.wav"), "-o", tmp.path ("out.wav"), "-p", juce::String (first.id) + ":" + value,
                       VESK_TEST_LV2_URI } },
    };
    for (const auto& tool : tools)
    {
        SCOPED_TRACE (tool.name);
        juce::File (tmp.path ("out.wav")).deleteFile();
        const auto run = lv2Tool (tool.args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto rendered = readRendered (tmp.path ("out.wav"));
        ASSERT_EQ (rendered.getNumChannels(), 2);
        ASSERT_GE (rendered.getNumSamples(), expected.getNumSamples() - latency);
        EXPECT_LT (largestDifference (expected, rendered, latency), 1e-6f);
    }
}

// The bundle's presets are the VST3 build's programs, by name and in sound: a host
// that loads one through the LV2 library renders what --program renders.
TEST (Lv2Bundle, OffersThePresetsTheVst3BuildListsAsPrograms)
{
    const auto info = render ({ "--plugin", VESK_TEST_BUNDLE, "--info" });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const auto json = juce::JSON::parse (info.output);
    ASSERT_NE (json["programs"].getArray(), nullptr) << info.output;
    juce::StringArray programs;
    for (const auto& name : *json["programs"].getArray())
        programs.add (name.toString());
    ASSERT_GT (programs.size(), 8);

    const auto listed = lv2Tool ({ "lv2info", VESK_TEST_LV2_URI });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    juce::StringArray presets;
    const auto section = listed.output.fromFirstOccurrenceOf ("Presets:", false, false);
    for (const auto& line : juce::StringArray::fromLines (section))
    {
        if (line.trim().isEmpty() && presets.size() > 0)
            break;
        if (line.trim().isNotEmpty())
            presets.add (line.trim());
    }
    auto sortedPrograms = programs;
    sortedPrograms.sort (false);
    presets.sort (false);
    EXPECT_EQ (presets, sortedPrograms);

    TempDir tmp;
    writeProgramme (tmp.path ("in.wav"), 48000.0);
    for (const auto& name : { programs[2], programs[programs.size() - 1] })
    {
        SCOPED_TRACE (name);
        const auto vst3 = render ({ "--plugin", VESK_TEST_BUNDLE, "--program", name, tmp.path ("in.wav"), tmp.path ("vst3.wav") });
        ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
        const auto lv2 = lv2Render ({ "--preset", name, VESK_TEST_LV2_URI, tmp.path ("in.wav"), tmp.path ("lv2.wav") });
        ASSERT_EQ (lv2.exitCode, 0) << lv2.output;
        EXPECT_LT (largestDifference (readRendered (tmp.path ("vst3.wav")), readRendered (tmp.path ("lv2.wav"))), 1e-6f);
    }
}

// Our lilv host sets every port, with and without a bound on the block length (then
// in blocks longer than any the plug-in prepared for), and gets the VST3 render.
TEST (Lv2Bundle, RendersWhatTheVst3BundleRendersWithOrWithoutABlockBound)
{
    TempDir tmp;
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        writeProgramme (tmp.path ("in.wav"), rate);
        juce::StringArray vst3Args { "--plugin", VESK_TEST_BUNDLE };
        vst3Args.addArray (movedSettings (descriptor, "--set"));
        vst3Args.addArray ({ tmp.path ("in.wav"), tmp.path ("vst3.wav") });
        const auto vst3 = render (vst3Args);
        ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
        const auto expected = readRendered (tmp.path ("vst3.wav"));

        for (const juce::StringArray& blocks : { juce::StringArray { "--block", "512" },
                                                 juce::StringArray { "--block", "10000", "--no-bounds" } })
        {
            SCOPED_TRACE (blocks.joinIntoString (" "));
            juce::StringArray args (movedSettings (descriptor, "--set"));
            args.addArray (blocks);
            args.addArray ({ VESK_TEST_LV2_URI, tmp.path ("in.wav"), tmp.path ("lv2.wav") });
            const auto lv2 = lv2Render (args);
            ASSERT_EQ (lv2.exitCode, 0) << lv2.output;
            const auto rendered = readRendered (tmp.path ("lv2.wav"));
            ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());
            EXPECT_LT (largestDifference (expected, rendered), 1e-6f);
        }
    }
}
#endif

// The host's LV2 state is the VST3 state to the byte: values set on the ports come
// back from it, and a VST3 state given to the LV2 build comes back unchanged.
TEST (Lv2Bundle, KeepsTheValuesSetOnItsPortsInTheBytesOfTheVst3State)
{
    TempDir tmp;
    const auto lv2State = stateWithMovedValues (tmp);

    const auto values = valuesIn (lv2State);
    expectMovedValues (values, descriptor);
    EXPECT_EQ (values.at ("bypass"), 0.0);

    juce::StringArray vst3Args { "--plugin", VESK_TEST_BUNDLE };
    vst3Args.addArray (movedSettings (descriptor, "--set"));
    vst3Args.addArray ({ "--state-out", tmp.path ("vst3.state"), tmp.path ("in.wav"), tmp.path ("vst3.wav") });
    const auto vst3 = render (vst3Args);
    ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
    const auto vst3State = componentState (tmp.path ("vst3.state"));
    ASSERT_GE (vst3State.getSize(), lv2State.getSize());
    EXPECT_EQ (juce::MemoryBlock (vst3State.getData(), lv2State.getSize()), lv2State);

    juce::File (tmp.path ("vst3.bytes")).replaceWithData (vst3State.getData(), lv2State.getSize());
    const auto again = lv2Render ({ "--state-in", tmp.path ("vst3.bytes"), "--state-out", tmp.path ("again.state"),
                                    VESK_TEST_LV2_URI, tmp.path ("in.wav"), tmp.path ("lv2.wav") });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    EXPECT_TRUE (again.output.contains ("state restored")) << again.output;
    EXPECT_EQ (fileBytes (tmp.path ("again.state")), lv2State);
}

#if VESK_TEST_PRODUCT_ID < 55
// Switching the host's enable port off is the bypass: from the first block the
// output is the input, in time, and the state holds bypass on.
TEST (Lv2Bundle, TheEnablePortIsTheBypass)
{
    TempDir tmp;
    const auto state = stateWithMovedValues (tmp, { "--set", "enable=0" });
    EXPECT_EQ (valuesIn (state).at ("bypass"), 1.0);
    const auto input = readRendered (tmp.path ("in.wav"));
    const auto rendered = readRendered (tmp.path ("moved.wav"));
    ASSERT_EQ (rendered.getNumSamples(), input.getNumSamples());
    EXPECT_LT (largestDifference (input, rendered), 1e-6f);
}
#endif

// Sessions saved with the earlier LV2 builds kept the same bytes as Base64 text under
// another key; they still open with their values.
TEST (Lv2Bundle, OpensTheStateOfSessionsSavedWithEarlierBuilds)
{
    TempDir tmp;
    const auto moved = stateWithMovedValues (tmp);
    juce::File (tmp.path ("earlier.txt")).replaceWithText (moved.toBase64Encoding());

    const auto run = lv2Render ({ "--earlier-state-in", tmp.path ("earlier.txt"), "--state-out", tmp.path ("after.state"),
                                  VESK_TEST_LV2_URI, tmp.path ("in.wav"), tmp.path ("out.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("state restored")) << run.output;
    EXPECT_EQ (fileBytes (tmp.path ("after.state")), moved);
}

// A port value outside the range is clamped, NaN is the default (for the enable
// port too: on); a state of another product or a cut one is refused and leaves the
// values as they were.
TEST (Lv2Bundle, ClampsPortValuesAndRefusesForeignOrCutStates)
{
    ASSERT_GE (descriptor.parameterCount, 2);
    const auto& first = descriptor.parameters[0];
    TempDir tmp;
    writeSine (tmp.path ("in.wav"), 48000.0, 440.0, 0.1, 2);

    juce::MemoryBlock own, foreign;
    {
        juce::XmlElement xml ("VeskState");
        xml.setAttribute ("product", VESK_TEST_PRODUCT_ID == 21 ? 22 : 21);
        auto* entry = xml.createNewChildElement ("PARAM");
        entry->setAttribute ("id", first.id);
        entry->setAttribute ("value", first.minimum);
        juce::AudioProcessor::copyXmlToBinary (xml, foreign);
    }
    juce::File (tmp.path ("foreign.state")).replaceWithData (foreign.getData(), foreign.getSize());

    // Each parameter in turn gets one of these, the enable port NaN.
    const struct
    {
        const char* value;
        float (*expected) (const vesksuite::ParameterSpec&);
    } cases[] = {
        { "1e9", [] (const vesksuite::ParameterSpec& p) { return p.maximum; } },
        { "nan", [] (const vesksuite::ParameterSpec& p) { return p.defaultValue; } },
        { "-1e9", [] (const vesksuite::ParameterSpec& p) { return p.minimum; } },
        { "inf", [] (const vesksuite::ParameterSpec& p) { return p.maximum; } },
        { "-inf", [] (const vesksuite::ParameterSpec& p) { return p.minimum; } },
    };
    juce::StringArray settings { "--set", "enable=nan" };
    for (int n = 0; n < descriptor.parameterCount; ++n)
        settings.addArray ({ "--set", juce::String (descriptor.parameters[n].id) + "=" + cases[(size_t) n % std::size (cases)].value });
    auto args = settings;
    args.addArray ({ "--state-out", tmp.path ("own.state"), VESK_TEST_LV2_URI, tmp.path ("in.wav"), tmp.path ("out.wav") });
    const auto clamped = lv2Render (args);
    ASSERT_EQ (clamped.exitCode, 0) << clamped.output;
    own = fileBytes (tmp.path ("own.state"));
    const auto values = valuesIn (own);
    for (int n = 0; n < descriptor.parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        const auto& c = cases[(size_t) n % std::size (cases)];
        EXPECT_EQ ((float) values.at (spec.id), c.expected (spec)) << spec.id << " set to " << c.value;
    }
    EXPECT_EQ (values.at ("bypass"), 0.0);

    juce::File (tmp.path ("cut.state")).replaceWithData (own.getData(), own.getSize() / 2);
    for (const char* refused : { "foreign.state", "cut.state" })
    {
        SCOPED_TRACE (refused);
        args = settings;
        args.addArray ({ "--state-in", tmp.path (refused), "--state-out", tmp.path ("after.state"), VESK_TEST_LV2_URI,
                         tmp.path ("in.wav"), tmp.path ("out.wav") });
        const auto run = lv2Render (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("state refused")) << run.output;
        EXPECT_EQ (fileBytes (tmp.path ("after.state")), own);
    }
}

// The bundle declares its run hard real-time: with every port moving before every
// block (within, at and beyond its range, NaN and infinities), the enable port
// switching, notes for an instrument, blocks of 0, 1 and many frames and a state
// saved and restored between blocks, run() neither allocates, locks nor waits, with
// a bound on the block length and without (then in blocks longer than any the
// plug-in prepared for).
TEST (Lv2Bundle, RunsWithoutAllocatingLockingOrWaiting)
{
    for (const bool bounded : { true, false })
    {
        SCOPED_TRACE (bounded ? "bounded" : "unbounded");
        juce::StringArray args { "--block", bounded ? "512" : "10000" };
        if (! bounded)
            args.add ("--no-bounds");
        args.addArray ({ "--audio-thread-check", VESK_TEST_LV2_URI });
        const auto run = lv2Render (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        if (run.output.trim() == "unavailable")
            GTEST_SKIP() << "this build cannot count what the audio thread does";
        EXPECT_EQ (run.output.trim(), "allocations 0 locks 0 waits 0");
    }
    const auto info = lv2Tool ({ "lv2info", VESK_TEST_LV2_URI });
    EXPECT_TRUE (info.output.contains ("http://lv2plug.in/ns/lv2core#hardRTCapable")) << info.output;
}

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

// The size "ui size W H" a UI session reports the UI asked for, or 0 by 0.
juce::Point<int> uiSizeIn (const juce::String& output)
{
    const auto size = juce::StringArray::fromTokens (output.fromFirstOccurrenceOf ("ui size ", false, false).upToFirstOccurrenceOf ("\n", false, false), " ", "");
    return size.size() == 2 ? juce::Point<int> { size[0].getIntValue(), size[1].getIntValue() } : juce::Point<int>();
}

// The editor opens at the scale of the host's screen (ui:scaleFactor), drawn to
// that size; a scale that is not a positive number leaves it at its own size, and
// one beyond any screen's is held to four times.
TEST (Lv2Bundle, TheUiOpensAtTheHostsScaleFactor)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    TempDir tmp;
    const auto own = lv2Render ({ "--ui-snapshot", tmp.path ("own.png"), VESK_TEST_LV2_URI });
    ASSERT_EQ (own.exitCode, 0) << own.output;
    const auto ownSize = uiSizeIn (own.output);
    ASSERT_GT (ownSize.x, 0) << own.output;

    const struct
    {
        const char* scale;
        float factor;
    } cases[] = { { "0.75", 0.75f }, { "2", 2.0f }, { "nan", 1.0f }, { "-2", 1.0f }, { "100", 4.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto ui = lv2Render ({ "--ui-scale", c.scale, "--ui-snapshot", tmp.path ("scaled.png"), VESK_TEST_LV2_URI });
        ASSERT_EQ (ui.exitCode, 0) << ui.output;
        const auto size = uiSizeIn (ui.output);
        EXPECT_NEAR (size.x, c.factor * (float) ownSize.x, 1.0f) << ui.output;
        EXPECT_NEAR (size.y, c.factor * (float) ownSize.y, 1.0f) << ui.output;
        if (c.factor < 1.0f)
        {
            // Smaller than the test's screen: the whole picture, painted at its size.
            const auto image = juce::ImageFileFormat::loadFrom (juce::File (tmp.path ("scaled.png")));
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), size.x);
            EXPECT_EQ (image.getHeight(), size.y);
        }
    }
}

// The editor opens as the plug-in's UI inside a host's window, at the size it asks
// the host for, and a value that changes while it is open (a state the host
// restores) reaches the host as a port write, so the host's own controls follow.
TEST (Lv2Bundle, TheEditorIsTheUiAndTellsTheHostWhatChanged)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    TempDir tmp;
    writeSine (tmp.path ("in.wav"), 48000.0, 440.0, 0.1, 2);
    const auto& first = descriptor.parameters[0];
    const auto moved = movedValue (first);
    const auto saved = lv2Render ({ "--set", juce::String (first.id) + "=" + juce::String (moved, 3), "--state-out",
                                    tmp.path ("moved.state"), VESK_TEST_LV2_URI, tmp.path ("in.wav"), tmp.path ("out.wav") });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    // Other tests open windows on the same X server; one that lands on top of the UI
    // while it is captured spoils the picture, so a blank picture is taken again.
    for (int attempt = 1;; ++attempt)
    {
        const auto ui = lv2Render ({ "--state-in", tmp.path ("moved.state"), "--ui-snapshot", tmp.path ("ui.png"), VESK_TEST_LV2_URI });
        ASSERT_EQ (ui.exitCode, 0) << ui.output;
        EXPECT_TRUE (ui.output.contains ("state restored")) << ui.output;
        const int firstParameter = VESK_TEST_PRODUCT_ID < 55 ? 4 : 2;
        const auto wrote = "ui wrote " + juce::String (firstParameter) + " ";
        ASSERT_TRUE (ui.output.contains (wrote)) << ui.output;
        EXPECT_EQ (ui.output.fromFirstOccurrenceOf (wrote, false, false).getFloatValue(), moved) << ui.output;

        const auto size = uiSizeIn (ui.output);
        ASSERT_GT (size.x, 0) << ui.output;
        const auto image = juce::ImageFileFormat::loadFrom (juce::File (tmp.path ("ui.png")));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), size.x);
        EXPECT_EQ (image.getHeight(), size.y);
        // Painted: the panel, not the host window's plain background.
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                colours.insert (image.getPixelAt (x, y).getARGB());
        if (colours.size() > 100u || attempt == 3)
        {
            EXPECT_GT (colours.size(), 100u);
            break;
        }
    }
}
