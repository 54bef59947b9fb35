#include "tools/tool_runs.h"

#include <gtest/gtest.h>

#include <iostream>

// The Windows build, run under Wine, renders each case of a cases file from the same
// input file as the Linux build did (cmake/VeskLinuxRenders.cmake) and must produce
// the same samples: render_cases.txt through product 48, or in the suite's build
// one case per product, "@DIST@" standing for each platform's folder of bundles.
namespace
{
using namespace vesktest;

// Largest difference allowed between the platforms' samples: none. The engines use
// only their own maths routines, which round the same everywhere, so the renders
// match bit for bit. (A port whose maths is not yet its own sets 1.0e-6f here.)
constexpr float platformTolerance = 0.0f;

const juce::File linuxRenders { VESK_TEST_LINUX_RENDERS };

struct RenderCase
{
    juce::String name;
    juce::StringArray arguments;
};

std::vector<RenderCase> readCases()
{
    std::vector<RenderCase> cases;
    juce::StringArray lines;
    juce::File (VESK_TEST_RENDER_CASES).readLines (lines);
    for (const auto& line : lines)
    {
        if (line.startsWith ("#") || ! line.containsChar (':'))
            continue;
        RenderCase c { line.upToFirstOccurrenceOf (":", false, false).trim(), {} };
       #ifdef VESK_TEST_DIST
        const auto arguments = line.fromFirstOccurrenceOf (":", false, false).replace ("@DIST@", VESK_TEST_DIST);
       #else
        const auto arguments = line.fromFirstOccurrenceOf (":", false, false);
       #endif
        c.arguments.addTokens (arguments, " ", "\"");
        c.arguments.removeEmptyStrings();
        for (auto& argument : c.arguments)
            argument = argument.unquoted();
        cases.push_back (c);
    }
    return cases;
}

struct Comparison
{
    float largest = 0.0f;
    int channel = 0, sample = 0;
};

Comparison compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    Comparison result;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (const float d = std::abs (a.getSample (c, i) - b.getSample (c, i)); ! (d <= result.largest))
                result = { d, c, i };
    return result;
}
} // namespace

TEST (LinuxMatch, EveryCaseRendersAsTheLinuxBuildDoes)
{
    const auto cases = readCases();
    ASSERT_FALSE (cases.empty()) << VESK_TEST_RENDER_CASES;
    const auto input = linuxRenders.getChildFile ("input.wav").getFullPathName();
    TempDir tmp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto arguments = c.arguments;
        arguments.addArray ({ input, tmp.path ("windows.wav") });
        const auto run = render (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        double linuxRate = 0.0, windowsRate = 0.0;
        unsigned linuxBits = 0, windowsBits = 0;
        const auto fromLinux = readWav (linuxRenders.getChildFile (c.name + ".wav").getFullPathName(), linuxRate, linuxBits);
        const auto fromWindows = readWav (tmp.path ("windows.wav"), windowsRate, windowsBits);
        ASSERT_GT (fromLinux.getNumSamples(), 0) << "no Linux render of " << c.name;
        ASSERT_EQ (fromWindows.getNumChannels(), fromLinux.getNumChannels());
        ASSERT_EQ (fromWindows.getNumSamples(), fromLinux.getNumSamples());
        EXPECT_EQ (windowsRate, linuxRate);
        EXPECT_EQ (windowsBits, linuxBits);

        const auto difference = compare (fromWindows, fromLinux);
        std::cout << c.name << ": largest difference " << difference.largest << std::endl;
        EXPECT_LE (difference.largest, platformTolerance)
            << "channel " << difference.channel << ", sample " << difference.sample;
    }
}
