// Host state from anywhere: whatever bytes arrive, a restore never crashes, hangs or
// allocates without bound, every parameter stays finite and within its range, and
// the next saved state stays small and loads again.
#include "fuzz/fuzz_support.h"
#include "plugin/processor.h"

#include <cmath>
#include <cstdio>

using veskplugin::Processor;

namespace
{
void restoreInto (Processor& p, const std::uint8_t* data, std::size_t size)
{
    p.setStateInformation (data, (int) size);

    for (auto* parameter : p.getParameters())
    {
        const float v = parameter->getValue();
        vesktest::require (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "a normalised parameter value in 0 to 1");
    }
    for (const auto& response : p.storedImpulseResponse())
        vesktest::require (std::isfinite (response) && std::abs (response) <= 4.0f, "a stored response within 4");

    // What was kept survives a save and a restore into a fresh instance unchanged
    // (the text of the values may differ in the last digits; the values may not).
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    vesktest::require (saved.getSize() < 64 * 1024, "a saved state of a few kilobytes");
    Processor again (p.productId);
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto& before = p.getParameters();
    const auto& after = again.getParameters();
    for (int i = 0; i < before.size(); ++i)
    {
        if (before[i]->getValue() != after[i]->getValue())
            std::fprintf (stderr, "parameter %d: %.9g saved, %.9g restored\n", i,
                          (double) before[i]->getValue(), (double) after[i]->getValue());
        vesktest::require (before[i]->getValue() == after[i]->getValue(), "a saved parameter value that restores exactly");
    }
    vesktest::require (again.storedImpulseResponse() == p.storedImpulseResponse(), "a saved response that restores exactly");
    vesktest::require (again.getCabinetName() == p.getCabinetName(), "a saved cabinet name that restores");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    vesktest::initialiseJuceForFuzzing();
    // The cabinet product reads the most: parameters and a stored response.
    // Kept for the whole process, like JUCE itself (see fuzz_support.h).
    static auto& cabinet = *new Processor (53);
    static auto& shifter = *new Processor (48);
    restoreInto (cabinet, data, size);
    restoreInto (shifter, data, size);
    return 0;
}
