/*
 * Turns the command line into a RenderOptions, or into nothing plus an error message.
 * parseArguments walks the arguments once, checking each value as it reads it, then tests the
 * rules that span several options, and last sorts the file arguments into input and output. Files
 * are not opened here, and parameter ids and program names are not looked up, because that needs
 * the loaded module.
 */
#include "vesk-render/render_options.h"

#include "engines/engine_rate.h"

namespace veskhost
{

const char* usageText()
{
    return "usage: vesk-render [--plugin PATH.vst3] [--program NAME] [--set id=value]... [--rate HZ] [--block N]\n"
           "                   [--bypass] [--mono] [--state-in FILE] [--state-out FILE] [--ir FILE]\n"
           "                   [--notes SPEC | --midi FILE.mid] [--seconds S] [INPUT.wav] OUTPUT.wav\n"
           "       vesk-render --info [--plugin PATH.vst3]\n"
           "       vesk-render --snapshot EDITOR.png [--snapshot-playing INPUT.wav] [--plugin PATH.vst3]\n"
           "                   [--set id=value]... [--state-in FILE] [--ir FILE] [--bypass] [--rate HZ]\n"
           "                                                                 (needs an X display)\n"
           "\n"
           "Renders audio through a VST3 plug-in into a 32-bit float WAV file. Without INPUT a\n"
           "built-in demo signal is used (a phrase of notes for instruments). --notes takes\n"
           "comma-separated NOTE:START:LENGTH[:VELOCITY] entries (MIDI note number, seconds,\n"
           "seconds, 1 to 127), for example 60:0:0.5,64:0.5:0.5:90. --ir loads a WAV, AIFF or\n"
           "FLAC impulse response into the cabinet product (53), as its LOAD IR button does.\n"
           "--program picks one of the programs --info lists (the factory presets) before\n"
           "--set moves single parameters.\n"
           "--snapshot pictures the editor with the settings and state given; with\n"
           "--snapshot-playing the input runs through the module first, its last two seconds\n"
           "in real time with the window open, so meters and displays show it.\n";
}

namespace
{
// The character check comes first because getDoubleValue alone would read "12dB" as 12 and "abc"
// as 0. It also keeps out words such as "nan".
bool parseNumber (const juce::String& text, double& value)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    value = t.getDoubleValue();
    // Turns away numbers too large for a double, such as 1e999, which pass the character check.
    return std::isfinite (value);
}
} // namespace

