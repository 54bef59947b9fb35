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
    static juce::ScopedJuceInitialiser_GUI juce;
}

juce::File writeScratchFile (const std::uint8_t* data, std::size_t size, const char* extension)
{
    static std::map<juce::String, std::unique_ptr<juce::TemporaryFile>> files;
    auto& temp = files[extension];
    if (temp == nullptr)
        temp = std::make_unique<juce::TemporaryFile> (extension);
    const auto file = temp->getFile();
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
