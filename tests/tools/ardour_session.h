#pragma once

#include "catalog/product_descriptor.h"
#include "plugin/parameter_layout.h"
#include "tools/lv2_runs.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <iostream>
#include <limits>
#include <map>
#include <utility>
#include <vector>

// Ardour, run headless through its Lua session tool on its Dummy backend, with the
// build's bundles: a session of one bus whose test tone (tests/tools/ardour) passes
// through a chain of our plug-ins, saved, opened again and exported.
namespace vesktest
{
inline bool ardourInstalled()
{
    return runProgram ({ "sh", "-c", "command -v ardour7-lua" }).exitCode == 0;
}

// One plug-in of the chain: an LV2 URI, or a VST3 plug-in's name; values by
// Ardour's parameter number (the catalogue's order), plain for LV2, normalised for
// VST3 (Ardour hands VST3 parameters over normalised).
struct ArdourPlugin
{
    juce::String type;
    juce::String id;
    std::vector<std::pair<int, float>> values;
};

// The values Ardour read back: (plug-in from 1, parameter number) to value.
using ArdourValues = std::map<std::pair<int, int>, double>;

inline ArdourValues ardourValuesIn (const juce::String& output)
{
    ArdourValues values;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("value "))
        {
            const auto fields = juce::StringArray::fromTokens (line, " ", "");
            if (fields.size() == 5)
                values[{ fields[1].getIntValue(), fields[2].getIntValue() }] = fields[4].getDoubleValue();
        }
    return values;
}

// Ardour in a home folder of its own: its configuration, plug-in cache and the
// test's tone script and export preset live there, nothing in the user's.
class ArdourHome
{
public:
    ArdourHome (const juce::File& folder, const juce::File& lv2Folder, const juce::File& vst3Folder)
        : home (folder), lv2 (lv2Folder), vst3 (vst3Folder)
    {
        const juce::File scripts (VESK_TEST_ARDOUR_SCRIPTS);
        const auto config = home.getChildFile (".config/ardour7");
        config.getChildFile ("scripts").createDirectory();
        config.getChildFile ("export").createDirectory();
        scripts.getChildFile ("vesk_test_tone.lua").copyFileTo (config.getChildFile ("scripts/vesk_test_tone.lua"));
        scripts.getChildFile ("vesk-float.preset").copyFileTo (config.getChildFile ("export/vesk-float.preset"));
    }

    // Ardour finds VST3 plug-ins from its scanner's cache: every bundle of the folder
    // is scanned once.
    Run scanVst3()
    {
        juce::StringArray args { "/usr/lib/ardour7/ardour-vst3-scanner", "-q", "-f" };
        for (const auto& bundle : vst3.findChildFiles (juce::File::findDirectories, false, "*.vst3"))
            args.add (bundle.getFullPathName());
        return runProgram (withEnvironment (args, "LD_LIBRARY_PATH=/usr/lib/ardour7"));
    }

    // Creates the session (create) or opens it again, reads back every parameter and
    // exports `frames` frames of the bus into `exportFolder`.
    Run session (bool create, const std::vector<ArdourPlugin>& plugins, const juce::File& exportFolder, int frames)
    {
        exportFolder.createDirectory();
        juce::String plan;
        plan << "plan = { dir = " << luaString (home.getChildFile ("session").getFullPathName()) << ", name = \"vesk\", create = "
             << (create ? "true" : "false") << ", vst3_path = " << luaString (vst3.getFullPathName())
             << ", export = " << luaString (exportFolder.getFullPathName()) << ", frames = " << frames << ", plugins = {\n";
        for (const auto& p : plugins)
        {
            plan << "  { type = \"" << p.type << "\", id = " << luaString (p.id) << ", values = {";
            for (const auto& [n, v] : p.values)
                plan << " [" << n << "] = " << juce::String::formatted ("%.9g", (double) v) << ",";
            plan << " } },\n";
        }
        plan << "} }\ndofile (" << luaString (juce::File (VESK_TEST_ARDOUR_SCRIPTS).getChildFile ("session_round_trip.lua").getFullPathName())
             << ")\n";
        const auto planFile = home.getChildFile (create ? "create.lua" : "reopen.lua");
        planFile.replaceWithText (plan);
        return runProgram (withEnvironment ({ "timeout", "300", "ardour7-lua", planFile.getFullPathName() },
                                            "LV2_PATH=" + lv2.getFullPathName() + ":/usr/lib/lv2"));
    }

private:
    static juce::String luaString (const juce::String& text) { return "[==[" + text + "]==]"; }

