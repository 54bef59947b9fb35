/*
 * Drives a Processor through its saved state, as bytes in memory and as preset files, and checks
 * what survives. Small helpers build the bytes: one wraps parsed XML the way a save does, another
 * puts the same header in front of text that need not be well-formed. A test usually sets a
 * parameter to a marker value, restores something, then reads the parameter back or parses the
 * next save, so a refused input shows as an unchanged marker. Processors are built per test or per
 * case, so no state leaks between them.
 */
#include "plugin/impulse_response.h"
#include "plugin/processor.h"
#include "support/awkward_paths.h"
#include "support/processor_runs.h"

#include <gtest/gtest.h>

using veskplugin::Processor;
using vesktest::setPlain;

namespace
{
juce::MemoryBlock stateOf (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Reads the value in the parameter's own units, not the 0 to 1 form a host sees. The id must exist
// in that product, because an unknown one gives a null pointer that is dereferenced here.
float plain (Processor& p, const char* id) { return p.parameterTree.getRawParameterValue (id)->load(); }

// Wraps hand-written XML the way the processor does.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    // The result is dereferenced unchecked, so the text must be well-formed. The parsed tree is
    // also written out anew, so the block need not hold the same characters as the text; wrapRaw
    // serves the cases where either matters.
    const auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::String stateXml (Processor& p)
{
    const auto block = stateOf (p);
    // Fails on a null pointer, not with a test message, if the block has no readable XML, so this
    // suits only states the processor has just saved.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString();
}

void restore (Processor& p, const juce::MemoryBlock& block) { p.setStateInformation (block.getData(), (int) block.getSize()); }

// Taking the vector by value lets a test pass a braced list of samples directly.
juce::String encoded (std::vector<float> samples) { return veskplugin::encodeResponse (samples); }

// The extra text lands inside the opening tag, straight after a closing quote, so it has to start
// with a space. The "room" entry is there to show whether the parameters were restored
// independently of the response.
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

    // Eight header bytes and one closing byte make 9 even with no XML at all, so only a larger
    // block can hold a state.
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

    // The state is valid in itself but tagged 48, so a processor for product 21 has to leave its
    // own "drive" at 12.
    Processor colour (21);
    setPlain (colour, "drive", 12.0f);
    restore (colour, good);
    EXPECT_NEAR (plain (colour, "drive"), 12.0f, 1e-3f);

    Processor target (48);
    setPlain (target, "shift", 5.0f);
    // In order: nothing at all, a header whose XML is cut off, bytes without the header, a foreign
    // root tag, and the right tag with another product's number. The last two would set "shift" to
    // 1 if they were accepted.
    const std::vector<juce::MemoryBlock> bad = {
        juce::MemoryBlock(),
        juce::MemoryBlock (good.getData(), 8),
        juce::MemoryBlock ("garbage garbage garbage", 23),
        wrap ("<OtherState product=\"48\"><PARAM id=\"shift\" value=\"1\"/></OtherState>"),
        wrap ("<VeskState product=\"47\"><PARAM id=\"shift\" value=\"1\"/></VeskState>"),
    };
    for (const auto& block : bad)
        restore (target, block);
    // A null pointer with a size above zero must be turned away before the size is believed.
    target.setStateInformation (nullptr, 100);
    EXPECT_NEAR (plain (target, "shift"), 5.0f, 0.01f);

    // A missing product counts as our own; the tag's letter case does not matter.
    restore (target, wrap ("<veskstate><PARAM id=\"shift\" value=\"-20\"/></veskstate>"));
    EXPECT_NEAR (plain (target, "shift"), -20.0f, 0.01f);
    // The lower-case tag that was just accepted is not carried over: the next save uses the usual
    // spelling again.
    EXPECT_TRUE (stateXml (target).contains ("<VeskState "));
}

TEST (State, NanInAStateNeverReachesTheEngine)
{
    Processor p (48);
    restore (p, wrap ("<VeskState product=\"48\"><PARAM id=\"shift\" value=\"nan\"/></VeskState>"));
    // Preparing after the restore means the engine starts from the restored value, so a NaN kept
    // in the parameter would be there from the first block.
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // A single impulse gives the engine something to work on, and a NaN in its internal state
    // would spread into the samples checked below.
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)) && std::isfinite (buffer.getSample (1, i)));
}

