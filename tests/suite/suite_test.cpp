#include "catalog/parameter_style.h"
#include "catalog/product_descriptor.h"
#include "tools/ardour_session.h"
#include "tools/impulse_response_round_trip.h"
#include "tools/jalv_host.h"
#include "tools/lv2_runs.h"
#include "tools/tool_runs.h"
#include "vesk-render/hosted_product.h"
#include "vesk-render/plugin_host.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <map>

// The whole suite as a user installs it: every product's VST3 and LV2 bundle in the
// collected folders, all loaded side by side in one host process.
namespace
{
using namespace vesktest;

constexpr int firstProduct = 2;
constexpr int lastProduct = 62;
constexpr double rate = 48000.0;
constexpr int block = 256;

const juce::File dist { VESK_SUITE_DIST };

juce::String lv2Uri (int id) { return "https://veskaudio.com/lv2/product/" + juce::String (id); }

juce::File lv2BundleOf (int id)
{
    for (const auto& bundle : dist.getChildFile ("lv2").findChildFiles (juce::File::findDirectories, false, "*.lv2"))
        if (bundle.getChildFile ("vesk-product-" + juce::String (id) + ".so").existsAsFile())
            return bundle;
    return {};
}

// Our lilv host on the product's LV2 bundle.
Run lv2Render (int id, juce::StringArray args)
{
    args.insert (0, VESK_TEST_LV2_RENDER);
    args.insert (1, "--bundle");
    args.insert (2, lv2BundleOf (id).getFullPathName());
    return runProgram (args);
}

// Every VST3 bundle of the suite, loaded once and kept for the whole test program,
// so that all of them live in one process as they do in a host's session.
class Suite : public ::testing::Test
{
protected:
    struct Loaded
    {
        juce::File bundle;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        veskhost::HostedProduct product;
    };

    static void SetUpTestSuite()
    {
        loaded = new std::map<int, Loaded>();
        for (const auto& bundle : dist.getChildFile ("vst3").findChildFiles (juce::File::findDirectories, false, "*.vst3"))
        {
            juce::String error;
            auto instance = veskhost::loadBundle (bundle, rate, block, error);
            if (instance == nullptr)
            {
                ADD_FAILURE() << bundle.getFileName() << ": " << error;
                continue;
            }
            auto product = veskhost::identifyProduct (*instance);
            (*loaded)[product.productId] = Loaded { bundle, std::move (instance), std::move (product) };
        }
    }

    static void TearDownTestSuite()
    {
        delete loaded;
        loaded = nullptr;
    }

    static juce::AudioPluginInstance& instanceOf (int id) { return *loaded->at (id).instance; }

    static std::map<int, Loaded>* loaded;
};

std::map<int, Suite::Loaded>* Suite::loaded = nullptr;

// A steady, deterministic programme for effects; instruments hear a note at its start.
juce::AudioBuffer<float> programme (int blocks)
{
    juce::AudioBuffer<float> in (2, blocks * block);
    juce::Random random (5);
    for (int i = 0; i < in.getNumSamples(); ++i)
    {
        const float v = 0.3f * (float) std::sin (0.05 * i) + 0.05f * (random.nextFloat() - 0.5f);
        in.setSample (0, i, v);
        in.setSample (1, i, v);
    }
    return in;
}

// Processes blocks [from, from + count) of the programme and writes them into out.
void run (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out,
          int from, int count)
{
    for (int n = from; n < from + count; ++n)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumInputChannels()), block);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, in, c, n * block, block);
        juce::MidiBuffer midi;
        if (n == 0 && instance.acceptsMidi())
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        instance.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, n * block, buffer, c, 0, block);
    }
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, int blocks)
{
    const auto in = programme (blocks);
    juce::AudioBuffer<float> out (2, blocks * block);
    instance.prepareToPlay (rate, block);
    run (instance, in, out, 0, blocks);
    instance.releaseResources();
    return out;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
} // namespace

