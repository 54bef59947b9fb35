#include "plugin/impulse_response.h"
#include "plugin/processor.h"
#include "support/recording_engine.h"

#include <gtest/gtest.h>

using veskplugin::Processor;
using veskplugin::resampleResponse;

namespace
{
struct ImpulseFiles : ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File dir;
    vesktest::RecordingEngine* engine = nullptr;
    std::unique_ptr<Processor> processor;

    void SetUp() override
    {
        dir = folder.getFile();
        dir.createDirectory();
        auto e = std::make_unique<vesktest::RecordingEngine> (5);
        engine = e.get();
        processor = std::make_unique<Processor> (53, std::move (e));
        processor->prepareToPlay (48000.0, 256);
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File write (const char* name, double rate, std::vector<std::vector<float>> channels)
    {
        const auto file = dir.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) channels.size(), 32, {}, 0));
        juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());
        for (size_t c = 0; c < channels.size(); ++c)
            for (size_t i = 0; i < channels[c].size(); ++i)
                buffer.setSample ((int) c, (int) i, channels[c][i]);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }
};

std::vector<float> ramp (int n, float step = 1.0f)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) i * step;
    return v;
}
} // namespace

TEST (ResampleResponse, InterpolatesLinearlyAndCutsAt2048)
{
    EXPECT_EQ (resampleResponse ({ 1.0f, 2.0f, 3.0f }, 48000.0, 48000.0), (std::vector<float> { 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ (resampleResponse ({ 0.0f, 1.0f, 2.0f }, 24000.0, 48000.0),
               (std::vector<float> { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.0f }));
    EXPECT_EQ (resampleResponse ({ 0.0f, 1.0f, 2.0f, 3.0f }, 96000.0, 48000.0), (std::vector<float> { 0.0f, 2.0f }));
    EXPECT_EQ (resampleResponse ({ 5.0f }, 96000.0, 8000.0), (std::vector<float> { 5.0f })); // never fewer than 1

    const auto cut = resampleResponse (ramp (2000), 48000.0, 96000.0);
    ASSERT_EQ (cut.size(), 2048u);
    EXPECT_FLOAT_EQ (cut[2047], 1023.5f); // the first 1024 input samples, not a compressed whole

    for (double bad : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        EXPECT_TRUE (resampleResponse ({ 1.0f }, bad, 48000.0).empty());
        EXPECT_TRUE (resampleResponse ({ 1.0f }, 48000.0, bad).empty());
    }
    EXPECT_TRUE (resampleResponse ({}, 48000.0, 48000.0).empty());
}

TEST_F (ImpulseFiles, ImportsResamplesAndNamesTheResponse)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("plain.wav", 48000.0, { ramp (1000, 0.001f) })));
    EXPECT_EQ (processor->storedImpulseResponse().size(), 1000u);
    EXPECT_EQ (processor->storedImpulseRate(), 48000.0);
    EXPECT_EQ (processor->cabinetName, "plain.wav");
    EXPECT_EQ (engine->impulse, processor->storedImpulseResponse());

    ASSERT_TRUE (processor->importImpulseResponse (write ("long96k.wav", 96000.0, { ramp (10000, 0.0001f) })));
    ASSERT_EQ (processor->storedImpulseResponse().size(), 2048u);
    EXPECT_NEAR (processor->storedImpulseResponse()[2047], 4094 * 0.0001f, 1e-6f); // first 4096 samples covered

    ASSERT_TRUE (processor->importImpulseResponse (write ("short24k.wav", 24000.0, { { 0.0f, 0.5f, 1.0f } })));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f }));
}

TEST_F (ImpulseFiles, MixesChannelsDownAndUsesOnlyTheFirstTwo)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("opposed.wav", 48000.0, { { 0.5f, -0.25f }, { -0.5f, 0.25f } })));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.0f, 0.0f }));

    ASSERT_TRUE (processor->importImpulseResponse (write ("three.wav", 48000.0, { { 0.5f }, { 0.25f }, { 1.0f } })));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.375f }));

    ASSERT_TRUE (processor->importImpulseResponse (write ("huge.wav", 8000.0, { std::vector<float> (70000, 0.1f) })));
    EXPECT_EQ (processor->storedImpulseResponse().size(), 2048u);
}

TEST_F (ImpulseFiles, FailuresKeepThePreviousResponse)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("good.wav", 48000.0, { { 0.5f, 0.25f } })));
    const auto text = dir.getChildFile ("fake.wav");
    text.replaceWithText ("this is not audio");
    EXPECT_FALSE (processor->importImpulseResponse (text));
    EXPECT_FALSE (processor->importImpulseResponse (dir.getChildFile ("missing.wav")));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.5f, 0.25f }));
    EXPECT_EQ (processor->cabinetName, "good.wav");
}

TEST_F (ImpulseFiles, EveryPrepareResamplesTheStoredResponseForTheEngine)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("ir.wav", 48000.0, { ramp (1500, 0.001f) })));
    processor->prepareToPlay (96000.0, 256);
    EXPECT_EQ (engine->impulse.size(), 2048u);
    EXPECT_EQ (processor->storedImpulseResponse().size(), 1500u);
    EXPECT_EQ (processor->storedImpulseRate(), 48000.0);
    processor->prepareToPlay (24000.0, 256);
    EXPECT_EQ (engine->impulse.size(), 750u);
}
