/*
 * Drives the command-line renderer as a child process and judges it from outside: its exit code,
 * its printed text and the sound, state and picture files it leaves. A test typically writes a
 * sine into a temporary folder, calls render with the arguments a user would type, and reads the
 * result back as samples, JSON or an image. VESK_TEST_PRODUCT_ID decides at compile time which
 * product-specific tests exist and which preset bank and messages apply. ASSERT checks guard what
 * later lines depend on, while EXPECT checks report and carry on.
 */
#include "editor/level_meters.h"
#include "editor/panel_renderer.h"
#include "tools/impulse_response_round_trip.h"
#include "tools/tool_runs.h"
#include "catalog/factory_presets.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>

// Runs the built vesk-render as a user would and checks its output files and exit codes.
using namespace vesktest;

#if VESK_TEST_PRODUCT_ID == 48
// Also at 768 kHz, where the shift must stay 100 Hz (not 200 Hz): the engine runs at
// the true rate. There the 64-tap Hilbert branch leaves part of the lower sideband
// for so low a tone, so only where the tone lands is checked.
TEST (RenderTool, ShiftsASineThroughTheBundle)
{
    for (double inputRate : { 48000.0, 768000.0 })
    {
        SCOPED_TRACE (inputRate);
        TempDir tmp;
        // A quarter second at 768 kHz is still 192000 frames, four times the 48000 of the full
        // second at 48 kHz, so the shorter tone keeps the file and the measuring loops small.
        const double seconds = inputRate > 48000.0 ? 0.25 : 1.0;
        writeSine (tmp.path ("in.wav"), inputRate, 1000.0, seconds, 2);
        const auto run = render ({ "--set", "shift=100", "--set", "mix=1", tmp.path ("in.wav"), tmp.path ("out.wav") });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        double rate = 0.0;
        unsigned bits = 0;
        const auto out = readWav (tmp.path ("out.wav"), rate, bits);
        EXPECT_EQ (rate, inputRate);
        EXPECT_EQ (bits, 32u);
        // Output length must equal input length, so neither latency nor a tail may show up as
        // extra or missing frames.
        ASSERT_EQ (out.getNumSamples(), (int) (inputRate * seconds));
        const bool high = inputRate > 48000.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The input sine peaks at 0.5, so a complete shift reads 0.5 at 1000 + 100 Hz.
            if (high)
                EXPECT_GT (levelAt (out, ch, rate, 1100.0), 0.2);
            else
                EXPECT_NEAR (levelAt (out, ch, rate, 1100.0), 0.5, 0.02);
            // What is left of the unshifted tone; with mix at 1 none of it should come through. At
            // 48 kHz levelAt measures 24000 samples, in which 900, 1000, 1100 and 1200 Hz complete
            // whole cycles (450, 500, 550 and 600), so the strong tone does not spill into these
            // readings.
            EXPECT_LT (levelAt (out, ch, rate, 1000.0), 0.01);
            if (! high)
                EXPECT_LT (levelAt (out, ch, rate, 900.0), 0.01);
            // 1200 Hz is where the tone would land if the shift were doubled.
            EXPECT_LT (levelAt (out, ch, rate, 1200.0), 0.01);
        }
    }
}
#endif

#if VESK_TEST_PRODUCT_ID == 53
TEST (RenderTool, LoadsAnImpulseResponseIntoTheCabinetAndKeepsItInTheState)
{
    checkImpulseResponseRoundTrip ({});
}
#endif