TEST_F (Suite, EveryProductIsThereWithTheCataloguesIdentity)
{
    for (int id = firstProduct; id <= lastProduct; ++id)
    {
        SCOPED_TRACE (id);
        ASSERT_EQ (loaded->count (id), 1u) << "no VST3 bundle of product " << id;
        auto& entry = loaded->at (id);
        const auto descriptor = vesksuite::describeProduct (id);
        const bool instrument = vesksuite::isInstrumentProduct (id);
        EXPECT_EQ (entry.instance->getName(), juce::String ("Vesk ") + descriptor.name);
        const auto description = entry.instance->getPluginDescription();
        EXPECT_EQ (description.manufacturerName, "Vesk Audio");
        EXPECT_EQ (description.version, "0.4.0");
        EXPECT_EQ (description.isInstrument, instrument);
        EXPECT_TRUE (description.category.startsWith (instrument ? "Instrument" : "Fx")) << description.category;
        EXPECT_EQ (entry.instance->acceptsMidi(), instrument);
        EXPECT_EQ (entry.instance->getTotalNumInputChannels(), instrument ? 0 : 2);

        // The host's parameter list is the catalogue's, in its order, then bypass.
        const auto& parameters = entry.product.parameters;
        ASSERT_GE ((int) parameters.size(), descriptor.parameterCount + 1);
        for (int n = 0; n < descriptor.parameterCount; ++n)
        {
            EXPECT_EQ (parameters[(size_t) n].id, juce::String (descriptor.parameters[n].id));
            EXPECT_EQ (parameters[(size_t) n].parameter->getName (64), juce::String (descriptor.parameters[n].name));
        }
        EXPECT_NE (entry.product.find ("bypass"), nullptr);
    }
}

