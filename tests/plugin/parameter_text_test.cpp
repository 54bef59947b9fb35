/*
 * Checks the conversion between parameter values and the text people read and type, first on the
 * bare functions and then through whole processors. Tables of specs and styles drive valueToText
 * and textToValue directly, one row per rule of formatting or parsing. The later tests build a
 * Processor per product id and go through its parameter objects, where values travel as 0 to 1 and
 * are converted back to the plain range for comparison. The last part checks the step size of a
 * range and that a saved state built on a 0.001 grid restores through setStateInformation. Each
 * processor is built afresh, so no test depends on what another left behind.
 */
#include "plugin/parameter_layout.h"
#include "plugin/parameter_text.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veskplugin;
using vesksuite::ParameterSpec;
using vesksuite::ParameterStyle;
using vesksuite::ValueStyle;

namespace
{
// Only unit and range matter to the table rows, so id and name are fixed fillers.
ParameterSpec spec (const char* unit, float minimum, float maximum)
{
    // The fifth field is the default, set to the minimum here. A test that must tell the default
    // from the minimum has to build its own spec, as NonFiniteValuesShowTheDefault does.
    return { "p", "P", minimum, maximum, minimum, unit };
}

// The default style: the spec's unit alone chooses the format, so 6500 with "Hz" turns into kHz
// and 0.35 with "s" turns into ms.
const ParameterStyle amount {};
// Shown times one hundred as a percentage. A narrow range gets decimals: 0.35 of 0 to 1 is "35 %",
// but 0.004 of 0 to 0.01 is "0.40 %".
const ParameterStyle fraction { ValueStyle::fraction, nullptr };
// Names are listed in value order from 0, separated by bars, so their order is part of the
// meaning: 9 is "A". Values between two names go to the nearest, and 8.5 goes up to 9.
const ParameterStyle keys { ValueStyle::named, "C|C#|D|D#|E|F|F#|G|G#|A|A#|B" };
// The switch point is the middle: 0.49 still reads "Off" and 0.5 already reads "On".
const ParameterStyle onOff { ValueStyle::named, "Off|On" };
// Singular first, then plural. The number is rounded before the word is chosen, so 1.2 gives "1
// voice" and not "1 voices".
const ParameterStyle voices { ValueStyle::count, "voice|voices" };
// Whole steps show without decimals, but a value between steps is not rounded away: 5 is "5" and
// 5.5 is "5.50".
const ParameterStyle drawbar { ValueStyle::steps, nullptr };
// Unlike the named style, a value between two names shows both and the way travelled: 1.4 is 40 %
// from E (1) to I (2). At 2.999 the share rounds to 100 %, so the text is plain "O".
const ParameterStyle vowels { ValueStyle::positions, "A|E|I|O|U" };
// The sign picks the side and the size times one hundred the number, so -0.3 is "L 30". What
// rounds to zero on either side, such as 0.004 or -0.004, is "C".
const ParameterStyle pan { ValueStyle::pan, nullptr };
const ParameterStyle factor { ValueStyle::gain, nullptr };
// The third field is added to the value for display and taken off again when a factor is read: 0
// shows "1.00x", and "2.00x" reads back as 1.
const ParameterStyle drivePlusOne { ValueStyle::gain, nullptr, 1.0f };

// One row of the display table; the value is in the range of its spec, not normalised to 0 to 1.
struct TextCase
{
    ParameterSpec spec;
    ParameterStyle style;
    float value;
    // The exact text expected, spaces and decimals included; it also names the row when a check
    // fails.
    const char* text;
};

// What a person reads for a value: the unit's precision at the value's magnitude.
const TextCase textCases[] = {
    { spec ("Hz", 500.0f, 18000.0f), amount, 6500.001f, "6.50 kHz" },
    { spec ("Hz", 500.0f, 18000.0f), amount, 18000.0f, "18.0 kHz" },
    { spec ("Hz", -2000.0f, 2000.0f), amount, 100.0f, "100 Hz" },
    { spec ("Hz", -2000.0f, 2000.0f), amount, -30.0f, "-30.0 Hz" },
    { spec ("Hz", -2000.0f, 2000.0f), amount, 999.7f, "1.00 kHz" },
    { spec ("Hz", -10.0f, 10.0f), amount, 0.0f, "0 Hz" },
    { spec ("Hz", 0.02f, 10.0f), amount, 0.4f, "0.40 Hz" },
    { spec ("dB", -30.0f, 18.0f), amount, -6.0f, "-6.0 dB" },
    { spec ("dB", -30.0f, 18.0f), amount, -0.01f, "0.0 dB" },
    { spec ("%", 0.0f, 100.0f), amount, 35.0f, "35 %" },
    { spec ("%", 0.0f, 100.0f), amount, 100.0f, "100 %" },
    { spec (":1", 2.0f, 20.0f), amount, 4.0f, "4.0:1" },
    { spec ("s", 0.15f, 12.0f), amount, 2.5f, "2.50 s" },
    { spec ("s", 0.001f, 5.0f), amount, 0.008f, "8.00 ms" },
    { spec ("s", 0.001f, 5.0f), amount, 0.35f, "350 ms" },
    { spec ("s", 0.001f, 5.0f), amount, 0.9996f, "1.00 s" },
    { spec ("ms", 10.0f, 1800.0f), amount, 120.0f, "120 ms" },
    { spec ("ms", 10.0f, 1800.0f), amount, 1500.0f, "1.50 s" },
    { spec ("ms", 0.02f, 5.0f), amount, 0.2f, "0.20 ms" },
    { spec ("st", -12.0f, 12.0f), amount, 7.0f, "7.0 st" },
    { spec ("Q", 0.3f, 3.0f), amount, 0.707f, "0.71 Q" },
    { spec ("x", 0.5f, 1.5f), amount, 1.0f, "1.00x" },
    { spec ("deg", 0.0f, 180.0f), amount, 90.0f, "90 deg" },
    { spec ("", 1.0f, 12.0f), amount, 2.0f, "2.00" },
    { spec ("", 0.0f, 1.0f), fraction, 0.35f, "35 %" },
    { spec ("", 0.0f, 0.01f), fraction, 0.004f, "0.40 %" },
    { spec ("", -1.0f, 1.0f), fraction, -0.8f, "-80 %" },
    { spec ("", 0.0f, 11.0f), keys, 9.0f, "A" },
    { spec ("", 0.0f, 11.0f), keys, 8.5f, "A" },
    { spec ("", 0.0f, 1.0f), onOff, 0.49f, "Off" },
    { spec ("", 0.0f, 1.0f), onOff, 0.5f, "On" },
    { spec ("", 1.0f, 6.0f), voices, 6.0f, "6 voices" },
    { spec ("", 1.0f, 6.0f), voices, 1.2f, "1 voice" },
    { spec ("", 0.0f, 8.0f), drawbar, 5.0f, "5" },
    { spec ("", 0.0f, 8.0f), drawbar, 5.5f, "5.50" },
    { spec ("", 0.0f, 4.0f), vowels, 0.0f, "A" },
    { spec ("", 0.0f, 4.0f), vowels, 1.4f, "E to I 40 %" },
    { spec ("", 0.0f, 4.0f), vowels, 2.999f, "O" },
    { spec ("", 0.0f, 4.0f), vowels, 4.0f, "U" },
    { spec ("", -1.0f, 1.0f), pan, -0.3f, "L 30" },
    { spec ("", -1.0f, 1.0f), pan, 0.004f, "C" },
    { spec ("", -1.0f, 1.0f), pan, -0.004f, "C" },
    { spec ("", -1.0f, 1.0f), pan, 1.0f, "R 100" },
    { spec ("", 1.0f, 5.0f), factor, 2.5f, "2.50x" },
    { spec ("", 0.25f, 16.0f), factor, 16.0f, "16.00x" },
    { spec ("", 0.0f, 6.0f), drivePlusOne, 0.0f, "1.00x" },
    { spec ("", 0.0f, 6.0f), drivePlusOne, 6.0f, "7.00x" },
};

// One row of the typing tables. The same type serves texts that must give a value and texts that
// must be refused.
struct ParseCase
{
    ParameterSpec spec;
    ParameterStyle style;
    const char* text;
    // Says how a number without a unit is meant: shown takes it as displayed, plain as the
    // parameter's own value. With drivePlusOne, "2" gives 1 when shown and 2 when plain. A plain
    // "35" for a fraction of 0 to 1 still gives 0.35.
    BareNumber bare;
    // Expected after limiting to the range, so "50k" gives 20000 in a range ending there. The
    // refused rows carry a 0 here that is not read.
    float value;
};

// The forms people type, and the value each gives (limited to the range).
const ParseCase parseCases[] = {
    { spec ("Hz", 20.0f, 20000.0f), amount, "1k", BareNumber::shown, 1000.0f },
    { spec ("Hz", 20.0f, 20000.0f), amount, "6.5 kHz", BareNumber::shown, 6500.0f },
    { spec ("Hz", 20.0f, 20000.0f), amount, "6,5kHz", BareNumber::shown, 6500.0f },
    { spec ("Hz", 20.0f, 20000.0f), amount, "440", BareNumber::shown, 440.0f },
    { spec ("Hz", 20.0f, 20000.0f), amount, "440 hz", BareNumber::shown, 440.0f },
    { spec ("Hz", 20.0f, 20000.0f), amount, "50k", BareNumber::shown, 20000.0f },
    { spec ("dB", -30.0f, 18.0f), amount, "-3 dB", BareNumber::shown, -3.0f },
    { spec ("dB", -30.0f, 18.0f), amount, "+3", BareNumber::shown, 3.0f },
    { spec ("ms", 10.0f, 1800.0f), amount, "250ms", BareNumber::shown, 250.0f },
    { spec ("ms", 10.0f, 1800.0f), amount, "1.2 s", BareNumber::shown, 1200.0f },
    { spec ("s", 0.001f, 5.0f), amount, "250ms", BareNumber::shown, 0.25f },
    { spec ("s", 0.001f, 5.0f), amount, "2.5 s", BareNumber::shown, 2.5f },
    { spec (":1", 2.0f, 20.0f), amount, "4:1", BareNumber::shown, 4.0f },
    { spec ("", 0.0f, 1.0f), fraction, "35 %", BareNumber::plain, 0.35f },
    { spec ("", 0.0f, 1.0f), fraction, "35", BareNumber::shown, 0.35f },
    { spec ("", 0.0f, 1.0f), fraction, "0.350000", BareNumber::plain, 0.35f },
    { spec ("", 0.0f, 1.0f), fraction, "1", BareNumber::plain, 1.0f },
    { spec ("", 0.0f, 1.0f), fraction, "35", BareNumber::plain, 0.35f },
    { spec ("", 0.0f, 11.0f), keys, "a", BareNumber::shown, 9.0f },
    { spec ("", 0.0f, 11.0f), keys, "F#", BareNumber::shown, 6.0f },
    { spec ("", 0.0f, 11.0f), keys, "4", BareNumber::plain, 4.0f },
    { spec ("", 0.0f, 1.0f), onOff, "on", BareNumber::shown, 1.0f },
    { spec ("", 1.0f, 6.0f), voices, "3 voices", BareNumber::shown, 3.0f },
    { spec ("", 1.0f, 6.0f), voices, "4", BareNumber::plain, 4.0f },
    { spec ("", 0.0f, 4.0f), vowels, "o", BareNumber::shown, 3.0f },
    { spec ("", 0.0f, 4.0f), vowels, "e to i 40 %", BareNumber::plain, 1.4f },
    { spec ("", 0.0f, 4.0f), vowels, "2.5", BareNumber::shown, 2.5f },
    { spec ("", -1.0f, 1.0f), pan, "L 30", BareNumber::shown, -0.3f },
    { spec ("", -1.0f, 1.0f), pan, "r30", BareNumber::plain, 0.3f },
    { spec ("", -1.0f, 1.0f), pan, "45 L", BareNumber::shown, -0.45f },
    { spec ("", -1.0f, 1.0f), pan, "c", BareNumber::shown, 0.0f },
    { spec ("", -1.0f, 1.0f), pan, "R 250", BareNumber::shown, 1.0f },
    { spec ("", -1.0f, 1.0f), pan, "-30", BareNumber::shown, -0.3f },
    { spec ("", -1.0f, 1.0f), pan, "-0.3", BareNumber::plain, -0.3f },
    { spec ("", -1.0f, 1.0f), pan, "-30 %", BareNumber::plain, -0.3f },
    { spec ("", 1.0f, 5.0f), factor, "2.5x", BareNumber::shown, 2.5f },
    { spec ("", 1.0f, 5.0f), factor, "3", BareNumber::plain, 3.0f },
    { spec ("", 0.0f, 6.0f), drivePlusOne, "2.00x", BareNumber::plain, 1.0f },
    { spec ("", 0.0f, 6.0f), drivePlusOne, "2", BareNumber::shown, 1.0f },
    { spec ("", 0.0f, 6.0f), drivePlusOne, "2", BareNumber::plain, 2.0f },
};

// Texts that say nothing usable give no value rather than a guess.
const ParseCase refusedCases[] = {
    { spec ("Hz", 20.0f, 20000.0f), amount, "", BareNumber::shown, 0.0f },
    { spec ("Hz", 20.0f, 20000.0f), amount, "loud", BareNumber::shown, 0.0f },
    { spec ("Hz", 20.0f, 20000.0f), amount, "5 dB", BareNumber::shown, 0.0f },
    { spec ("Hz", 20.0f, 20000.0f), amount, "-", BareNumber::shown, 0.0f },
    { spec ("", 0.0f, 11.0f), keys, "H", BareNumber::shown, 0.0f },
    { spec ("", 0.0f, 1.0f), fraction, "35 dB", BareNumber::shown, 0.0f },
    { spec ("", 0.0f, 4.0f), vowels, "Y", BareNumber::shown, 0.0f },
    { spec ("", 0.0f, 4.0f), vowels, "A to I 40 %", BareNumber::shown, 0.0f },
    { spec ("", -1.0f, 1.0f), pan, "L -30", BareNumber::shown, 0.0f },
    { spec ("", -1.0f, 1.0f), pan, "left", BareNumber::shown, 0.0f },
    { spec ("", 1.0f, 5.0f), factor, "3 dB", BareNumber::shown, 0.0f },
};
} // namespace

