/*
 * Tests the product catalogue, which turns an id into a descriptor held by value: C strings, an
 * accent colour and a fixed array of parameters of which the first parameterCount are in use. The
 * tests go from the routing of ids to builders, through each builder's answer to an id it does not
 * serve and one table checked row by row, to rules that hold across whole ranges of ids. The last
 * test compares repeated lookups byte by byte. Strings are compared through a helper that
 * tolerates null.
 */
#include "catalog/product_descriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace vesksuite;

namespace
{
// Building a std::string from null is undefined, so null becomes a visible marker and a missing
// string shows up as a plain mismatch. Wrapping also makes the comparison one of contents, not of
// pointer addresses.
std::string text (const char* s) { return s == nullptr ? std::string ("<null>") : std::string (s); }

// An unused slot has null pointers, not empty strings: a unit of "" already counts as filled.
bool isZeroSpec (const ParameterSpec& p)
{
    return p.id == nullptr && p.name == nullptr && p.unit == nullptr
        && p.minimum == 0.0f && p.maximum == 0.0f && p.defaultValue == 0.0f;
}

struct Dispatch
{
    int id;
    const char* name;
    const char* description;
    std::uint32_t accent;
    // The expected parameterCount, that is, the slots in use and not the size of the array.
    int count;
};

// Ids at every edge of the dispatch, and what the lookup gives for each.
const Dispatch dispatchCases[] = {
    { -1, "Dynamics / EQ", "Unsupported catalog ID: bypass", 0xFFB7BAC0u, 0 },
    { 0, "Dynamics / EQ", "Unsupported catalog ID: bypass", 0xFFB7BAC0u, 0 },
    { 1, "Dynamics / EQ", "Unsupported catalog ID: bypass", 0xFFB7BAC0u, 0 },
    { 2, "Flint Press", "Fast feedback compressor", 0xFF404650u, 7 },
    { 20, "Mouth Sweep", "Morphing parallel vowel resonators", 0xFFD9C99Du, 8 },
    { 21, "Spool Octet", "MULTITRACK TAPE COLOUR", 0xFF626C51u, 7 },
    { 30, "Grit Mill", "DIGITAL DEGRADATION", 0xFFC0B7A1u, 6 },
    { 31, "Vault Amber", "Diffused eight-line chamber", 0xFFBBA06Au, 7 },
    { 48, "Hertz Drift", "Hilbert sideband and ring modulation", 0xFF6D7977u, 6 },
    { 49, "Voice Forward", "PRESENCE / CLARITY / WEIGHT", 0xFFBBA579u, 6 },
    { 54, "Low Anvil", "BASS PREAMP AND DRIVE", 0xFF414748u, 6 },
    { 55, "Knob Throne", "Polyphonic dual oscillator subtractive", 0xFFB48A51u, 15 },
    { 62, "Floor Boom", "Pitch-drop bass with legato glide", 0xFFDC884Au, 11 },
    { 63, "Unknown Instrument", "Unsupported instrument", 0xFF777777u, 0 },
};
} // namespace

// Neighbouring ids such as 20 and 21, 30 and 31, 48 and 49 or 54 and 55 sit on both sides of a
// boundary, so a bound that moves by one shows up as a wrong name. Ids below 2 get the dynamics
// fallback, while 63 gets the instrument one.
TEST (DescribeProduct, DispatchesEveryRangeToItsBuilder)
{
    for (const auto& c : dispatchCases)
    {
        // A failed EXPECT lets the loop run on, so the trace tells which id it belongs to.
        SCOPED_TRACE (c.id);
        const auto d = describeProduct (c.id);
        EXPECT_EQ (text (d.name), c.name);
        EXPECT_EQ (text (d.description), c.description);
        EXPECT_EQ (d.accentColour, c.accent);
        EXPECT_EQ (d.parameterCount, c.count);
    }
}

