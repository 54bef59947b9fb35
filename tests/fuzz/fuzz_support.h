#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Each fuzz target defines the entry point that libFuzzer, or the replay driver,
// calls once per input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace vesktest
{

// Sets up JUCE once for the fuzzing process (message manager, fonts) and never
// shuts it down: the engine may end the process with exit() at any time, so the
// targets keep JUCE and their processors alive until the process is gone.
void initialiseJuceForFuzzing();

// Writes the input to a scratch file of this process with the given extension and
// returns it; the file is rewritten for every input.
juce::File writeScratchFile (const std::uint8_t* data, std::size_t size, const char* extension);

// Stops the process with a message when a property the fuzzer checks is broken.
void require (bool condition, const char* what);

} // namespace vesktest
