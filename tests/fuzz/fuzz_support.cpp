#include "fuzz/fuzz_support.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace vesktest
{

void initialiseJuceForFuzzing()
{
    // Never shut down: a fuzzing process ends with exit() from inside the engine,
    // and the targets keep their processors in statics that must outlive JUCE.
    static const bool initialised = [] {
        juce::initialiseJuce_GUI();
        return true;
    }();
    juce::ignoreUnused (initialised);
}

juce::File writeScratchFile (const std::uint8_t* data, std::size_t size, const char* extension)
{
    static std::map<juce::String, std::unique_ptr<juce::TemporaryFile>> files;
    auto& temp = files[extension];
    if (temp == nullptr)
        temp = std::make_unique<juce::TemporaryFile> (extension);
    const auto file = temp->getFile();
    // An empty input is an empty file (replaceWithData would delete the file).
    if (size == 0)
        file.deleteFile(), file.create();
    else
        file.replaceWithData (data, size);
    return file;
}

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

} // namespace vesktest
