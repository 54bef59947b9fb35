#include "plugin/impulse_response.h"
#include "plugin/processor.h"
#include "support/awkward_paths.h"
#include "support/recording_engine.h"

#include <gtest/gtest.h>

using veskplugin::Processor;
using veskplugin::resampleResponse;

namespace
{
struct ImpulseFiles : ::testing::Test
{
    juce::TemporaryFile folder { vesktest::awkwardName() };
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

    // An imported response reaches the engine at the next block.
    void playBlock()
    {
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    // Needs at least one channel, and no channel longer than the first, whose length sizes the
    // buffer. Use a new name for each call within a test: the output stream starts at the end of
    // an existing file and would append to it.
    juce::File write (const char* name, double rate, std::vector<std::vector<float>> channels)
    {
        const auto file = dir.getChildFile (name);
        juce::WavAudioFormat wav;
        // At 32 bits the WAV writer stores floats, so values beyond 1, such as 4.5, reach the
        // import unclipped. The writer owns the released stream and completes the header when it
        // is destroyed on return, before the caller opens the file.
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

// Each value is its index times the step, so a resampled value shows which source position it was
// read from.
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
    // Doubling the rate reads positions 0, 0.5, 1, 1.5, 2 and 2.5; the last lies past the end and
    // holds the final sample.
    EXPECT_EQ (resampleResponse ({ 0.0f, 1.0f, 2.0f }, 24000.0, 48000.0),
               (std::vector<float> { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.0f }));
    // Halving the rate picks positions 0 and 2 as they are, without averaging in their neighbours.
    EXPECT_EQ (resampleResponse ({ 0.0f, 1.0f, 2.0f, 3.0f }, 96000.0, 48000.0), (std::vector<float> { 0.0f, 2.0f }));
    EXPECT_EQ (resampleResponse ({ 5.0f }, 96000.0, 8000.0), (std::vector<float> { 5.0f })); // never fewer than 1

    const auto cut = resampleResponse (ramp (2000), 48000.0, 96000.0);
    ASSERT_EQ (cut.size(), 2048u);
    EXPECT_FLOAT_EQ (cut[2047], 1023.5f); // the first 1024 input samples, not a compressed whole

    // A bad rate on either side gives an empty result, as does an empty input below, so callers
    // can tell failure from the minimum of one sample.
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
    EXPECT_EQ (processor->getCabinetName(), "plain.wav");
    EXPECT_TRUE (engine->impulse.empty());
    playBlock();
    EXPECT_EQ (engine->impulse, processor->storedImpulseResponse());

    ASSERT_TRUE (processor->importImpulseResponse (write ("long96k.wav", 96000.0, { ramp (10000, 0.0001f) })));
    ASSERT_EQ (processor->storedImpulseResponse().size(), 2048u);
    EXPECT_NEAR (processor->storedImpulseResponse()[2047], 4094 * 0.0001f, 1e-6f); // first 4096 samples covered

    // Below the host's rate the response is kept at the file's own rate; the engine
    // gets it at the host's.
    ASSERT_TRUE (processor->importImpulseResponse (write ("short24k.wav", 24000.0, { { 0.0f, 0.5f, 1.0f } })));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.0f, 0.5f, 1.0f }));
    EXPECT_EQ (processor->storedImpulseRate(), 24000.0);
    playBlock();
    EXPECT_EQ (engine->impulse, (std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f }));
}

// At a high host rate the 2048 kept samples would hold only a few milliseconds of
// the cabinet; kept at the file's rate, the whole of it comes back when the session
// later runs at a lower rate.
TEST_F (ImpulseFiles, AHighHostRateDoesNotCutTheStoredResponseShort)
{
    processor->prepareToPlay (192000.0, 256);
    ASSERT_TRUE (processor->importImpulseResponse (write ("cab48k.wav", 48000.0, { ramp (3000, 0.0001f) })));
    // 2048 samples at 48 kHz (42.7 ms) rather than at 192 kHz (10.7 ms).
    const auto stored = processor->storedImpulseResponse();
    ASSERT_EQ (stored.size(), 2048u);
    EXPECT_NEAR (stored.back(), 2047 * 0.0001f, 1e-6f);
    EXPECT_EQ (processor->storedImpulseRate(), 48000.0);
    playBlock();
    EXPECT_EQ (engine->impulse.size(), 2048u); // 10.7 ms at 192 kHz, all the engine holds
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (engine->impulse, stored);

    // A file above the host's rate is kept at the host's.
    ASSERT_TRUE (processor->importImpulseResponse (write ("cab96k.wav", 96000.0, { ramp (100, 0.001f) })));
    EXPECT_EQ (processor->storedImpulseRate(), 48000.0);
    EXPECT_EQ (processor->storedImpulseResponse().size(), 50u);
}