TEST (State, CabinetResponsesAreCheckedBeforeTheyAreInstalled)
{
    struct Case { const char* what; juce::String ir; bool accepted; };
    // Sits on both limits at once, 2048 samples and magnitude 4, with one negative sample so that
    // the lower bound is covered too. Both limits are inclusive.
    std::vector<float> full (2048, 4.0f);
    full[7] = -4.0f;
    // The encoded text is a byte count, a dot, then six bits per character. 2048 floats are 8192
    // bytes, or 65536 bits, which need 10923 characters; the "!" case has that length, so only its
    // characters can be at fault. One float is 4 bytes and needs 6 characters; the last case keeps
    // five good ones and ends in "-". A count of 6 bytes cannot be a whole number of floats.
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
        // The name follows the response: when the samples are refused, "room.wav" is dropped as
        // well and the built-in cabinet's name stays.
        EXPECT_EQ (p.getCabinetName(), c.accepted ? "room.wav" : "Original procedural cabinet");
        // A rejected response is never written back by the next save.
        EXPECT_EQ (stateXml (p).contains ("cabinetIR"), c.accepted);
    }
}

TEST (State, CabinetRateIsClampedAndUnusableRatesCountAsAbsent)
{
    struct Case { const char* rate; double stored; };
    // Finite positive rates are limited to 8000 to 384000, so 1000 becomes 8000 and 500000 becomes
    // 384000. NaN, infinity, zero and negative rates are not clamped but replaced by the rate the
    // processor was prepared with, 96000 here.
    const Case cases[] = { { "1000", 8000.0 }, { "500000", 384000.0 }, { "44100", 44100.0 },
                           { "nan", 96000.0 }, { "inf", 96000.0 }, { "-5", 96000.0 }, { "0", 96000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Processor p (53);
        // Has to come before the restore, since this is the rate that stands in for an unusable
        // one.
        p.prepareToPlay (96000.0, 64);
        restore (p, wrap (withCabinet (encoded ({ 1.0f, 0.5f, 0.25f }), " cabinetRate=\"" + juce::String (c.rate) + "\"")));
        ASSERT_EQ (p.storedImpulseResponse().size(), 3u);
        EXPECT_EQ (p.storedImpulseRate(), c.stored);
    }
    Processor absent (53);
    // A different rate from the cases above shows that the substitute follows prepareToPlay and is
    // not a constant.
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
    // Two floats are 8 bytes, hence the count 8 before the dot.
    EXPECT_TRUE (xml.contains ("cabinetIR=\"8."));
    EXPECT_TRUE (xml.contains ("cabinetName=\"desk.wav\""));
    EXPECT_TRUE (xml.contains ("cabinetRate=\"44100"));
    EXPECT_LT (xml.indexOf ("cabinetIR"), xml.indexOf ("cabinetName"));

    Processor copy (53);
    restore (copy, stateOf (p));
    // Exact comparison is right here because the encoding carries the bytes of the floats, not
    // decimal text.
    EXPECT_EQ (copy.storedImpulseResponse(), (std::vector<float> { 0.5f, -0.25f }));
    EXPECT_EQ (copy.getCabinetName(), "desk.wav");

    // Other products never store a response, whatever a restored tree carried.
    Processor other (48);
    restore (other, wrap ("<VeskState product=\"48\" cabinetIR=\"" + encoded ({ 1.0f }) + "\"/>"));
    EXPECT_FALSE (stateXml (other).contains ("cabinet"));
}

namespace
{
// Wraps text without parsing it first, as a hostile file would arrive.
juce::MemoryBlock wrapRaw (const std::string& text)
{
    juce::MemoryBlock block;
    // Two little-endian words: the marker, then the length of the text alone. The closing byte
    // appended last is not counted, which gives the same 9 bytes of overhead as a real save.
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size()) };
    block.append (header, 8);
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

// The root counts as a level, so a depth of 7 gives eight levels and 8 gives nine. The "shift"
// entry comes before the nesting, so a reader that applied entries before judging the whole text
// would be caught with 900.
std::string deeplyNested (int depth)
{
    std::string s = "<VeskState product=\"48\"><PARAM id=\"shift\" value=\"900\"/>";
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s + "</VeskState>";
}

// The restore that every state took before the live tree was rebuilt from known
// entries: the whole parsed tree replaces the parameter tree's state.
void restoreWholeTree (Processor& p, const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    p.parameterTree.replaceState (juce::ValueTree::fromXml (*xml));
}
} // namespace