std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Takes the next argument as it stands, even one that begins with dashes, and moves i past
        // it so that the loop does not read it again. The reference a still names the option
        // afterwards.
        auto value = [&] (juce::String& out) {
            if (i + 1 >= args.size())
            {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        juce::String v;

        // Returns at once, so nothing after --help is checked, though a bad argument before it
        // still fails.
        if (a == "--help" || a == "-h") { o.mode = RenderOptions::Mode::help; return o; }
        else if (a == "--info") o.mode = RenderOptions::Mode::info;
        else if (a == "--bypass") o.bypass = true;
        else if (a == "--mono") o.mono = true;
        else if (a == "--plugin") { if (! value (v)) return {}; o.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (v); }
        else if (a == "--state-in") { if (! value (v)) return {}; o.stateIn = juce::File::getCurrentWorkingDirectory().getChildFile (v); }
        else if (a == "--state-out") { if (! value (v)) return {}; o.stateOut = juce::File::getCurrentWorkingDirectory().getChildFile (v); }
        else if (a == "--ir") { if (! value (v)) return {}; o.impulseResponse = juce::File::getCurrentWorkingDirectory().getChildFile (v); }
        else if (a == "--midi") { if (! value (v)) return {}; o.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (v); }
        else if (a == "--snapshot")
        {
            if (! value (v)) return {};
            o.mode = RenderOptions::Mode::snapshot;
            // getChildFile returns an absolute path unchanged and resolves a relative one against
            // the working directory, so the path options take both.
            o.snapshot = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        }
        else if (a == "--snapshot-playing") { if (! value (v)) return {}; o.snapshotInput = juce::File::getCurrentWorkingDirectory().getChildFile (v); }
        else if (a == "--notes") { if (! value (v)) return {}; o.notes = v; }
        else if (a == "--program") { if (! value (v)) return {}; o.program = v; }
        else if (a == "--set")
        {
            if (! value (v)) return {};
            // The first '=' splits the text: "mix=0.5" gives eq = 3, id "mix" and number text
            // "0.5". The test eq <= 0 covers both a missing '=' (-1) and an empty id (0).
            const int eq = v.indexOfChar ('=');
            double number = 0.0;
            if (eq <= 0 || ! parseNumber (v.substring (eq + 1), number))
            {
                error = "--set takes id=value with a number, not '" + v + "'";
                return {};
            }
            // Kept as a list in the order given, repeats included; applySettings checks id and
            // range once the module is loaded.
            o.settings.emplace_back (v.substring (0, eq).trim(), number);
        }
        else if (a == "--rate")
        {
            double rate = 0.0;
            if (! value (v)) return {};
            // The limits come from isSupportedRate and the message below only repeats them, so a
            // change there needs a change here.
            if (! parseNumber (v, rate) || ! vesksuite::isSupportedRate (rate))
            {
                error = "--rate must be a sample rate from 8000 to 768000 Hz, not '" + v + "'";
                return {};
            }
            o.sampleRate = rate;
        }
        else if (a == "--block")
        {
            double block = 0.0;
            if (! value (v)) return {};
            // Read as a double so that 512.5 can be told from 512 and refused instead of cut
            // short. The upper bound also guarantees that the cast to int below fits.
            if (! parseNumber (v, block) || block < 1.0 || block > 65536.0 || block != std::floor (block))
            {
                error = "--block must be a whole number of samples from 1 to 65536, not '" + v + "'";
                return {};
            }
            o.blockSize = (int) block;
        }
        else if (a == "--seconds")
        {
            double s = 0.0;
            if (! value (v)) return {};
            // Zero is refused, while 3600 itself is accepted.
            if (! parseNumber (v, s) || s <= 0.0 || s > 3600.0)
            {
                error = "--seconds must be above 0 and at most 3600, not '" + v + "'";
                return {};
            }
            o.seconds = s;
        }
        else if (a.startsWith ("--"))
        {
            // Only a double dash marks an option; an argument such as "-x" is taken as a file
            // name.
            error = "unknown option " + a;
            return {};
        }
        else
            positional.add (a);
    }

    // Tested after the loop so that the result does not depend on which of the two came first.
    if (o.notes.isNotEmpty() && o.midiFile != juce::File())
    {
        error = "--notes and --midi cannot be used together";
        return {};
    }

    if (o.snapshotInput != juce::File() && o.mode != RenderOptions::Mode::snapshot)
    {
        error = "--snapshot-playing goes with --snapshot";
        return {};
    }

    // These modes leave before the output check, with input and output unset; a stray file name is
    // an error, not silently ignored.
    if (o.mode == RenderOptions::Mode::info || o.mode == RenderOptions::Mode::snapshot)
    {
        if (! positional.isEmpty())
        {
            error = juce::String (o.mode == RenderOptions::Mode::info ? "--info" : "--snapshot") + " takes no other file arguments";
            return {};
        }
        return o;
    }

    if (positional.size() < 1 || positional.size() > 2)
    {
        error = positional.isEmpty() ? "missing OUTPUT.wav" : "too many file arguments";
        return {};
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The output is always the last name: "in.wav out.wav" gives output from index 1 and input
    // from index 0, and a single name is the output, leaving the input empty.
    o.output = cwd.getChildFile (positional[positional.size() - 1]);
    if (positional.size() == 2)
        o.input = cwd.getChildFile (positional[0]);
    return o;
}

} // namespace veskhost