TEST_F (Suite, EveryLv2BundleCarriesItsStableUriAndName)
{
    const auto bundles = dist.getChildFile ("lv2").findChildFiles (juce::File::findDirectories, false, "*.lv2");
    EXPECT_EQ (bundles.size(), lastProduct - firstProduct + 1);
    std::map<juce::String, juce::String> nameOfUri;
    for (const auto& bundle : bundles)
    {
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
        const auto uri = manifest.fromFirstOccurrenceOf ("\n<", false, false).upToFirstOccurrenceOf (">", false, false);
        const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();
        nameOfUri[uri] = dsp.fromFirstOccurrenceOf ("doap:name \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    }
    for (int id = firstProduct; id <= lastProduct; ++id)
        EXPECT_EQ (nameOfUri[lv2Uri (id)], juce::String ("Vesk ") + vesksuite::describeProduct (id).name) << id;

    // The platform's own LV2 tools find every one of them.
    const auto listed = runProgram ({ "env", "LV2_PATH=" + dist.getChildFile ("lv2").getFullPathName(), "lv2ls" });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    for (int id = firstProduct; id <= lastProduct; ++id)
        EXPECT_TRUE (listed.output.contains (lv2Uri (id) + "\n")) << id;
}

// Two products in one host keep their own parameters, state and sound.
TEST_F (Suite, TwoProductsInOneHostDoNotInterfere)
{
    constexpr int blocks = 40;
    for (const auto& [first, second] : { std::pair { 31, 36 }, std::pair { 2, 48 }, std::pair { 57, 59 } })
    {
        SCOPED_TRACE (juce::String (first) + " with " + juce::String (second));
        auto& a = instanceOf (first);
        auto& b = instanceOf (second);
        const auto alone = render (a, blocks);
        const float firstValue = a.getParameters()[0]->getValue();

        // The second product works between every block of the first, with its own
        // first parameter moved, as it would on another track.
        const auto in = programme (blocks);
        juce::AudioBuffer<float> together (2, blocks * block), other (2, blocks * block);
        a.prepareToPlay (rate, block);
        b.prepareToPlay (rate, block);
        b.getParameters()[0]->setValueNotifyingHost (0.9f);
        for (int n = 0; n < blocks; ++n)
        {
            run (a, in, together, n, 1);
            run (b, in, other, n, 1);
        }
        a.releaseResources();
        b.releaseResources();

        EXPECT_TRUE (identical (alone, together));
        EXPECT_EQ (a.getParameters()[0]->getValue(), firstValue);
    }
}

// A session stores each module's state through the format's own mechanism and gives
// it back to a fresh instance: one product of each engine.
TEST_F (Suite, StateRoundTripsThroughTheVst3MechanismForEachEngine)
{
    for (int id : { 2, 21, 31, 57 })
    {
        SCOPED_TRACE (id);
        auto& original = instanceOf (id);
        auto& parameters = original.getParameters();
        // The pitch wheel and sustain pedal are live controller input, not part of
        // a session, so only the automatable parameters move; the program switch
        // loads a factory preset over the values set, so it stays where it is.
        for (int n = 0; n < parameters.size(); ++n)
            if (parameters[n]->isAutomatable() && parameters[n]->getName (64) != "Bypass"
                && parameters[n]->getName (64) != "Program")
                parameters[n]->setValueNotifyingHost (0.25f + 0.5f * (float) ((n * 37) % 11) / 11.0f);
        juce::MemoryBlock state;
        original.getStateInformation (state);

        juce::String error;
        auto restored = veskhost::loadBundle (loaded->at (id).bundle, rate, block, error);
        ASSERT_NE (restored, nullptr) << error;
        restored->setStateInformation (state.getData(), (int) state.getSize());
        // The module snaps a value to its parameter's step, which the host's own copy
        // of what it sent does not know: the state the restored module gives back is
        // the measure of a faithful round trip.
        juce::MemoryBlock again;
        restored->getStateInformation (again);
        EXPECT_EQ (again, state);

        EXPECT_TRUE (identical (render (original, 20), render (*restored, 20)));
    }
}

// The cabinet's own module imports a measured response, keeps it in its state and
// brings it back in the next session, end to end through the command-line host.
TEST_F (Suite, TheCabinetModuleImportsAMeasuredResponse)
{
    ASSERT_EQ (loaded->count (53), 1u);
    checkImpulseResponseRoundTrip ({ "--plugin", loaded->at (53).bundle.getFullPathName() });
}

// The LV2 bundle renders what the VST3 bundle renders, through a host that shares
// no code with ours, at the products' defaults.
TEST_F (Suite, Lv2AndVst3RenderTheSameAudio)
{
    TempDir tmp;
    const auto input = tmp.path ("in.wav");
    writeSine (input, rate, 330.0, 1.0, 2);
    for (int id : { 31, 36, 2, 9, 21, 53 })
    {
        SCOPED_TRACE (id);
        const auto& entry = loaded->at (id);
        const auto lv2Bundle = dist.getChildFile ("lv2").getChildFile (entry.bundle.getFileNameWithoutExtension() + ".lv2");
        const auto vst3 = vesktest::render ({ "--plugin", entry.bundle.getFullPathName(), input, tmp.path ("vst3.wav") });
        ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
        const auto lv2 = runProgram ({ VESK_TEST_LV2_RENDER, "--bundle", lv2Bundle.getFullPathName(), lv2Uri (id), input, tmp.path ("lv2.wav") });
        ASSERT_EQ (lv2.exitCode, 0) << lv2.output;

        double vst3Rate = 0.0, lv2Rate = 0.0;
        unsigned bits = 0;
        const auto fromVst3 = readWav (tmp.path ("vst3.wav"), vst3Rate, bits);
        const auto fromLv2 = readWav (tmp.path ("lv2.wav"), lv2Rate, bits);
        ASSERT_EQ (fromVst3.getNumSamples(), fromLv2.getNumSamples());
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < fromVst3.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (fromVst3.getSample (c, i) - fromLv2.getSample (c, i)));
        EXPECT_LT (largest, 1e-6f);
        juce::File (tmp.path ("vst3.wav")).deleteFile();
        juce::File (tmp.path ("lv2.wav")).deleteFile();
    }
}

// Every LV2 bundle as Debian's LV2 tools and host library read it: valid against
// the LV2 schemas, filed under the product's kind, one control port per parameter
// with its exact range and default and the names of its steps; instruments take
// MIDI on an atom port and have no ports for the pitch wheel and sustain pedal.
TEST_F (Suite, EveryLv2BundleValidatesAndOffersEveryParameterAsAPort)
{
    juce::StringArray validate { "sord_validate" };
    for (const auto& schema : juce::File ("/usr/lib/lv2").findChildFiles (juce::File::findFiles, true, "*.ttl"))
        validate.add (juce::URL (schema).toString (false));
    for (const auto& ttl : dist.getChildFile ("lv2").findChildFiles (juce::File::findFiles, true, "*.ttl"))
        validate.add (juce::URL (ttl).toString (false));
    const auto check = runProgram (validate);
    EXPECT_EQ (check.exitCode, 0) << check.output;
    EXPECT_TRUE (check.output.contains ("Found 0 errors")) << check.output;

    // The suite's bundles and the platform's own, which define the plug-in classes.
    LilvWorld* world = lilv_world_new();
    LilvNode* path = lilv_new_string (world, (dist.getChildFile ("lv2").getFullPathName() + ":/usr/lib/lv2").toRawUTF8());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (world);
    const auto uri = [world] (const juce::String& text) { return lilv_new_uri (world, text.toRawUTF8()); };
    LilvNode* controlPort = uri ("http://lv2plug.in/ns/lv2core#ControlPort");
    LilvNode* atomPort = uri ("http://lv2plug.in/ns/ext/atom#AtomPort");
    LilvNode* midiEvent = uri ("http://lv2plug.in/ns/ext/midi#MidiEvent");

    const std::pair<int, const char*> kinds[] = {
        { 2, "CompressorPlugin" }, { 7, "GatePlugin" },  { 9, "LimiterPlugin" },   { 11, "EQPlugin" },
        { 21, "DistortionPlugin" }, { 31, "ReverbPlugin" }, { 36, "DelayPlugin" }, { 42, "FlangerPlugin" },
        { 48, "ModulatorPlugin" }, { 50, "PitchPlugin" }, { 57, "InstrumentPlugin" }, { 61, "InstrumentPlugin" },
    };
    for (int id = firstProduct; id <= lastProduct; ++id)
    {
        SCOPED_TRACE (id);
        LilvNode* pluginUri = uri (lv2Uri (id));
        const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        lilv_node_free (pluginUri);
        ASSERT_NE (plugin, nullptr);

        const juce::String classUri = lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin)));
        EXPECT_NE (classUri, "http://lv2plug.in/ns/lv2core#Plugin");
        for (const auto& [kindId, lv2Class] : kinds)
            if (kindId == id)
                EXPECT_EQ (classUri, juce::String ("http://lv2plug.in/ns/lv2core#") + lv2Class);

        const auto descriptor = vesksuite::describeProduct (id);
        const bool instrument = vesksuite::isInstrumentProduct (id);
        std::vector<float> minimum (lilv_plugin_get_num_ports (plugin)), maximum (minimum.size()), defaults (minimum.size());
        lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
        int controls = 0;
        for (uint32_t p = 0; p < lilv_plugin_get_num_ports (plugin); ++p)
            controls += lilv_port_is_a (plugin, lilv_plugin_get_port_by_index (plugin, p), controlPort) ? 1 : 0;
        EXPECT_EQ (controls, descriptor.parameterCount + 3); // and enable, latency and freewheeling

        for (int n = 0; n < descriptor.parameterCount; ++n)
        {
            const auto& spec = descriptor.parameters[n];
            LilvNode* symbol = lilv_new_string (world, spec.id);
            const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
            lilv_node_free (symbol);
            ASSERT_NE (port, nullptr) << spec.id;
            const auto index = lilv_port_get_index (plugin, port);
            EXPECT_EQ (minimum[index], spec.minimum) << spec.id;
            EXPECT_EQ (maximum[index], spec.maximum) << spec.id;
            EXPECT_EQ (defaults[index], spec.defaultValue) << spec.id;

            const auto style = vesksuite::parameterStyleOf (id, spec);
            LilvScalePoints* points = lilv_port_get_scale_points (plugin, port);
            const int pointCount = points != nullptr ? (int) lilv_scale_points_size (points) : 0;
            lilv_scale_points_free (points);
            const int labels = style.style == vesksuite::ValueStyle::named
                                 ? juce::StringArray::fromTokens (style.labels, "|", "").size() : 0;
            EXPECT_EQ (pointCount, labels) << spec.id;
        }

        int midiInputs = 0;
        for (uint32_t p = 0; p < lilv_plugin_get_num_ports (plugin); ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            if (lilv_port_is_a (plugin, port, atomPort) && lilv_port_supports_event (plugin, port, midiEvent))
                ++midiInputs;
        }
        EXPECT_EQ (midiInputs, instrument ? 1 : 0);
    }
    for (auto* node : { controlPort, atomPort, midiEvent })
        lilv_node_free (node);
    lilv_world_free (world);
}