// Two runs share one temporary folder: the first resamples and stores a state, the second has no
// input file and reads that state back. The second is judged by its exit code alone, so this shows
// that the state is accepted, not what it restores.
TEST (RenderTool, ConvertsInputToTheChosenRateAndKeepsStateAcrossRuns)
{
    TempDir tmp;
    writeSine (tmp.path ("in.wav"), 44100.0, 440.0, 0.5, 1);
    const auto first = render ({ "--rate", "96000", "--bypass", "--state-out", tmp.path ("state.bin"),
                                 tmp.path ("in.wav"), tmp.path ("out.wav") });
    ASSERT_EQ (first.exitCode, 0) << first.output;

    double rate = 0.0;
    unsigned bits = 0;
    const auto out = readWav (tmp.path ("out.wav"), rate, bits);
    EXPECT_EQ (rate, 96000.0);
    // 22050 input frames at 44100 Hz last half a second, which is 48000 frames at 96 kHz; two
    // frames either way are allowed for rounding in the conversion.
    EXPECT_NEAR (out.getNumSamples(), 96000 / 2, 2);
    ASSERT_TRUE (juce::File (tmp.path ("state.bin")).existsAsFile());
    const auto second = render ({ "--state-in", tmp.path ("state.bin"), "--seconds", "0.1", tmp.path ("out2.wav") });
    EXPECT_EQ (second.exitCode, 0) << second.output;
}

TEST (RenderTool, RendersTheDemoAndDescribesTheModuleAsJson)
{
    TempDir tmp;
    // One-frame blocks are the smallest possible, as --block 0 is among the refused requests
    // further down. No rate is given, so the 24000 frames expected below also pin the default of
    // 48000 Hz.
    const auto demo = render ({ "--seconds", "0.5", "--block", "1", tmp.path ("demo.wav") });
    ASSERT_EQ (demo.exitCode, 0) << demo.output;
    double rate = 0.0;
    unsigned bits = 0;
    const auto demoAudio = readWav (tmp.path ("demo.wav"), rate, bits);
    ASSERT_EQ (demoAudio.getNumSamples(), 24000);
    EXPECT_EQ (rate, 48000.0);
    // Checked sample by sample because a NaN can slip through the comparisons of a peak search
    // such as getMagnitude.
    for (int ch = 0; ch < demoAudio.getNumChannels(); ++ch)
        for (int i = 0; i < demoAudio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (demoAudio.getSample (ch, i)));
    // A silent file would pass the finite check, so some level is required as well.
    EXPECT_GT (demoAudio.getMagnitude (0, demoAudio.getNumSamples()), 0.01f);

    const auto info = render ({ "--info" });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    // The output joins standard output and standard error, so a message printed ahead of the JSON
    // on either stream would make this parse fail.
    const auto json = juce::JSON::parse (info.output);
    EXPECT_EQ (json["vendor"].toString(), "Vesk Audio");
    EXPECT_EQ (json["version"].toString(), "0.4.0");
    const auto* params = json["parameters"].getArray();
    ASSERT_NE (params, nullptr);
    // Pins bypass as the last parameter, so one added after it breaks this test.
    EXPECT_EQ ((*params)[params->size() - 1]["id"].toString(), "bypass");
}

