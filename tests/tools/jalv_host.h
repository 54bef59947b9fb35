#pragma once

#include "tools/lv2_runs.h"

#include <csignal>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// jalv, the platform's console LV2 host, as a client of a JACK server of the test's
// own on JACK's dummy driver: no sound card, no display.
namespace vesktest
{
inline bool installed (const char* program)
{
    return runProgram ({ "sh", "-c", juce::String ("command -v ") + program }).exitCode == 0;
}

// A JACK server under a name of its own, so that tests running side by side never
// meet; stopped as a user stops it, so it leaves nothing behind.
class JackServer
{
public:
    JackServer() : name ("vesk-test-" + juce::String ((int) getpid()))
    {
        // Everything the child needs is made before the fork: between fork and exec
        // only what is safe in a copy of a threaded process happens.
        const std::string serverName = name.toStdString();
        const char* const argv[] = { "jackd", "--no-realtime", "-n", serverName.c_str(), "-d", "dummy",
                                     "-r", "48000", "-p", "256", nullptr };
        pid = fork();
        if (pid == 0)
        {
            const int quiet = open ("/dev/null", O_WRONLY);
            dup2 (quiet, 1);
            dup2 (quiet, 2);
            execv ("/usr/bin/jackd", const_cast<char* const*> (argv));
            _exit (127);
        }
    }

    ~JackServer()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);
    }

    const juce::String name;

private:
    pid_t pid = -1;
};

// jalv on the plug-in `uri` found in `lv2Folder`, with `settings` on its command
// line, reading `commands` at its prompt; everything it printed. The server takes a
// moment to start: jalv is tried again while it finds none.
inline Run jalv (const JackServer& server, const TempDir& tmp, const juce::File& lv2Folder, const juce::String& uri,
                 const juce::StringArray& settings, const juce::String& commands)
{
    const auto commandFile = tmp.path ("commands.txt");
    juce::File (commandFile).replaceWithText (commands);
    juce::StringArray args { "sh", "-c", "f=$1; shift; exec \"$@\" < \"$f\"", "sh", commandFile,
                             "env", "LV2_PATH=" + lv2Folder.getFullPathName() + ":/usr/lib/lv2",
                             "JACK_DEFAULT_SERVER=" + server.name, "JACK_NO_START_SERVER=1" };
    // jalv is not built with the sanitizers: under them it loads the sanitized module
    // with the sanitizer's runtime put first.
    if (juce::String (VESK_TEST_TOOL_PRELOAD).isNotEmpty())
        args.addArray ({ "LD_PRELOAD=" VESK_TEST_TOOL_PRELOAD, "ASAN_OPTIONS=detect_leaks=0" });
    args.add ("jalv");
    args.addArray (settings);
    args.add (uri);
    Run run;
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        run = runProgram (args);
        if (! run.output.contains ("Failed to connect"))
            break;
        juce::Thread::sleep (100);
    }
    return run;
}

// Every parameter of a product at its moved value, half of them on jalv's command
// line and the others at its prompt, followed by the command that lists the controls.
struct JalvSettings
{
    juce::StringArray commandLine;
    juce::String prompt;
};

inline JalvSettings movedJalvSettings (const vesksuite::ProductDescriptor& descriptor)
{
    JalvSettings moved;
    for (int n = 0; n < descriptor.parameterCount; ++n)
    {
        const auto& spec = descriptor.parameters[n];
        const auto value = juce::String (movedValue (spec), 3);
        if (n % 2 == 0)
            moved.commandLine.addArray ({ "-c", juce::String (spec.id) + "=" + value });
        else
            moved.prompt << "set " << spec.id << " " << value << "\n";
    }
    moved.prompt << "controls\n";
    return moved;
}

// The last value jalv printed for each control ("symbol = value" lines).
inline std::map<juce::String, double> controlsIn (const juce::String& output)
{
    std::map<juce::String, double> values;
    for (auto line : juce::StringArray::fromLines (output))
    {
        line = line.trimCharactersAtStart ("> ");
        if (line.containsChar ('=') && ! line.containsChar (':'))
            values[line.upToFirstOccurrenceOf (" = ", false, false).trim()] = line.fromFirstOccurrenceOf (" = ", false, false).getDoubleValue();
    }
    return values;
}

} // namespace vesktest