    juce::StringArray withEnvironment (juce::StringArray args, const juce::String& extra) const
    {
        const auto h = home.getFullPathName();
        juce::StringArray env { "env", "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config", "XDG_CACHE_HOME=" + h + "/.cache",
                                "XDG_DATA_HOME=" + h + "/.local/share", extra };
        env.addArray (args);
        return env;
    }

    juce::File home, lv2, vst3;
};

// The test tone the session's bus starts from, as tests/tools/ardour/vesk_test_tone.lua
// makes it, in a stereo 32-bit float file.
inline void writeTestTone (const juce::String& path, int frames)
{
    juce::File file (path);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
    juce::AudioBuffer<float> tone (2, frames);
    for (int s = 0; s < frames; ++s)
    {
        const double t = s / 48000.0;
        tone.setSample (0, s, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)));
        tone.setSample (1, s, (float) (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * t)));
    }
    writer->writeFromAudioSampleBuffer (tone, 0, frames);
}

// Values for a product's parameters in a session: (parameter number, value).
using ParameterValues = std::vector<std::pair<int, float>>;

// Every parameter moved: for LV2 the plain value off the default, for VST3
// normalised values spread over the range.
inline ParameterValues movedValuesFor (const vesksuite::ProductDescriptor& descriptor, bool normalised)
{
    ParameterValues values;
    for (int n = 0; n < descriptor.parameterCount; ++n)
        values.emplace_back (n, normalised ? 0.25f * (float) (1 + n % 3) : movedValue (descriptor.parameters[n]));
    return values;
}

// The plain value a VST3 parameter holds when a host sets it to `normalised`: the
// nearest on its grid.
inline float heldPlain (const vesksuite::ParameterSpec& spec, float normalised)
{
    const auto range = veskplugin::rangeFor (spec);
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}

inline float heldNormalised (const vesksuite::ParameterSpec& spec, float normalised)
{
    return veskplugin::rangeFor (spec).convertTo0to1 (heldPlain (spec, normalised));
}

// The same values as our own hosts take them (`--set id=value`, plain).
inline juce::StringArray plainSettingsFor (const vesksuite::ProductDescriptor& descriptor, const ParameterValues& values,
                                           bool normalised)
{
    juce::StringArray args;
    for (const auto& [n, v] : values)
    {
        const auto& spec = descriptor.parameters[n];
        const float plain = normalised ? heldPlain (spec, v) : v;
        args.addArray ({ "--set", juce::String (spec.id) + "=" + juce::String (plain, 6) });
    }
    return args;
}
inline juce::File onlyWavIn (const juce::File& folder)
{
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    return files.size() == 1 ? files[0] : juce::File();
}

// The shift of `b` against `a` (b read that many frames later; earlier when
// negative) that brings them closest, within `range`, and the largest difference there.
inline std::pair<int, float> bestAlignment (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int range)
{
    std::pair<int, float> best { 0, std::numeric_limits<float>::max() };
    for (int shift = -range; shift <= range; ++shift)
        if (const float d = shift >= 0 ? largestDifference (a, b, shift) : largestDifference (b, a, -shift); d < best.second)
            best = { shift, d };
    return best;
}


// One side of the chain: where Ardour finds the bundle, the bundle, the product and
// the values it is set to (plain for LV2, normalised for VST3).
struct ChainLink
{
    juce::File folder, bundle;
    vesksuite::ProductDescriptor product;
    ParameterValues values;
};

