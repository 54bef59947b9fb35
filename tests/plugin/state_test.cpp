#include "plugin/impulse_response.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

using veskplugin::Processor;

namespace
{
juce::MemoryBlock stateOf (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void setPlain (Processor& p, const char* id, float value)
{
    auto* param = p.parameterTree.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

float plain (Processor& p, const char* id) { return p.parameterTree.getRawParameterValue (id)->load(); }

// Wraps hand-written XML the way the processor does.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::String stateXml (Processor& p)
{
    const auto block = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString();
}

void restore (Processor& p, const juce::MemoryBlock& block) { p.setStateInformation (block.getData(), (int) block.getSize()); }

juce::String encoded (std::vector<float> samples) { return veskplugin::encodeResponse (samples); }

juce::String withCabinet (const juce::String& ir, const juce::String& extra = {})
{
    return "<VeskState product=\"53\" cabinetIR=\"" + ir + "\" cabinetName=\"room.wav\"" + extra + ">"
           "<PARAM id=\"room\" value=\"0.75\"/></VeskState>";
}
} // namespace

TEST (State, RoundTripsEveryParameterAndTagsTheProduct)
{
    Processor a (48), b (48);
    setPlain (a, "shift", -350.0f);
    setPlain (a, "mix", 0.8f);
    setPlain (a, "bypass", 1.0f);
    const auto block = stateOf (a);

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);
    EXPECT_TRUE (stateXml (a).contains ("product=\"48\""));

    restore (b, block);
    EXPECT_NEAR (plain (b, "shift"), -350.0f, 0.01f);
    EXPECT_NEAR (plain (b, "mix"), 0.8f, 1e-4f);
    EXPECT_EQ (plain (b, "bypass"), 1.0f);
}

TEST (State, IgnoresForeignTruncatedAndOtherProductsData)
{
    Processor source (48);
    setPlain (source, "shift", 700.0f);
    const auto good = stateOf (source);

    Processor colour (21);
    setPlain (colour, "drive", 12.0f);
    restore (colour, good);
    EXPECT_NEAR (plain (colour, "drive"), 12.0f, 1e-3f);

    Processor target (48);
    setPlain (target, "shift", 5.0f);
    const std::vector<juce::MemoryBlock> bad = {
        juce::MemoryBlock(),
        juce::MemoryBlock (good.getData(), 8),
        juce::MemoryBlock ("garbage garbage garbage", 23),
        wrap ("<OtherState product=\"48\"><PARAM id=\"shift\" value=\"1\"/></OtherState>"),
        wrap ("<VeskState product=\"47\"><PARAM id=\"shift\" value=\"1\"/></VeskState>"),
    };
    for (const auto& block : bad)
        restore (target, block);
    target.setStateInformation (nullptr, 100);
    EXPECT_NEAR (plain (target, "shift"), 5.0f, 0.01f);

    // A missing product counts as our own; the tag's letter case does not matter.
    restore (target, wrap ("<veskstate><PARAM id=\"shift\" value=\"-20\"/></veskstate>"));
    EXPECT_NEAR (plain (target, "shift"), -20.0f, 0.01f);
    EXPECT_TRUE (stateXml (target).contains ("<VeskState "));
}

TEST (State, NanInAStateNeverReachesTheEngine)
{
    Processor p (48);
    restore (p, wrap ("<VeskState product=\"48\"><PARAM id=\"shift\" value=\"nan\"/></VeskState>"));
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)) && std::isfinite (buffer.getSample (1, i)));
}

