#include "catalog/product_descriptor.h"
#include "tools/impulse_response_round_trip.h"
#include "tools/tool_runs.h"
#include "vesk-render/hosted_product.h"
#include "vesk-render/plugin_host.h"

#include <gtest/gtest.h>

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
        for (int n = 0; n < parameters.size(); ++n)
            if (parameters[n]->getName (64) != "Bypass")
                parameters[n]->setValueNotifyingHost (0.25f + 0.5f * (float) ((n * 37) % 11) / 11.0f);
        juce::MemoryBlock state;
        original.getStateInformation (state);

        juce::String error;
        auto restored = veskhost::loadBundle (loaded->at (id).bundle, rate, block, error);
        ASSERT_NE (restored, nullptr) << error;
        restored->setStateInformation (state.getData(), (int) state.getSize());
        for (int n = 0; n < parameters.size(); ++n)
            EXPECT_FLOAT_EQ (restored->getParameters()[n]->getValue(), parameters[n]->getValue()) << n;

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