// The host's program list is the factory bank after "Default", and a program
// renders as its values set one by one would.
TEST (RenderTool, ListsAndRendersTheFactoryPrograms)
{
    const auto info = render ({ "--info" });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    const auto json = juce::JSON::parse (info.output);
    const auto* programs = json["programs"].getArray();
    ASSERT_NE (programs, nullptr);
    const auto& bank = vesksuite::factoryPresets (VESK_TEST_PRODUCT_ID);
    // Asserted before the loop below, which reads entry n + 1 of the list for every preset in the
    // bank.
    ASSERT_EQ (programs->size(), 1 + (int) bank.size());
    EXPECT_EQ ((*programs)[0].toString(), "Default");
    for (std::size_t n = 0; n < bank.size(); ++n)
        EXPECT_EQ ((*programs)[(int) n + 1].toString(), juce::String (bank[n].name));
    for (const auto& p : *json["parameters"].getArray())
        EXPECT_NE (p["name"].toString(), "Program");

    TempDir tmp;
    const auto descriptor = vesksuite::describeProduct (VESK_TEST_PRODUCT_ID);
    juce::StringArray byValues;
    // Preset values are matched to parameters by position, so values[k] belongs to parameters[k].
    // They are written as text with seven decimals, which is why the two renders are later
    // compared with a small tolerance.
    for (int k = 0; k < descriptor.parameterCount; ++k)
        byValues.addArray ({ "--set", juce::String (descriptor.parameters[k].id) + "=" + juce::String (bank[2].values[(std::size_t) k], 7) });
    // bank[2] is the third preset and entry 3 of the program list, since Default takes entry 0.
    // Both commands name no input and ask for the same length, so apart from the output name they
    // differ just in how the values arrive.
    auto programArgs = juce::StringArray { "--program", juce::String (bank[2].name), "--seconds", "0.5", tmp.path ("program.wav") };
    byValues.addArray ({ "--seconds", "0.5", tmp.path ("values.wav") });
    const auto a = render (programArgs), b = render (byValues);
    ASSERT_EQ (a.exitCode, 0) << a.output;
    ASSERT_EQ (b.exitCode, 0) << b.output;
    double rate = 0.0;
    unsigned bits = 0;
    const auto programAudio = readWav (tmp.path ("program.wav"), rate, bits);
    const auto valuesAudio = readWav (tmp.path ("values.wav"), rate, bits);
    // The loop below indexes both buffers by the first one's bounds, so their lengths must agree
    // first.
    ASSERT_EQ (programAudio.getNumSamples(), valuesAudio.getNumSamples());
    float largest = 0.0f;
    for (int ch = 0; ch < programAudio.getNumChannels(); ++ch)
        for (int i = 0; i < programAudio.getNumSamples(); ++i)
            largest = std::max (largest, std::fabs (programAudio.getSample (ch, i) - valuesAudio.getSample (ch, i)));
    EXPECT_LT (largest, 1e-4f);
    // Two silent files would also agree, so the preset has to make sound.
    EXPECT_GT (programAudio.getMagnitude (0, programAudio.getNumSamples()), 0.001f);
}

namespace
{
// Overwrites bytes of a file at an offset from the first occurrence of a chunk tag,
// as a forged header would carry them.
void forge (const juce::String& path, const char* tag, int offset, std::initializer_list<unsigned char> bytes)
{
    juce::MemoryBlock block;
    juce::File (path).loadFileAsData (block);
    auto* p = static_cast<unsigned char*> (block.getData());
    size_t at = 0;
    // Stops at the tag or where fewer than four bytes remain, so memcmp stays inside the block.
    while (at + 4 <= block.getSize() && std::memcmp (p + at, tag, 4) != 0)
        ++at;
    // When the tag is absent the search ends past this limit and the check fails. ASSERT returns
    // from forge alone, so the calling test goes on to its next line.
    ASSERT_LT (at + 4, block.getSize()) << tag;
    // The offset counts from the first letter of the tag, so 4 is the chunk's size field and 8 its
    // first content byte.
    at += (size_t) offset;
    for (auto b : bytes)
        p[at++] = b;
    juce::File (path).replaceWithData (block.getData(), block.getSize());
}
} // namespace