TEST (ParameterText, ShowsValuesAsHardwareDoes)
{
    // A row that fails does not stop the loop, so one run reports all the wrong texts.
    for (const auto& c : textCases)
        EXPECT_EQ (valueToText (c.spec, c.style, c.value), juce::String (c.text)) << c.text;
}

TEST (ParameterText, ReadsTheFormsPeopleType)
{
    for (const auto& c : parseCases)
    {
        const auto value = textToValue (c.spec, c.style, c.text, c.bare);
        // This has to be an ASSERT: the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE (value.has_value()) << c.text;
        // The tolerance grows with the value, since float precision does: about 0.02 at 20000. The
        // fixed part leaves some room where the expected value is 0, as for a centred pan.
        EXPECT_NEAR (*value, c.value, 1e-6f * std::fabs (c.value) + 1e-7f) << c.text;
    }
    // Refusal means an empty optional, not a value of 0, because 0 is a valid setting in several
    // of these ranges.
    for (const auto& c : refusedCases)
        EXPECT_FALSE (textToValue (c.spec, c.style, c.text, c.bare).has_value()) << c.text;
}

TEST (ParameterText, NonFiniteValuesShowTheDefault)
{
    // The default lies away from both ends of the range, so "35 %" cannot come from limiting to
    // the minimum or maximum.
    const ParameterSpec mix { "mix", "Mix", 0.0f, 1.0f, 0.35f, "" };
    EXPECT_EQ (valueToText (mix, fraction, std::nanf ("")), "35 %");
    // Infinity must not be limited to the maximum, which would show "100 %".
    EXPECT_EQ (valueToText (mix, fraction, INFINITY), "35 %");
}