// Each product's LV2 bundle holds what its ports were set to in the bytes of its VST3
// state, and a VST3 state given to it comes back unchanged: every product, and the
// cabinet with a measured response in it.
TEST_F (Suite, EveryLv2BundleKeepsItsPortValuesInTheVst3StateBytes)
{
    TempDir tmp;
    writeSine (tmp.path ("in.wav"), rate, 440.0, 0.05, 2);
    for (int id = firstProduct; id <= lastProduct; ++id)
    {
        SCOPED_TRACE (id);
        const auto descriptor = vesksuite::describeProduct (id);
        auto args = movedSettings (descriptor, "--set");
        args.addArray ({ "--state-out", tmp.path ("lv2.state"), lv2Uri (id), tmp.path ("in.wav"), tmp.path ("lv2.wav") });
        const auto lv2 = lv2Render (id, args);
        ASSERT_EQ (lv2.exitCode, 0) << lv2.output;
        const auto lv2State = fileBytes (tmp.path ("lv2.state"));
        expectMovedValues (valuesIn (lv2State), descriptor);

        args = { "--plugin", loaded->at (id).bundle.getFullPathName() };
        args.addArray (movedSettings (descriptor, "--set"));
        args.addArray ({ "--state-out", tmp.path ("vst3.state"), tmp.path ("in.wav"), tmp.path ("vst3.wav") });
        const auto vst3 = vesktest::render (args);
        ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
        const auto vst3State = componentState (tmp.path ("vst3.state"));
        ASSERT_GE (vst3State.getSize(), lv2State.getSize());
        EXPECT_EQ (juce::MemoryBlock (vst3State.getData(), lv2State.getSize()), lv2State);
    }

    // The cabinet's measured response travels in the same bytes.
    {
        juce::File file (tmp.path ("ir.wav"));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 32, {}, 0));
        juce::AudioBuffer<float> ir (1, 64);
        ir.clear();
        ir.setSample (0, 10, 0.5f);
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
    }
    const auto vst3 = vesktest::render ({ "--plugin", loaded->at (53).bundle.getFullPathName(), "--ir", tmp.path ("ir.wav"),
                                          "--state-out", tmp.path ("vst3.state"), tmp.path ("in.wav"), tmp.path ("vst3.wav") });
    ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
    const auto vst3State = componentState (tmp.path ("vst3.state"));
    const auto carriesResponse = [] (const juce::MemoryBlock& state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml != nullptr && xml->hasAttribute ("cabinetIR");
    };
    ASSERT_TRUE (carriesResponse (vst3State));
    // The plug-in's own bytes: the wrapper's header and the XML it announces.
    const auto ownSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (vst3State.getData()) + 4) + 1;
    juce::File (tmp.path ("cabinet.state")).replaceWithData (vst3State.getData(), juce::jmin (ownSize, vst3State.getSize()));
    const auto lv2 = lv2Render (53, { "--state-in", tmp.path ("cabinet.state"), "--state-out", tmp.path ("lv2.state"),
                                      lv2Uri (53), tmp.path ("in.wav"), tmp.path ("lv2.wav") });
    ASSERT_EQ (lv2.exitCode, 0) << lv2.output;
    EXPECT_TRUE (lv2.output.contains ("state restored")) << lv2.output;
    const auto lv2State = fileBytes (tmp.path ("lv2.state"));
    EXPECT_EQ (juce::MemoryBlock (vst3State.getData(), lv2State.getSize()), lv2State);
    EXPECT_TRUE (carriesResponse (lv2State));
}