// Calls the builders directly, because describeProduct would route these ids to the builder that
// knows them and the fallbacks would stay out of reach.
TEST (DescribeProduct, BuildersAnswerForeignIdsWithTheirFallback)
{
    const auto colour = describeColourProduct (31);
    EXPECT_EQ (text (colour.name), "Unknown");
    EXPECT_EQ (text (colour.description), "UNSUPPORTED");
    // ASSERT ends the test on a wrong count, before the lines below judge slots that the table may
    // not fill.
    ASSERT_EQ (colour.parameterCount, 2);
    EXPECT_EQ (text (colour.parameters[0].id), "output");
    EXPECT_EQ (colour.parameters[0].minimum, -24.0f);
    EXPECT_EQ (colour.parameters[0].maximum, 12.0f);
    EXPECT_EQ (text (colour.parameters[0].unit), "dB");
    EXPECT_EQ (text (colour.parameters[1].id), "mix");
    EXPECT_EQ (colour.parameters[1].defaultValue, 1.0f);
    EXPECT_EQ (describeColourProduct (48).parameterCount, 2); // valid elsewhere, foreign here

    const auto time = describeTimeProduct (30);
    EXPECT_EQ (text (time.name), "Time / Space");
    EXPECT_EQ (text (time.description), "Unsupported ID");
    EXPECT_EQ (time.accentColour, 0xFF9BADAFu);
    ASSERT_EQ (time.parameterCount, 1);
    EXPECT_EQ (text (time.parameters[0].id), "mix");
    EXPECT_EQ (time.parameters[0].defaultValue, 0.35f);
    EXPECT_EQ (text (time.parameters[0].unit), "");

    // 49 and 54 are valid products that are not instruments; 63 is one past the last instrument.
    for (int id : { 49, 54, 63 })
    {
        const auto instrument = describeInstrumentProduct (id);
        EXPECT_EQ (text (instrument.name), "Unknown Instrument");
        EXPECT_EQ (instrument.parameterCount, 0);
        EXPECT_EQ (instrument.accentColour, 0xFF777777u);
    }

    EXPECT_EQ (text (describeDynamicsProduct (31).name), "Dynamics / EQ");
    EXPECT_EQ (describeDynamicsProduct (31).parameterCount, 0);
}

// Rows are matched by position, so reordering the table fails here too. Order matters beyond this
// test: the processor caches its value pointers by the same index.
TEST (DescribeProduct, ProductFortyEightMatchesItsRow)
{
    const auto d = describeProduct (48);
    struct Row { const char* id; const char* name; float lo, hi, def; const char* unit; };
    const Row rows[] = {
        { "shift", "Shift", -2000.0f, 2000.0f, 100.0f, "Hz" },
        { "fine", "Fine", -10.0f, 10.0f, 0.0f, "Hz" },
        { "ring", "Ring blend", 0.0f, 1.0f, 0.0f, "" },
        { "stereo", "Stereo offset", -100.0f, 100.0f, 0.0f, "Hz" },
        { "output", "Output", -18.0f, 12.0f, 0.0f, "dB" },
        { "mix", "Mix", 0.0f, 1.0f, 0.35f, "" },
    };
    ASSERT_EQ (d.parameterCount, 6);
    for (int n = 0; n < 6; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (text (d.parameters[n].id), rows[n].id);
        EXPECT_EQ (text (d.parameters[n].name), rows[n].name);
        EXPECT_EQ (d.parameters[n].minimum, rows[n].lo);
        EXPECT_EQ (d.parameters[n].maximum, rows[n].hi);
        EXPECT_EQ (d.parameters[n].defaultValue, rows[n].def);
        EXPECT_EQ (text (d.parameters[n].unit), rows[n].unit);
    }
}