TEST (RenderTool, FailsClearlyOnBadRequests)
{
    TempDir tmp;
    juce::File (tmp.path ("text.wav")).replaceWithText ("not audio");
    juce::File (tmp.path ("fake.vst3")).replaceWithText ("not a module");
    // low.wav, picked out by its first letter, gets 4000 Hz, below the 8000 Hz floor that the
    // --rate message states; the other two are ordinary files until forge edits them.
    for (const char* name : { "channels.wav", "size.wav", "low.wav" })
        writeSine (tmp.path (name), name[0] == 'l' ? 4000.0 : 48000.0, 440.0, 0.1, 1);
    // A fmt chunk holds its tag in bytes 0 to 3, its size in 4 to 7 and the format code in 8 and
    // 9, so the channel count starts at 10.
    forge (tmp.path ("channels.wav"), "fmt ", 10, { 0xff, 0xff });    // 65535 channels
    // Little-endian f0 ff ff ff is 0xfffffff0, or 4294967280 bytes.
    forge (tmp.path ("size.wav"), "data", 4, { 0xf0, 0xff, 0xff, 0xff }); // 4 GB of data in a small file
    // A state file whose block claims two gigabytes.
    juce::MemoryBlock state;
    // JUCE writes a memory block as its byte count, a dot and the encoded bytes. Here four
    // characters, worth three bytes, follow a count of 2000000000, inside the binary wrapper that
    // copyXmlToBinary adds.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<VST3PluginState><IComponent>2000000000.AAAA</IComponent></VST3PluginState>"), state);
    juce::File (tmp.path ("forged.state")).replaceWithData (state.getData(), state.getSize());
    // The same root element as bare text, without that binary wrapper, must be refused as no state
    // at all.
    juce::File (tmp.path ("text.state")).replaceWithText ("<VST3PluginState/>");
    struct Case { juce::StringArray args; const char* says; };
    const Case cases[] = {
        { { tmp.path ("missing.wav"), tmp.path ("o.wav") }, "not found" },
        { { tmp.path ("text.wav"), tmp.path ("o.wav") }, "cannot read audio" },
        { { "--set", "nosuch=1", tmp.path ("o.wav") }, "unknown parameter id 'nosuch'" },
        { { "--set", "output=70", tmp.path ("o.wav") }, "for 'output' is out of range (" },
        { { "--plugin", tmp.path ("fake.vst3"), tmp.path ("o.wav") }, "VST3" },
        { { "--plugin", tmp.path ("none.vst3"), "--info" }, "not found" },
        { { tmp.path ("channels.wav"), tmp.path ("o.wav") }, "its header claims a channel count of 65535" },
        { { tmp.path ("size.wav"), tmp.path ("o.wav") }, "its header claims a data size larger than the file" },
        { { tmp.path ("low.wav"), tmp.path ("o.wav") }, "its header claims a sample rate of 4000 Hz" },
        { { "--state-in", tmp.path ("forged.state"), tmp.path ("o.wav") }, "a block's byte count does not match" },
        { { "--state-in", tmp.path ("text.state"), tmp.path ("o.wav") }, "is not a state written by vesk-render" },
        { { "--state-in", tmp.path ("none.state"), tmp.path ("o.wav") }, "not found" },
        { { "--rate", "0", tmp.path ("o.wav") }, "--rate" },
        { { "--rate", "768001", tmp.path ("o.wav") }, "from 8000 to 768000 Hz" },
        { { "--block", "0", tmp.path ("o.wav") }, "--block" },
        { { "--notes", "60:0", tmp.path ("o.wav") }, "bad note" },
        { { "--program", "No Such Preset", tmp.path ("o.wav") }, "unknown program 'No Such Preset' (this plug-in has: Default, " },
        { { "--bogus" }, "unknown option" },
        { { "--ir" }, "--ir needs a value" },
#if VESK_TEST_PRODUCT_ID != 53
        { { "--ir", tmp.path ("text.wav"), tmp.path ("o.wav") }, "--ir needs the cabinet product (53)" },
#else
        { { "--ir", tmp.path ("text.wav"), tmp.path ("o.wav") }, "Choose a valid WAV, AIFF or FLAC impulse response." },
        { { "--ir", tmp.path ("missing.wav"), tmp.path ("o.wav") }, "not found" },
#endif
        { {}, "missing OUTPUT.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = render (c.args);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        // A refused request must leave no output behind. The cases share the name o.wav, so a file
        // left by one would also fail the cases after it.
        EXPECT_FALSE (juce::File (tmp.path ("o.wav")).exists());
    }
}

// The editor opens through the VST3 host interface in a real window (the test run
// provides an X server) and is captured at the size it asks for.
TEST (RenderTool, SnapshotsTheHostedEditor)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    TempDir tmp;
    const auto run = render ({ "--snapshot", tmp.path ("editor.png") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto image = juce::ImageFileFormat::loadFrom (juce::File (tmp.path ("editor.png")));
    ASSERT_TRUE (image.isValid());
    // The size the tool prints has to be that of the picture it saved.
    EXPECT_TRUE (run.output.contains (juce::String (image.getWidth()) + " x " + juce::String (image.getHeight())));
    EXPECT_EQ (image.getWidth(), 1100); // the editor's design width
#if VESK_TEST_PRODUCT_ID == 48
    EXPECT_EQ (image.getHeight(), 501);
#endif
}

#if VESK_TEST_PRODUCT_ID == 48
// The picture shows what it was asked to: the settings and the stored state it was
// given, and, with an input playing, live meters. Read at the level meters of the
// built product: their left and right bars light only with audio, a clip lights
// the mark, and a setting moves its control.
TEST (RenderTool, SnapshotsShowSettingsStateAndAPlayingInput)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    TempDir tmp;
    writeSine (tmp.path ("loud.wav"), 48000.0, 440.0, 3.0, 2);
    // The picture with neither settings nor audio is the baseline for both the meter checks and
    // the mix change below.
    ASSERT_EQ (render ({ "--snapshot", tmp.path ("quiet.png") }).exitCode, 0);
    const auto run = render ({ "--snapshot", tmp.path ("playing.png"), "--snapshot-playing", tmp.path ("loud.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto quiet = juce::ImageFileFormat::loadFrom (juce::File (tmp.path ("quiet.png")));
    const auto playing = juce::ImageFileFormat::loadFrom (juce::File (tmp.path ("playing.png")));
    ASSERT_TRUE (quiet.isValid() && playing.isValid());
    ASSERT_EQ (playing.getWidth(), 1100); // design units are pixels
    const auto litAcross = [] (const juce::Image& image, juce::Rectangle<float> bar)
    {
        // Counts bright pixels along the bar's middle row, leaving out the edge pixels at both
        // ends.
        int lit = 0;
        for (int x = (int) bar.getX() + 1; x < (int) bar.getRight() - 1; ++x)
            lit += image.getPixelAt (x, (int) bar.getCentreY()).getBrightness() > 0.45f ? 1 : 0;
        return lit;
    };
    // Half of the level area is cut away to leave one stereo meter: products 11 to 18 keep the
    // right half, others the lower half. Product 48 takes the second branch.
    const auto output = veskplugin::meterAreas (VESK_TEST_PRODUCT_ID).levels.toFloat();
    const auto meter = veskplugin::stereoMeterGeometry (VESK_TEST_PRODUCT_ID >= 11 && VESK_TEST_PRODUCT_ID <= 18
                                                            ? output.withTrimmedLeft (0.5f * output.getWidth())
                                                            : output.withTrimmedTop (0.5f * output.getHeight()));
    EXPECT_EQ (litAcross (quiet, meter.left), 0);
    // Half the bar's width is enough to show a running meter without pinning its exact reading.
    EXPECT_GT (litAcross (playing, meter.left), 0.5f * meter.left.getWidth());
    EXPECT_GT (litAcross (playing, meter.right), 0.5f * meter.right.getWidth());

    // A setting and a stored state both reach the picture.
    ASSERT_EQ (render ({ "--snapshot", tmp.path ("set.png"), "--set", "mix=1" }).exitCode, 0);
    // mix=1 is given while the state is written and left out of the snapshot that follows, so the
    // stored file is its sole way into that picture.
    ASSERT_EQ (render ({ "--state-out", tmp.path ("state.bin"), "--set", "mix=1", "--seconds", "0.1", tmp.path ("o.wav") }).exitCode, 0);
    ASSERT_EQ (render ({ "--snapshot", tmp.path ("state.png"), "--state-in", tmp.path ("state.bin") }).exitCode, 0);
    const auto set = juce::ImageFileFormat::loadFrom (juce::File (tmp.path ("set.png")));
    const auto stored = juce::ImageFileFormat::loadFrom (juce::File (tmp.path ("state.png")));
    int differing = 0, differingFromStored = 0;
    for (int y = 0; y < set.getHeight(); ++y)
        for (int x = 0; x < set.getWidth(); ++x)
        {
            // Comparing with the quiet picture shows that the option changes something; comparing
            // with the stored one shows that both routes give the same pixels.
            differing += set.getPixelAt (x, y) != quiet.getPixelAt (x, y) ? 1 : 0;
            differingFromStored += set.getPixelAt (x, y) != stored.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_GT (differing, 20); // the mix knob and its value moved
    EXPECT_EQ (differingFromStored, 0);
}
#endif