// Debian's two LV2 file processors set a port their own ways and render what the
// VST3 bundle renders, once shifted by the latency the plug-in reports.
TEST_F (Suite, TheLv2FileToolsRenderWhatTheVst3BundlesRender)
{
    TempDir tmp;
    writeSine (tmp.path ("in.wav"), rate, 330.0, 1.0, 2);
    for (int id : { 31, 36, 2, 9, 21, 41, 53 })
    {
        SCOPED_TRACE (id);
        const auto& spec = vesksuite::describeProduct (id).parameters[0];
        const auto value = juce::String (movedValue (spec), 3);
        const auto vst3 = vesktest::render ({ "--plugin", loaded->at (id).bundle.getFullPathName(), "--set",
                                              juce::String (spec.id) + "=" + value, tmp.path ("in.wav"), tmp.path ("vst3.wav") });
        ASSERT_EQ (vst3.exitCode, 0) << vst3.output;
        const auto expected = readRendered (tmp.path ("vst3.wav"));
        const auto latency = lv2Render (id, { "--latency", lv2Uri (id), "48000" }).output.trim().getIntValue();
        const juce::StringArray runs[] = {
            { "lv2apply", "-i", tmp.path ("in.wav"), "-o", tmp.path ("out.wav"), "-c", spec.id, value, lv2Uri (id) },
            { "lv2file", "-i", tmp.path ("in.wav"), "-o", tmp.path ("out.wav"), "-p", juce::String (spec.id) + ":" + value, lv2Uri (id) },
        };
        for (const auto& args : runs)
        {
            SCOPED_TRACE (args[0]);
            juce::File (tmp.path ("out.wav")).deleteFile();
            const auto run = lv2Tool (dist.getChildFile ("lv2"), args);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            EXPECT_LT (largestDifference (expected, readRendered (tmp.path ("out.wav")), latency), 1e-6f);
        }
    }
}