// Every parameter of every product, as a host sees it: the text at minimum, default
// and maximum reads back to a value that shows the same text, without float noise.
TEST (ParameterText, EveryParameterRoundTripsThroughItsOwnText)
{
    for (int id = 0; id <= 62; ++id)
    {
        Processor processor (id);
        for (int n = 0; n < processor.descriptor.parameterCount; ++n)
        {
            const auto& p = processor.descriptor.parameters[n];
            auto* parameter = processor.parameterTree.getParameter (p.id);
            // getParameter gives null for an id the tree does not hold, and the lines below
            // dereference the result.
            ASSERT_NE (parameter, nullptr);
            for (const float plain : { p.minimum, p.defaultValue, p.maximum })
            {
                // Product, parameter and value go into each failure message, since the checks
                // below are shared by all of them.
                SCOPED_TRACE (juce::String (id) + " " + p.id + " " + juce::String (plain));
                // As a host hands it over: normalised, in single precision.
                const auto text = parameter->getText (parameter->convertTo0to1 (plain), 0);
                // Looks for the exponent with its sign, because a lone "e" also occurs in words
                // such as "voice".
                EXPECT_FALSE (text.contains ("e+") || text.contains ("e-")) << text;
                // Counts the digits straight after the first point: "6.50 kHz" leaves "50". Text
                // without a point leaves an empty string, whose length of 0 passes.
                EXPECT_LE (text.fromFirstOccurrenceOf (".", false, false).initialSectionContainingOnly ("0123456789").length(), 2) << text;
                const auto back = parameter->getValueForText (text);
                // The text must be stable even though rounding it loses digits: reading it and
                // showing it again may not drift to another text.
                EXPECT_EQ (parameter->getText (back, 0), text);
                // Shown text is rounded, so the value may come back off by up to a hundredth of
                // the range, for example 0.04 in a range of 1 to 5.
                EXPECT_NEAR (parameter->convertFrom0to1 (back), plain, 0.01f * (p.maximum - p.minimum)) << text;
            }
        }
    }
}

