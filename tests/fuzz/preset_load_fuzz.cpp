// Preset files from anywhere: loading one never crashes, hangs or allocates without
// bound, and either loads or reports a wrong or unreadable preset.
#include "fuzz/fuzz_support.h"
#include "plugin/processor.h"

#include <cmath>

using veskplugin::Processor;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    vesktest::initialiseJuceForFuzzing();
    // Kept for the whole process, like JUCE itself (see fuzz_support.h).
    static auto& cabinet = *new Processor (53);
    const auto file = vesktest::writeScratchFile (data, size, Processor::presetExtension);
    const auto result = cabinet.loadPreset (file);
    vesktest::require (result != Processor::LoadResult::unreadable, "an existing file is never unreadable");
    for (auto* parameter : cabinet.getParameters())
        vesktest::require (std::isfinite (parameter->getValue()), "finite parameter values");
    return 0;
}
