// Host state from anywhere: whatever bytes arrive, a restore never crashes, hangs or
// allocates without bound, every parameter stays finite and within its range, and
// the next saved state stays small and loads again.
#include "fuzz/fuzz_support.h"
#include "plugin/processor.h"

#include <cmath>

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

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    vesktest::require (saved.getSize() < 64 * 1024, "a saved state of a few kilobytes");
    Processor again (p.productId);
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    again.getStateInformation (savedAgain);
    vesktest::require (savedAgain == saved, "a saved state that loads to the same state");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    vesktest::initialiseJuceForFuzzing();
    // The cabinet product reads the most: parameters and a stored response.
    static Processor cabinet (53);
    static Processor shifter (48);
    restoreInto (cabinet, data, size);
    restoreInto (shifter, data, size);
    return 0;
}