// The cap takes the whole part of the length first: 4095 samples at 96 kHz are
// 2047.5 at 48 kHz, so 2047 samples, the last one interpolated, not repeated.
TEST_F (ImpulseFiles, TheLengthIsTruncatedBeforeTheCap)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("edge.wav", 96000.0, { ramp (4095, 0.0001f) })));
    const auto stored = processor->storedImpulseResponse();
    ASSERT_EQ (stored.size(), 2047u);
    // Output index 2046 reads source position 2 * 2046 = 4092.
    EXPECT_NEAR (stored.back(), 4092 * 0.0001f, 1e-6f);
}

// What the import takes, a later session restores: a file with a sample beyond the
// magnitude a stored response may hold is refused rather than vanishing at the
// next restore.
TEST_F (ImpulseFiles, MagnitudesARestoreWouldRefuseAreRefusedAtImport)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("good.wav", 48000.0, { { 0.5f, 0.25f } })));
    EXPECT_FALSE (processor->importImpulseResponse (write ("loud.wav", 48000.0, { { 0.5f, 4.5f, 0.1f } })));
    // The mean of 5 and 4 is 4.5, still beyond the limit of 4 after mixing down.
    EXPECT_FALSE (processor->importImpulseResponse (write ("loudmix.wav", 48000.0, { { 5.0f }, { 4.0f } })));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.5f, 0.25f }));
    EXPECT_EQ (processor->getCabinetName(), "good.wav");

    // Exactly 4 in either direction is allowed, and has to survive both the import and the restore
    // into a fresh processor.
    ASSERT_TRUE (processor->importImpulseResponse (write ("edge.wav", 48000.0, { { 4.0f, -4.0f } })));
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    Processor restored (53);
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.storedImpulseResponse(), (std::vector<float> { 4.0f, -4.0f }));
    EXPECT_EQ (restored.getCabinetName(), "edge.wav");
}

// A WAV header whose rate field is 0 or negative, and an AIFF header whose rate is
// not finite: the import fails before the rate reaches any length computation.
juce::File writeWithRateField (const juce::File& file, bool aiff, std::uint32_t wavRate, const std::uint8_t* aiffRate)
{
    // Writes a complete mono 16-bit file of two samples by hand, so that the rate field can hold
    // any value. With aiff set, aiffRate must point to 10 bytes and wavRate is ignored; otherwise
    // aiffRate may be null. The chunk sizes are literal sums, so a changed field means changing
    // them too: the RIFF size is 4 + 24 + 12 = 40.
    juce::MemoryOutputStream out;
    if (! aiff)
    {
        out.write ("RIFF", 4); out.writeInt (36 + 4); out.write ("WAVE", 4);
        out.write ("fmt ", 4); out.writeInt (16); out.writeShort (1); out.writeShort (1);
        out.writeInt ((int) wavRate); out.writeInt ((int) (wavRate * 2)); out.writeShort (2); out.writeShort (16);
        out.write ("data", 4); out.writeInt (4); out.writeShort (8000); out.writeShort (4000);
    }
    else
    {
        out.write ("FORM", 4); out.writeIntBigEndian (4 + 26 + 8 + 12); out.write ("AIFF", 4);
        out.write ("COMM", 4); out.writeIntBigEndian (18); out.writeShortBigEndian (1); out.writeIntBigEndian (2);
        out.writeShortBigEndian (16); out.write (aiffRate, 10);
        out.write ("SSND", 4); out.writeIntBigEndian (12); out.writeIntBigEndian (0); out.writeIntBigEndian (0);
        out.writeShortBigEndian (8000); out.writeShortBigEndian (4000);
    }
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

TEST_F (ImpulseFiles, FilesWhoseRateIsZeroNegativeOrNotFiniteFail)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("good.wav", 48000.0, { { 0.5f, 0.25f } })));
    // AIFF keeps its rate as a 10-byte big-endian extended float, which, unlike the integer field
    // of a WAV header, can also express infinity and NaN.
    const std::uint8_t infinite[10] { 0x7f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0 };
    const std::uint8_t notANumber[10] { 0x7f, 0xff, 0xc0, 0, 0, 0, 0, 0, 0, 0 };
    const std::uint8_t negative[10] { 0xc0, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 }; // -48000
    const std::uint8_t zero[10] {};
    EXPECT_FALSE (processor->importImpulseResponse (writeWithRateField (dir.getChildFile ("zero.wav"), false, 0, nullptr)));
    // Read as a signed 32-bit integer, this field is -1000.
    EXPECT_FALSE (processor->importImpulseResponse (writeWithRateField (dir.getChildFile ("negative.wav"), false, 0xfffffc18u, nullptr)));
    // The same file name serves all four rates because replaceWithData overwrites the previous
    // contents.
    for (const auto* rate : { infinite, notANumber, negative, zero })
        EXPECT_FALSE (processor->importImpulseResponse (writeWithRateField (dir.getChildFile ("odd.aiff"), true, 0, rate)));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.5f, 0.25f }));
    EXPECT_EQ (processor->getCabinetName(), "good.wav");

    // The same headers with a real rate do import, so the cases above fail on the rate.
    const std::uint8_t rate48k[10] { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    EXPECT_TRUE (processor->importImpulseResponse (writeWithRateField (dir.getChildFile ("fine.wav"), false, 48000, nullptr)));
    EXPECT_TRUE (processor->importImpulseResponse (writeWithRateField (dir.getChildFile ("fine.aiff"), true, 0, rate48k)));
    EXPECT_EQ (processor->storedImpulseResponse().size(), 2u);
}