// Hosts and the command-line renderer send plain numbers as text: they keep meaning
// the plain value, and unreadable text falls back to the default, never to zero.
TEST (ParameterText, HostTextKeepsPlainNumbers)
{
    Processor processor (48);
    auto* mix = processor.parameterTree.getParameter ("mix");
    // Six decimals are how a host may print a float; the result must be 0.5 itself and not 0.5 %.
    EXPECT_NEAR (mix->convertFrom0to1 (mix->getValueForText ("0.500000")), 0.5f, 1e-4f);
    EXPECT_NEAR (mix->convertFrom0to1 (mix->getValueForText ("nonsense")), 0.35f, 1e-4f);
    auto* shift = processor.parameterTree.getParameter ("shift");
    // The value passes through 0 to 1 in single precision and back along a skewed range, hence the
    // wider tolerance of half a hertz.
    EXPECT_NEAR (shift->convertFrom0to1 (shift->getValueForText ("1000.000000")), 1000.0f, 0.5f);
    // A typed suffix still works on the same path that accepts plain numbers.
    EXPECT_EQ (shift->getText (shift->getValueForText ("1k"), 0), "1.00 kHz");
}

// Hosts read and type the named positions, pans and factors the panel shows.
TEST (ParameterText, HostsNamePositionsPansAndFactors)
{
    struct Case
    {
        int productId;
        const char* parameterId;
        // In the parameter's own range; the test normalises it before asking for the text.
        float plain;
        const char* text;
    };
    // Products may style the same id differently: a "drive" of 1 is "1.00x" for 33 but "2.00x" for
    // 56. A "table" of 0.5 lies halfway between the first two names.
    for (const auto& c : { Case { 20, "vowel", 1.4f, "E to I 40 %" }, Case { 58, "table", 2.0f, "Formant" },
                           Case { 58, "table", 0.5f, "Bright to Hollow 50 %" }, Case { 55, "shape", 0.0f, "Saw" },
                           Case { 57, "algorithm", 1.0f, "Pairs" }, Case { 39, "pan1", -0.8f, "L 80" },
                           Case { 46, "rotation", 0.0f, "C" }, Case { 47, "balance", 0.25f, "R 25" },
                           Case { 33, "drive", 1.0f, "1.00x" }, Case { 56, "drive", 1.0f, "2.00x" },
                           Case { 57, "ratio2", 2.0f, "2.00x" }, Case { 2, "ratio", 4.0f, "4.0:1" } })
    {
        SCOPED_TRACE (juce::String (c.productId) + " " + c.parameterId);
        Processor processor (c.productId);
        auto* parameter = processor.parameterTree.getParameter (c.parameterId);
        ASSERT_NE (parameter, nullptr);
        // The length argument of 0 must not shorten the text, since the full "Bright to Hollow 50
        // %" is expected.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.plain), 0), c.text);
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)), c.plain, 1e-3f);
    }
    Processor formant (20);
    auto* vowel = formant.parameterTree.getParameter ("vowel");
    // A single name in lower case is enough to reach its position, here the fourth, counted from
    // 0.
    EXPECT_NEAR (vowel->convertFrom0to1 (vowel->getValueForText ("o")), 3.0f, 1e-3f);
}