// The invariants every table states about its own rows.
TEST (DescribeProduct, EveryProductKeepsTheTableInvariants)
{
    // Ids 0 and 1 are unsupported but included: they have no parameters, so the row loop is
    // skipped and every slot must be zero.
    for (int id = 0; id <= 62; ++id)
    {
        SCOPED_TRACE (id);
        const auto d = describeProduct (id);
        ASSERT_NE (d.name, nullptr);
        ASSERT_GE (d.parameterCount, 0);
        // Also guards the loops below, which index the array by this count. Product 60 reaches the
        // limit, as the last line of the test confirms.
        ASSERT_LE (d.parameterCount, 20);
        // The top byte of the colour must be full: 0xFF404650 shifted right by 24 bits leaves
        // 0xFF.
        EXPECT_EQ (d.accentColour >> 24, 0xFFu);

        std::set<std::string> ids;
        for (int n = 0; n < d.parameterCount; ++n)
        {
            const auto& p = d.parameters[n];
            ASSERT_NE (p.id, nullptr);
            ASSERT_NE (p.name, nullptr);
            ASSERT_NE (p.unit, nullptr);
            // Strictly less, since a range of zero width could not be mapped to a control's
            // travel.
            EXPECT_LT (p.minimum, p.maximum) << p.id;
            EXPECT_GE (p.defaultValue, p.minimum) << p.id;
            EXPECT_LE (p.defaultValue, p.maximum) << p.id;
            // The processor adds its own parameter under this id. When a state is restored,
            // product ids are matched first, so a product parameter of that name would take the
            // switch's entry.
            EXPECT_NE (text (p.id), "bypass");
            // insert reports false in second when the id is already in the set. Stored values are
            // found by id, so two rows sharing one could not be told apart.
            EXPECT_TRUE (ids.insert (p.id).second) << "duplicate id " << p.id;
        }
        for (int n = d.parameterCount; n < maxParameters; ++n)
            EXPECT_TRUE (isZeroSpec (d.parameters[n])) << "slot " << n;

        // Null for a product without parameters, where parameterCount - 1 would index slot -1.
        const ParameterSpec* last = d.parameterCount > 0 ? &d.parameters[d.parameterCount - 1] : nullptr;
        if (id >= 31 && id <= 48)
        {
            ASSERT_NE (last, nullptr);
            EXPECT_EQ (text (last->id), "mix");
            EXPECT_EQ (text (last->name), "Mix");
            EXPECT_EQ (last->minimum, 0.0f);
            EXPECT_EQ (last->maximum, 1.0f);
            // Product 46 is the exception in this range: its mix starts at 1.0 instead of 0.35.
            EXPECT_EQ (last->defaultValue, id == 46 ? 1.0f : 0.35f);
            EXPECT_TRUE (d.parameterCount == 6 || d.parameterCount == 7 || d.parameterCount == 15);
        }
        if ((id >= 21 && id <= 30) || (id >= 49 && id <= 54))
        {
            // Must stop the test, because the next lines count back from the end: with five
            // parameters, output is slot 3 and mix is slot 4.
            ASSERT_GE (d.parameterCount, 5);
            EXPECT_LE (d.parameterCount, 7);
            const auto& output = d.parameters[d.parameterCount - 2];
            EXPECT_EQ (text (output.id), "output");
            EXPECT_EQ (output.minimum, -24.0f);
            EXPECT_EQ (output.maximum, 12.0f);
            EXPECT_EQ (output.defaultValue, 0.0f);
            EXPECT_EQ (text (last->id), "mix");
            EXPECT_EQ (last->defaultValue, id == 51 ? 0.5f : 1.0f);
        }
        if (id >= 55)
        {
            EXPECT_GE (d.parameterCount, 11);
            // Every instrument opens with the same five ids in this order, except that 61 has body
            // and tail in slots 3 and 4.
            const char* common[] = { "output", "attack", "decay", id == 61 ? "body" : "sustain", id == 61 ? "tail" : "release" };
            for (int n = 0; n < 5; ++n)
                EXPECT_EQ (text (d.parameters[n].id), common[n]);
            EXPECT_EQ (d.parameters[0].minimum, -48.0f);
            EXPECT_EQ (d.parameters[0].maximum, 6.0f);
            EXPECT_EQ (d.parameters[0].defaultValue, -9.0f);
            // Instruments get no audio input bus, so there is no dry signal for a mix to blend
            // with.
            for (int n = 0; n < d.parameterCount; ++n)
                EXPECT_NE (text (d.parameters[n].id), "mix");
        }
    }
    EXPECT_EQ (describeProduct (60).parameterCount, 20);
}

TEST (DescribeProduct, IsDeterministicToTheByte)
{
    // Starts below zero and ends past the last product, so the fallback answers must repeat
    // exactly as well.
    for (int id = -2; id <= 64; ++id)
    {
        const auto a = describeProduct (id);
        const auto b = describeProduct (id);
        // memcmp sees more than the fields: string pointers must be the same addresses, not just
        // equal text, and padding bytes and unused slots must match too. A builder that leaves any
        // byte unset can fail here even when every field is right.
        EXPECT_EQ (std::memcmp (&a, &b, sizeof a), 0) << id;
    }
}