TEST (State, HostileStatesAreRefusedWithoutChange)
{
    struct Case { const char* what; std::string text; };
    std::string manyEntries = "<VeskState product=\"48\">";
    for (int i = 0; i < 600; ++i) manyEntries += "<PARAM id=\"shift\" value=\"900\"/>";
    manyEntries += "</VeskState>";
    // Each text would set "shift" to 900 if it were let through, so a value still at 5 means that
    // nothing was applied, not merely that the excess was cut.
    const Case cases[] = {
        { "nesting 26000 levels deep", deeplyNested (26000) },
        { "nesting 20000 levels deep", deeplyNested (20000) },
        { "nesting 9 levels deep", deeplyNested (8) },
        { "a 1 MB attribute", "<VeskState product=\"48\" junk=\"" + std::string (1 << 20, 'x') + "\"><PARAM id=\"shift\" value=\"900\"/></VeskState>" },
        { "600 entries", manyEntries },
        { "entities from a document type", "<!DOCTYPE VeskState [<!ENTITY v \"900\">]><VeskState product=\"48\"><PARAM id=\"shift\" value=\"&v;\"/></VeskState>" },
        { "an unterminated entry", "<VeskState product=\"48\"><PARAM id=\"shift\" value=\"900\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Processor p (48);
        setPlain (p, "shift", 5.0f);
        restore (p, wrapRaw (c.text));
        EXPECT_NEAR (plain (p, "shift"), 5.0f, 0.01f);
        // A normal state of this product is well under 1 KB, so this would reveal the large
        // attribute or the repeated entries being kept and saved again.
        EXPECT_LT (stateOf (p).getSize(), 1024u);
    }

    // Eight levels is within the limits: the state applies.
    Processor p (48);
    // The accepted side of the depth limit, one level below the refused nine.
    restore (p, wrapRaw (deeplyNested (7)));
    EXPECT_NEAR (plain (p, "shift"), 900.0f, 0.01f);
}

TEST (State, OnlyKnownEntriesWithUsableValuesAreKept)
{
    Processor p (48);
    // Moved off its default so that the "fine" entry without a value visibly resets it to 0
    // instead of leaving it alone.
    setPlain (p, "fine", 3.0f);
    restore (p, wrapRaw ("<VeskState product=\"48\" junk=\"keep me\">"
                         "<PARAM id=\"shift\" value=\"nan\"/><PARAM id=\"shift\" value=\"500\"/>"
                         "<PARAM id=\"ring\" value=\"7\"/><PARAM id=\"stereo\" value=\"-inf\"/>"
                         "<PARAM id=\"output\" value=\"-1e300\"/><PARAM id=\"fine\"/>"
                         "<PARAM id=\"unknown\" value=\"3\"><child/></PARAM><OTHER id=\"mix\" value=\"1\"/>"
                         "some text<PARAM id=\"bypass\" value=\"inf\"/><PARAM id=\"mix\" value=\"0.5\" extra=\"x\"/>"
                         "</VeskState>"));

    // The first "shift" wins, as it always did, and "nan" there becomes the default.
    EXPECT_NEAR (plain (p, "shift"), 100.0f, 1e-3f);
    // Values outside the range but finite end at a limit, unlike NaN and infinity. For "output",
    // -1e300 is finite as a double but would become minus infinity as a float, so the range has to
    // be applied before narrowing.
    EXPECT_NEAR (plain (p, "ring"), 1.0f, 1e-6f);
    EXPECT_NEAR (plain (p, "stereo"), 0.0f, 1e-3f);
    EXPECT_NEAR (plain (p, "output"), -18.0f, 1e-4f);
    EXPECT_NEAR (plain (p, "fine"), 0.0f, 1e-3f); // without a value, as when missing: the default
    EXPECT_EQ (plain (p, "bypass"), 0.0f);
    // The earlier OTHER element also names "mix", with 1. Getting 0.5 shows that it was not taken
    // as the first entry, and that an unknown attribute does not spoil a good one.
    EXPECT_NEAR (plain (p, "mix"), 0.5f, 1e-6f);
    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    const auto xml = stateXml (p);
    for (const char* gone : { "junk", "unknown", "child", "OTHER", "some text", "extra", "nan", "inf" })
        EXPECT_FALSE (xml.contains (gone)) << gone;
    // Counts entries in the saved XML because the parameter value alone could not reveal a second
    // "shift" still sitting in the tree.
    const auto written = juce::parseXML (xml);
    int shifts = 0;
    for (auto* entry : written->getChildWithTagNameIterator ("PARAM"))
        shifts += entry->getStringAttribute ("id") == "shift" ? 1 : 0;
    EXPECT_EQ (shifts, 1);
}

TEST (State, ValidStatesLoadExactlyAsTheWholeTreeDid)
{
    struct Case { int id; const char* xml; };
    // Covers a leading XML declaration, long decimals, a missing product and states naming only
    // some parameters, where the rest must match as well.
    const Case cases[] = {
        { 48, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskState product=\"48\"><PARAM id=\"bypass\" value=\"1.0\"/>"
              "<PARAM id=\"fine\" value=\"-3.217\"/><PARAM id=\"mix\" value=\"0.8000000119209290\"/>"
              "<PARAM id=\"output\" value=\"2.5\"/><PARAM id=\"ring\" value=\"0.333\"/>"
              "<PARAM id=\"shift\" value=\"-350.3999938964844\"/><PARAM id=\"stereo\" value=\"12.0\"/></VeskState>" },
        { 48, "<VeskState><PARAM id=\"shift\" value=\"1999.9\"/></VeskState>" },
        { 21, "<VeskState product=\"21\"><PARAM id=\"drive\" value=\"7.25\"/><PARAM id=\"mix\" value=\"0.1\"/></VeskState>" },
        { 60, "<VeskState product=\"60\"><PARAM id=\"bypass\" value=\"0.0\"/></VeskState>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // The raw wrapper keeps the XML declaration and every digit as written, so both restores
        // read the same bytes.
        const auto block = wrapRaw (c.xml);
        Processor restored (c.id), reference (c.id);
        restore (restored, block);
        restoreWholeTree (reference, block);
        const auto& a = restored.getParameters();
        const auto& b = reference.getParameters();
        ASSERT_EQ (a.size(), b.size());
        // Compares the normalised values with no tolerance: a change in how the text is turned
        // into a number or rounded would show up here.
        for (int n = 0; n < a.size(); ++n)
            EXPECT_EQ (a[n]->getValue(), b[n]->getValue()) << a[n]->getName (32);
    }
}

namespace
{
struct PresetFiles : ::testing::Test
{
    // Supplies only a unique, awkward path, which SetUp turns into a folder. TearDown has to
    // delete it with its contents first, because the deletion done by TemporaryFile itself does
    // not remove a folder that still holds files.
    juce::TemporaryFile folder { vesktest::awkwardName() };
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
    // The given extension is replaced, not added to, so callers must use the returned file and not
    // the path they asked for.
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
    // A real preset, but saved by product 21, so only its product number makes it wrong for this
    // processor.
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
        // The padding follows the XML length announced in the header, so the state inside still
        // parses and only the total size can rule the file out.
        block.append (std::vector<char> (1024 * 1024, ' ').data(), 1024 * 1024);
        huge.replaceWithData (block.getData(), block.getSize());
    }

    EXPECT_EQ (p.loadPreset (other), Processor::LoadResult::wrongPreset);
    // Stricter than restoring a session state, where a missing product counts as our own: a preset
    // file has to name its product.
    EXPECT_EQ (p.loadPreset (noProduct), Processor::LoadResult::wrongPreset);
    EXPECT_EQ (p.loadPreset (text), Processor::LoadResult::wrongPreset);
    EXPECT_EQ (p.loadPreset (huge), Processor::LoadResult::wrongPreset);
    // A file that cannot be read is told apart from one that was read and refused.
    EXPECT_EQ (p.loadPreset (dir.getChildFile ("missing.veskpreset")), Processor::LoadResult::unreadable);
    EXPECT_NEAR (plain (p, "ring"), 0.25f, 1e-4f);

    // For product 0 a preset without a product id is its own.
    Processor zero (0);
    EXPECT_EQ (zero.loadPreset (noProduct), Processor::LoadResult::loaded);
}

TEST_F (PresetFiles, SaveReportsAFailedWrite)
{
    Processor p (48);
    // The parent folder does not exist, so the write cannot succeed, and this has to come back in
    // the result.
    const auto result = p.savePreset (dir.getChildFile ("no such folder").getChildFile ("x"));
    EXPECT_FALSE (result.written);
}

TEST_F (PresetFiles, HostilePresetsAreWrongPresetsAndUnknownEntriesAreDropped)
{
    Processor p (48);
    setPlain (p, "ring", 0.25f);
    const auto deep = dir.getChildFile ("deep.veskpreset");
    const auto bytes = wrapRaw (deeplyNested (26000));
    deep.replaceWithData (bytes.getData(), bytes.getSize());
    EXPECT_EQ (p.loadPreset (deep), Processor::LoadResult::wrongPreset);
    EXPECT_NEAR (plain (p, "ring"), 0.25f, 1e-4f);

    const auto odd = dir.getChildFile ("odd.veskpreset");
    // Unlike the deep nesting above, an unknown attribute or entry does not condemn the preset:
    // "ring" is applied and the rest is left out of the next save.
    const auto oddBytes = wrapRaw ("<VeskState product=\"48\" junk=\"1\"><PARAM id=\"ring\" value=\"0.5\"/><PARAM id=\"x\" value=\"1\"/></VeskState>");
    odd.replaceWithData (oddBytes.getData(), oddBytes.getSize());
    EXPECT_EQ (p.loadPreset (odd), Processor::LoadResult::loaded);
    EXPECT_NEAR (plain (p, "ring"), 0.5f, 1e-4f);
    EXPECT_FALSE (stateXml (p).contains ("junk"));
    EXPECT_FALSE (stateXml (p).contains ("\"x\""));
}

// Every state says which layout it is in, after the product; a state without it
// (every state written before it was added) loads as it always did, and so does
// one restored and written again.
TEST (State, CarriesItsLayoutVersionAndLoadsStatesWithoutOne)
{
    Processor p (48);
    const auto xml = juce::parseXML (stateXml (p));
    ASSERT_NE (xml, nullptr);
    // Checks positions, not just presence, so adding another attribute ahead of these two would
    // fail here.
    EXPECT_EQ (xml->getAttributeName (0), "product");
    EXPECT_EQ (xml->getAttributeName (1), "version");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");

    restore (p, wrap ("<VeskState product=\"48\"><PARAM id=\"shift\" value=\"900\"/></VeskState>"));
    EXPECT_NEAR (plain (p, "shift"), 900.0f, 0.01f);
    // The state just loaded had no version, yet the next save has one, so the number describes the
    // layout being written and not the one that was read.
    EXPECT_TRUE (stateXml (p).contains ("product=\"48\" version=\"1\""));

    restore (p, wrap ("<VeskState product=\"48\" version=\"1\"><PARAM id=\"shift\" value=\"-40\"/></VeskState>"));
    EXPECT_NEAR (plain (p, "shift"), -40.0f, 0.01f);
}
