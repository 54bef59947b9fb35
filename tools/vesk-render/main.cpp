#include "vesk-render/commands.h"
#include "vesk-render/snapshot.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
int run (const juce::StringArray& args);
} // namespace

// Windows hands a program's arguments over in UTF-16 only through the wide entry
// point; the narrow one would lose every character outside the local code page.
#if JUCE_WINDOWS
int wmain (int argc, wchar_t** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (argv[i]));
    return run (args);
}
#else
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
#endif

namespace
{
int run (const juce::StringArray& args)
{

    juce::String error;
    const auto options = veskhost::parseArguments (args, error);
    if (! options)
    {
        std::cerr << "vesk-render: " << error << "\n\n" << veskhost::usageText();
        return 2;
    }

    if (options->mode == veskhost::RenderOptions::Mode::snapshot)
        veskhost::prepareForWindows();

    // Message manager and fonts for the hosted module; only --snapshot opens a window.
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File defaultBundle (VESK_DEFAULT_BUNDLE);
    switch (options->mode)
    {
        case veskhost::RenderOptions::Mode::help: std::cout << veskhost::usageText(); return 0;
        case veskhost::RenderOptions::Mode::info: return veskhost::runInfo (*options, defaultBundle);
        case veskhost::RenderOptions::Mode::snapshot: return veskhost::runSnapshot (*options, defaultBundle);
        case veskhost::RenderOptions::Mode::render: break;
    }
    return veskhost::runRender (*options, defaultBundle);
}
} // namespace