// An instrument's LV2 bundle plays the notes it gets on its MIDI port.
TEST_F (Suite, Lv2InstrumentsPlayTheirMidiInput)
{
    TempDir tmp;
    writeSine (tmp.path ("in.wav"), rate, 440.0, 0.5, 2);
    for (int id = 55; id <= lastProduct; ++id)
    {
        SCOPED_TRACE (id);
        // The lowest C: a kick on the drum kit's map, a low note on the others.
        const auto played = lv2Render (id, { "--note", "36", lv2Uri (id), tmp.path ("in.wav"), tmp.path ("played.wav") });
        ASSERT_EQ (played.exitCode, 0) << played.output;
        const auto silent = lv2Render (id, { lv2Uri (id), tmp.path ("in.wav"), tmp.path ("silent.wav") });
        ASSERT_EQ (silent.exitCode, 0) << silent.output;
        EXPECT_GT (readRendered (tmp.path ("played.wav")).getMagnitude (0, 0, (int) (0.25 * rate)), 0.01f);
        EXPECT_LT (readRendered (tmp.path ("silent.wav")).getMagnitude (0, 0, (int) (0.5 * rate)), 1e-6f);
    }
}

// Every LV2 bundle declares its run hard real-time, and keeps to it with every port
// moving, notes playing, blocks of every length and a state saved and restored.
TEST_F (Suite, EveryLv2BundleRunsWithoutAllocatingLockingOrWaiting)
{
    for (int id = firstProduct; id <= lastProduct; ++id)
    {
        SCOPED_TRACE (id);
        const auto run = lv2Render (id, { "--audio-thread-check", lv2Uri (id) });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        if (run.output.trim() == "unavailable")
            GTEST_SKIP() << "this build cannot count what the audio thread does";
        EXPECT_EQ (run.output.trim(), "allocations 0 locks 0 waits 0");
    }
}