TEST (State, CabinetResponsesAreCheckedBeforeTheyAreInstalled)
{
    struct Case { const char* what; juce::String ir; bool accepted; };
    std::vector<float> full (2048, 4.0f);
    full[7] = -4.0f;
    const Case cases[] = {
        { "exactly 2048 samples of magnitude 4", encoded (full), true },
        { "one sample", encoded ({ 0.5f }), true },
        { "2049 samples", encoded (std::vector<float> (2049, 0.1f)), false },
        { "a sample of 4.5", encoded ({ 0.1f, 4.5f }), false },
        { "a NaN", encoded ({ 0.1f, std::numeric_limits<float>::quiet_NaN() }), false },
        { "no data after the count", "8192.", false },
        { "a negative count", "-1.AAAA", false },
        { "an absurd count", "2000000000.AAAA", false },
        { "a count that is not a multiple of 4", "6.AAAAAAAA", false },
        { "one character too many", encoded ({ 0.5f }) + "A", false },
        { "not base 64 at all", "hello", false },
        { "the right length of characters outside the alphabet", "8192." + juce::String::repeatedString ("!", 10923), false },
        { "one stray character among good ones", "4." + encoded ({ 0.5f }).substring (2, 7) + "-", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Processor p (53);
        restore (p, wrap (withCabinet (c.ir)));
        EXPECT_NEAR (plain (p, "room"), 0.75f, 1e-4f); // parameters restored either way
        EXPECT_EQ (! p.storedImpulseResponse().empty(), c.accepted);
        EXPECT_EQ (p.getCabinetName(), c.accepted ? "room.wav" : "Original procedural cabinet");
        // A rejected response is never written back by the next save.
        EXPECT_EQ (stateXml (p).contains ("cabinetIR"), c.accepted);
    }
}

TEST (State, CabinetRateIsClampedAndUnusableRatesCountAsAbsent)
{
    struct Case { const char* rate; double stored; };
    const Case cases[] = { { "1000", 8000.0 }, { "500000", 384000.0 }, { "44100", 44100.0 },
                           { "nan", 96000.0 }, { "inf", 96000.0 }, { "-5", 96000.0 }, { "0", 96000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Processor p (53);
        p.prepareToPlay (96000.0, 64);
        restore (p, wrap (withCabinet (encoded ({ 1.0f, 0.5f, 0.25f }), " cabinetRate=\"" + juce::String (c.rate) + "\"")));
        ASSERT_EQ (p.storedImpulseResponse().size(), 3u);
        EXPECT_EQ (p.storedImpulseRate(), c.stored);
    }
    Processor absent (53);
    absent.prepareToPlay (44100.0, 64);
    restore (absent, wrap (withCabinet (encoded ({ 1.0f }))));
    EXPECT_EQ (absent.storedImpulseRate(), 44100.0);
}

TEST (State, CabinetPropertiesTravelOnlyWithALoadedResponse)
{
    Processor p (53);
    EXPECT_FALSE (stateXml (p).contains ("cabinet"));

    p.installResponse ({ 0.5f, -0.25f }, 44100.0, "desk.wav");
    const auto xml = stateXml (p);
    EXPECT_TRUE (xml.contains ("cabinetIR=\"8."));
    EXPECT_TRUE (xml.contains ("cabinetName=\"desk.wav\""));
    EXPECT_TRUE (xml.contains ("cabinetRate=\"44100"));
    EXPECT_LT (xml.indexOf ("cabinetIR"), xml.indexOf ("cabinetName"));

    Processor copy (53);
    restore (copy, stateOf (p));
    EXPECT_EQ (copy.storedImpulseResponse(), (std::vector<float> { 0.5f, -0.25f }));
    EXPECT_EQ (copy.getCabinetName(), "desk.wav");

    // Other products never store a response, whatever a restored tree carried.
    Processor other (48);
    restore (other, wrap ("<VeskState product=\"48\" cabinetIR=\"" + encoded ({ 1.0f }) + "\"/>"));
    EXPECT_FALSE (stateXml (other).contains ("cabinet"));
}

namespace
{
struct PresetFiles : ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File dir;
    void SetUp() override
    {
        dir = folder.getFile();
        dir.createDirectory();
    }
    void TearDown() override { dir.deleteRecursively(); }
};
} // namespace

TEST_F (PresetFiles, SaveForcesTheExtensionAndLoadRestores)
{
    Processor p (48);
    setPlain (p, "ring", 0.6f);
    const auto result = p.savePreset (dir.getChildFile ("my sound.txt"));
    ASSERT_TRUE (result.written);
    EXPECT_EQ (result.file, dir.getChildFile ("my sound.veskpreset"));
    EXPECT_TRUE (result.file.existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("my sound.txt").exists());

    Processor q (48);
    EXPECT_EQ (q.loadPreset (result.file), Processor::LoadResult::loaded);
    EXPECT_NEAR (plain (q, "ring"), 0.6f, 1e-4f);
}

TEST_F (PresetFiles, ForeignFilesAreWrongPresetsAndUnreadableOnesAreIgnored)
{
    Processor p (48);
    setPlain (p, "ring", 0.25f);
    const auto other = Processor (21).savePreset (dir.getChildFile ("tape")).file;
    const auto noProduct = dir.getChildFile ("bare.veskpreset");
    const auto bare = wrap ("<VeskState><PARAM id=\"ring\" value=\"1\"/></VeskState>");
    noProduct.replaceWithData (bare.getData(), bare.getSize());
    const auto text = dir.getChildFile ("text.veskpreset");
    text.replaceWithText ("hello");
    const auto huge = dir.getChildFile ("huge.veskpreset");
    {
        // A valid header and state padded past 1 MB: not something we ever write.
        auto block = wrap ("<VeskState product=\"48\"><PARAM id=\"ring\" value=\"1\"/></VeskState>");
        block.append (std::vector<char> (1024 * 1024, ' ').data(), 1024 * 1024);
        huge.replaceWithData (block.getData(), block.getSize());
    }

    EXPECT_EQ (p.loadPreset (other), Processor::LoadResult::wrongPreset);
    EXPECT_EQ (p.loadPreset (noProduct), Processor::LoadResult::wrongPreset);
    EXPECT_EQ (p.loadPreset (text), Processor::LoadResult::wrongPreset);
    EXPECT_EQ (p.loadPreset (huge), Processor::LoadResult::wrongPreset);
    EXPECT_EQ (p.loadPreset (dir.getChildFile ("missing.veskpreset")), Processor::LoadResult::unreadable);
    EXPECT_NEAR (plain (p, "ring"), 0.25f, 1e-4f);

    // For product 0 a preset without a product id is its own.
    Processor zero (0);
    EXPECT_EQ (zero.loadPreset (noProduct), Processor::LoadResult::loaded);
}

TEST_F (PresetFiles, SaveReportsAFailedWrite)
{
    Processor p (48);
    const auto result = p.savePreset (dir.getChildFile ("no such folder").getChildFile ("x"));
    EXPECT_FALSE (result.written);
}