TEST_F (ImpulseFiles, MixesChannelsDownAndUsesOnlyTheFirstTwo)
{
    // Opposed channels average to silence, which is still a valid response and is stored rather
    // than refused.
    ASSERT_TRUE (processor->importImpulseResponse (write ("opposed.wav", 48000.0, { { 0.5f, -0.25f }, { -0.5f, 0.25f } })));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.0f, 0.0f }));

    ASSERT_TRUE (processor->importImpulseResponse (write ("three.wav", 48000.0, { { 0.5f }, { 0.25f }, { 1.0f } })));
    // (0.5 + 0.25) / 2 = 0.375; counting the third channel would give about 0.583.
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.375f }));

    // 8 kHz is below the host's rate, so the file keeps its own rate and the cap cuts its 70000
    // samples directly.
    ASSERT_TRUE (processor->importImpulseResponse (write ("huge.wav", 8000.0, { std::vector<float> (70000, 0.1f) })));
    EXPECT_EQ (processor->storedImpulseResponse().size(), 2048u);
}

TEST_F (ImpulseFiles, FailuresKeepThePreviousResponse)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("good.wav", 48000.0, { { 0.5f, 0.25f } })));
    // The name ends in .wav but the contents are plain text, so the extension alone must not let a
    // file in.
    const auto text = dir.getChildFile ("fake.wav");
    text.replaceWithText ("this is not audio");
    EXPECT_FALSE (processor->importImpulseResponse (text));
    EXPECT_FALSE (processor->importImpulseResponse (dir.getChildFile ("missing.wav")));
    EXPECT_EQ (processor->storedImpulseResponse(), (std::vector<float> { 0.5f, 0.25f }));
    EXPECT_EQ (processor->getCabinetName(), "good.wav");
}

TEST_F (ImpulseFiles, EveryPrepareResamplesTheStoredResponseForTheEngine)
{
    ASSERT_TRUE (processor->importImpulseResponse (write ("ir.wav", 48000.0, { ramp (1500, 0.001f) })));
    processor->prepareToPlay (96000.0, 256);
    // 1500 samples become 3000 at 96 kHz and are capped for the engine, while the stored 1500 stay
    // untouched.
    EXPECT_EQ (engine->impulse.size(), 2048u);
    EXPECT_EQ (processor->storedImpulseResponse().size(), 1500u);
    EXPECT_EQ (processor->storedImpulseRate(), 48000.0);
    processor->prepareToPlay (24000.0, 256);
    // 1500 / 2 = 750 comes from the stored response; resampling the engine's 2048 samples from 96
    // kHz would leave only 512.
    EXPECT_EQ (engine->impulse.size(), 750u);
}