// A parameter's step is at most a thousandth of its range (0.001 for a range of 1
// or more), and 0.001 is a whole number of steps, so every value a state of an
// older build holds (a multiple of 0.001 from the minimum) is still one the
// parameter holds, and restores unchanged.
TEST (ParameterSteps, SmallRangesAreFinelyStepped)
{
    struct Case
    {
        float minimum, maximum, step;
    };
    // The expected steps are a thousandth of the range taken down to a power of ten, at most
    // 0.001. For 0.1 to 0.9 that is 0.0008, so 0.0001; 0.0008 itself would not divide 0.001
    // evenly. The empty range 5 to 5 must still give a usable step.
    for (const auto& c : { Case { 0.0f, 0.01f, 1e-5f }, Case { 0.0f, 0.04f, 1e-5f }, Case { 0.1f, 0.9f, 1e-4f },
                           Case { 0.25f, 1.0f, 1e-4f }, Case { 0.0f, 1.0f, 0.001f }, Case { -2000.0f, 2000.0f, 0.001f },
                           Case { 5.0f, 5.0f, 0.001f } })
        EXPECT_FLOAT_EQ (stepForRange (c.minimum, c.maximum), c.step) << c.minimum << " " << c.maximum;

    // Starts at 2 because ids 0 and 1 have no parameters of their own to restore.
    for (int id = 2; id <= 62; ++id)
    {
        Processor processor (id);
        juce::ValueTree state ("VeskState");
        // Keeps the values in parameter order, so that the second loop can compare by index after
        // the restore.
        std::vector<float> older;
        for (int n = 0; n < processor.descriptor.parameterCount; ++n)
        {
            const auto& spec = processor.descriptor.parameters[n];
            // The cast gives access to the range, which the base parameter class does not offer in
            // this form.
            auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.parameterTree.getParameter (spec.id));
            ASSERT_NE (parameter, nullptr);
            const auto span = spec.maximum - spec.minimum;
            // The small floor keeps the limit above zero for an empty range, and the factor 1.0001
            // forgives float rounding of the step.
            EXPECT_LE (parameter->range.interval, juce::jmax (0.001f * span, 1e-9f) * 1.0001f) << id << " " << spec.id;
            EXPECT_LE (parameter->range.interval, 0.001f) << id << " " << spec.id;

            // A value on the older build's grid, a third of the way up.
            const float value = spec.minimum + 0.001f * std::round (span / 3.0f / 0.001f);
            // In a range of 0 to 1 the value is 333 steps, or 0.333; in 0 to 0.01 it is 3 steps,
            // or 0.003.
            older.push_back (value);
            juce::ValueTree entry ("PARAM");
            entry.setProperty ("id", spec.id, nullptr).setProperty ("value", value, nullptr);
            state.appendChild (entry, nullptr);
        }
        juce::MemoryBlock bytes;
        // Packs the XML in the binary form JUCE's own helper reads back, so the state arrives as a
        // host would deliver it.
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), bytes);
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        for (int n = 0; n < processor.descriptor.parameterCount; ++n)
        {
            const auto& spec = processor.descriptor.parameters[n];
            // For a range of 0 to 1 the tolerance is about 1.1e-6, far below a step of 0.001, so a
            // value moved to a neighbouring step fails.
            EXPECT_NEAR (processor.parameterTree.getRawParameterValue (spec.id)->load(), older[(size_t) n],
                         1e-6f * (spec.maximum - spec.minimum) + 1e-7f)
                << id << " " << spec.id;
        }
    }

    // "Clock noise" (0 to 0.01) now holds a thousand values and more.
    Processor stepped (37);
    auto* noise = stepped.parameterTree.getParameter ("noise");
    ASSERT_NE (noise, nullptr);
    // Takes a normalised value: a quarter of 0 to 0.01 is 0.0025, which a step of 0.001 would have
    // moved to 0.002 or 0.003.
    noise->setValueNotifyingHost (0.25f);
    EXPECT_NEAR (stepped.parameterTree.getRawParameterValue ("noise")->load(), 0.0025f, 1e-7f);
}
