#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace vesktest
{

// Sets up JUCE once for the fuzzing process (message manager, fonts).
void initialiseJuceForFuzzing();

// Writes the input to a scratch file of this process with the given extension and
// returns it; the file is rewritten for every input.
juce::File writeScratchFile (const std::uint8_t* data, std::size_t size, const char* extension);

// Stops the process with a message when a property the fuzzer checks is broken.
void require (bool condition, const char* what);

} // namespace vesktest
