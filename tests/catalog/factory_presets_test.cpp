/*
 * Checks the preset text parser and the banks built into the products. Two tests hand
 * parsePresetBank short texts written for product 48: one runs a table of broken banks, the other
 * a sound bank in untidy layout. The last test walks the product ids, parsing each raw bank first
 * so that a fault is reported by its message, then comparing settings and names in the list
 * factoryPresets returns.
 */
#include "catalog/factory_presets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vesksuite;

namespace
{
struct Fault
{
    const char* text;
    // Compared whole, so both the wording and the line number, counted from 1, are fixed here.
    const char* error;
};

// Banks of product 48 (shift -2000..2000 Hz, mix 0..1) that must be refused whole.
const Fault faults[] = {
    { "[A]\nshift = 10\n[B\nmix = 1\n", "line 3: a preset name needs its closing bracket" },
    { "[ ]\nshift = 10\n", "line 1: a preset needs a name" },
    { "[A]\nshift = 10\n[A]\nmix = 1\n", "line 3: the name \"A\" is taken" },
    { "shift = 10\n[A]\n", "line 1: a value before the first preset's name" },
    { "[A]\nwarp = 1\n", "line 2: no parameter \"warp\"" },
    { "[A]\nshift = 2001\n", "line 2: the value of \"shift\" is outside its range" },
    { "[A]\nshift = -2000.5\n", "line 2: the value of \"shift\" is outside its range" },
    { "[A]\nshift = 1,5\n", "line 2: the value of \"shift\" is not a number" },
    { "[A]\nshift = nan\n", "line 2: the value of \"shift\" is not a number" },
    { "[A]\nshift =\n", "line 2: the value of \"shift\" is not a number" },
    { "[A]\nshift = 1\nshift = 2\n", "line 3: \"shift\" is set twice" },
    { "[A]\nshift 10\n", "line 2: expected \"id = value\" or \"[Name]\"" },
};
} // namespace

TEST (FactoryPresets, ABankWithAFaultIsRefusedWhole)
{
    const auto descriptor = describeProduct (48);
    for (const auto& f : faults)
    {
        const auto bank = parsePresetBank (f.text, descriptor);
        EXPECT_TRUE (bank.presets.empty()) << f.text;
        EXPECT_EQ (bank.error, f.error) << f.text;
    }
}

TEST (FactoryPresets, ReadsNamesValuesAndDefaults)
{
    const auto descriptor = describeProduct (48);
    // Mixes a comment, blank lines, a CRLF ending, leading spaces, a trailing tab, no spaces round
    // "=" and an exponent.
    const auto bank = parsePresetBank ("# a comment\n\n[Up: 4 Hz & \"more\"]\r\n  shift = 4\t\nmix=0.5\n\n[Down]\nshift = -4e0\n",
                                       descriptor);
    ASSERT_EQ (bank.error, "");
    // Asserted rather than expected, since the lines below index into both presets.
    ASSERT_EQ (bank.presets.size(), 2u);
    EXPECT_EQ (bank.presets[0].name, "Up: 4 Hz & \"more\"");
    ASSERT_EQ (bank.presets[0].values.size(), (std::size_t) descriptor.parameterCount);
    EXPECT_EQ (bank.presets[0].values[0], 4.0f);
    // Index 1 is not named in the text, so it must hold its default; shift is index 0 and mix
    // index 5.
    EXPECT_EQ (bank.presets[0].values[1], descriptor.parameters[1].defaultValue);
    EXPECT_EQ (bank.presets[0].values[5], 0.5f);
    EXPECT_EQ (bank.presets[1].values[0], -4.0f);
    EXPECT_EQ (bank.presets[1].values[5], descriptor.parameters[5].defaultValue);
}

// Every product's own bank reads without a fault and offers at least eight named
// settings, each different from the defaults and from every other in the bank.
TEST (FactoryPresets, EveryProductHasEightDistinctSettings)
{
    for (int id = 2; id <= 62; ++id)
    {
        const auto descriptor = describeProduct (id);
        const auto bank = parsePresetBank (factoryPresetText (id), descriptor);
        ASSERT_EQ (bank.error, "") << "product " << id;
        const auto& presets = factoryPresets (id);
        ASSERT_EQ (presets.size(), bank.presets.size()) << "product " << id;
        EXPECT_GE (presets.size(), 8u) << "product " << id;

        std::vector<float> defaults;
        for (int k = 0; k < descriptor.parameterCount; ++k)
            defaults.push_back (descriptor.parameters[k].defaultValue);
        // Vectors compare value by value, so two presets count as distinct when a single parameter
        // differs.
        std::set<std::vector<float>> settings;
        std::set<std::string> names;
        for (const auto& p : presets)
        {
            EXPECT_NE (p.values, defaults) << "product " << id << ", " << p.name;
            EXPECT_TRUE (settings.insert (p.values).second) << "product " << id << ", " << p.name << " repeats a setting";
            EXPECT_TRUE (names.insert (p.name).second) << "product " << id << ", " << p.name;
        }
    }
    // Ids outside 2 to 62 give an empty list.
    EXPECT_TRUE (factoryPresets (0).empty());
    EXPECT_TRUE (factoryPresets (63).empty());
    EXPECT_TRUE (factoryPresets (-1).empty());
}