// An LV2 effect and a VST3 effect one after the other on a bus, their parameters
// moved: Ardour shows every value it set, before saving and after opening the saved
// session again, and the exports of both sessions are the same audio, the audio our
// own hosts render through the same chain.
//
// Before an export Ardour runs its plug-ins on silence for a while (its pre-roll):
// the comparison with our hosts holds for settings whose sound does not depend on
// how long a plug-in ran on silence before (no free-running oscillator).
inline void checkArdourSession (const ChainLink& lv2Link, const juce::String& lv2Uri, const ChainLink& vst3Link)
{
    const auto& lv2Folder = lv2Link.folder;
    const auto& lv2Bundle = lv2Link.bundle;
    const auto& lv2Product = lv2Link.product;
    const auto& vst3Folder = vst3Link.folder;
    const auto& vst3Bundle = vst3Link.bundle;
    const auto& vst3Product = vst3Link.product;
    TempDir tmp;
    ArdourHome ardour (tmp.dir.getChildFile ("home"), lv2Folder, vst3Folder);
    const auto scan = ardour.scanVst3();
    ASSERT_EQ (scan.exitCode, 0) << scan.output;

    const std::vector<ArdourPlugin> chain {
        { "LV2", lv2Uri, lv2Link.values },
        { "VST3", juce::String ("Vesk ") + vst3Product.name, vst3Link.values },
    };
    constexpr int frames = 24000;
    const auto before = tmp.dir.getChildFile ("before"), after = tmp.dir.getChildFile ("after");
    for (const bool create : { true, false })
    {
        SCOPED_TRACE (create ? "made" : "opened again");
        const auto run = ardour.session (create, chain, create ? before : after, frames);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        ASSERT_TRUE (run.output.contains ("exported")) << run.output;

        const auto values = ardourValuesIn (run.output);
        for (int k = 1; k <= 2; ++k)
        {
            const auto& product = k == 1 ? lv2Product : vst3Product;
            for (const auto& [n, v] : chain[(size_t) k - 1].values)
            {
                ASSERT_EQ (values.count ({ k, n }), 1u) << k << " " << n << "\n" << run.output;
                // Ardour shows the value it set, or (for VST3, from a reopened session)
                // the one the plug-in holds: the nearest on the parameter's grid.
                const float held = k == 1 ? v : heldNormalised (product.parameters[n], v);
                const double shown = values.at ({ k, n });
                EXPECT_TRUE (std::abs (shown - v) <= 1e-6 || std::abs (shown - held) <= 1e-6)
                    << product.parameters[n].id << " of plug-in " << k << ": " << shown << ", set " << v << ", held " << held;
            }
            // Neither is bypassed: LV2's enable is on, VST3's bypass off.
            ASSERT_EQ (values.count ({ k, product.parameterCount }), 1u) << run.output;
            EXPECT_EQ (values.at ({ k, product.parameterCount }), k == 1 ? 1.0 : 0.0);
        }
    }

    const auto made = readRendered (onlyWavIn (before).getFullPathName());
    const auto reopened = readRendered (onlyWavIn (after).getFullPathName());
    ASSERT_EQ (made.getNumSamples(), frames);
    ASSERT_EQ (reopened.getNumSamples(), frames);
    EXPECT_LE (largestDifference (made, reopened), 1e-6f);
    EXPECT_GT (made.getMagnitude (0, frames), 0.01f);

    // Our hosts, the same chain: the LV2 bundle through our lilv host, then the VST3
    // bundle through vesk-render. Both give the audio without its latency, which
    // Ardour cannot take out of a generator's sound: the export is found shifted by
    // the chain's latency.
    writeTestTone (tmp.path ("tone.wav"), frames);
    juce::StringArray lv2Args { VESK_TEST_LV2_RENDER, "--bundle", lv2Bundle.getFullPathName() };
    lv2Args.addArray (plainSettingsFor (lv2Product, lv2Link.values, false));
    lv2Args.addArray ({ lv2Uri, tmp.path ("tone.wav"), tmp.path ("lv2.wav") });
    const auto lv2 = runProgram (lv2Args);
    ASSERT_EQ (lv2.exitCode, 0) << lv2.output;
    juce::StringArray vst3Args { VESK_TEST_RENDER, "--plugin", vst3Bundle.getFullPathName() };
    vst3Args.addArray (plainSettingsFor (vst3Product, vst3Link.values, true));
    vst3Args.addArray ({ tmp.path ("lv2.wav"), tmp.path ("chain.wav") });
    const auto vst3 = runProgram (vst3Args);
    ASSERT_EQ (vst3.exitCode, 0) << vst3.output;

    const auto ours = readRendered (tmp.path ("chain.wav"));
    const auto [shift, difference] = bestAlignment (ours, made, 1024);
    std::cout << "Ardour's export follows our hosts' render by " << shift << " frames; largest difference " << difference << "\n";
    EXPECT_LE (difference, 1e-6f) << "at a shift of " << shift;
}
} // namespace vesktest