// Every LV2 bundle in jalv, the platform's console LV2 host, on a JACK server of the
// test's own: every parameter set on jalv's command line or at its prompt is what its
// list of controls gives back.
TEST_F (Suite, JalvSetsEveryParameterOfEveryLv2BundleAndReadsItBack)
{
    if (! installed ("jalv") || ! installed ("jackd"))
        GTEST_SKIP() << "jalv or jackd is not installed (make host-deps installs them)";
    TempDir tmp;
    const JackServer server;
    for (int id = firstProduct; id <= lastProduct; ++id)
    {
        SCOPED_TRACE (id);
        const auto descriptor = vesksuite::describeProduct (id);
        const auto moved = movedJalvSettings (descriptor);
        const auto run = jalv (server, tmp, dist.getChildFile ("lv2"), lv2Uri (id), moved.commandLine, moved.prompt);
        ASSERT_TRUE (run.output.contains ("Sample rate:  48000 Hz")) << run.output;
        const auto values = controlsIn (run.output);
        for (int n = 0; n < descriptor.parameterCount; ++n)
        {
            const auto& spec = descriptor.parameters[n];
            ASSERT_EQ (values.count (spec.id), 1u) << spec.id << "\n" << run.output;
            EXPECT_NEAR (values.at (spec.id), movedValue (spec), 1e-6 * (spec.maximum - spec.minimum)) << spec.id;
        }
    }
}

// Ardour with an LV2 and a VST3 product of the Dynamics and EQ engine on one bus,
// every parameter moved, saved, opened again and exported, against our own hosts'
// render of the same chain. (Their sound does not depend on how long Ardour rolled
// silence before the export.)
TEST_F (Suite, ArdourKeepsAChainOfTwoProductsInItsSession)
{
    if (! ardourInstalled())
        GTEST_SKIP() << "Ardour is not installed (make host-deps installs it)";
    if (juce::String (VESK_TEST_TOOL_PRELOAD).isNotEmpty())
        GTEST_SKIP() << "not under the sanitizers";
    for (const auto& [lv2Id, vst3Id] : { std::pair { 2, 11 }, std::pair { 14, 9 } })
    {
        SCOPED_TRACE (juce::String (lv2Id) + " then " + juce::String (vst3Id));
        // Ardour scans only the one VST3 bundle, from a folder of its own.
        TempDir vst3Folder;
        const auto vst3Bundle = loaded->at (vst3Id).bundle;
        const auto linked = vst3Folder.dir.getChildFile (vst3Bundle.getFileName());
        ASSERT_TRUE (vst3Bundle.createSymbolicLink (linked, true));
        const auto lv2Product = vesksuite::describeProduct (lv2Id), vst3Product = vesksuite::describeProduct (vst3Id);
        checkArdourSession ({ dist.getChildFile ("lv2"), lv2BundleOf (lv2Id), lv2Product, movedValuesFor (lv2Product, false) },
                            lv2Uri (lv2Id), { vst3Folder.dir, linked, vst3Product, movedValuesFor (vst3Product, true) });
    }
}
