// Impulse-response files from anywhere (WAV, AIFF, FLAC, and what the basic formats
// also open): an import never crashes, hangs or allocates without bound, and an
// accepted one holds 1 to 2048 finite samples.
#include "fuzz/fuzz_support.h"
#include "plugin/processor.h"

#include <cmath>
#include <cstring>

using veskplugin::Processor;

namespace
{
// The decoders are chosen by extension, so the name follows the content's magic.
const char* extensionFor (const std::uint8_t* data, std::size_t size)
{
    const auto starts = [&] (const char* magic) { return size >= 4 && std::memcmp (data, magic, 4) == 0; };
    if (starts ("FORM")) return ".aiff";
    if (starts ("fLaC")) return ".flac";
    if (starts ("OggS")) return ".ogg";
    return ".wav";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    vesktest::initialiseJuceForFuzzing();
    // Kept for the whole process, like JUCE itself (see fuzz_support.h).
    static auto* cabinet = [] {
        auto* p = new Processor (53);
        p->prepareToPlay (44100.0, 64);
        return p;
    }();
    const auto file = vesktest::writeScratchFile (data, size, extensionFor (data, size));
    if (cabinet->importImpulseResponse (file))
    {
        const auto& response = cabinet->storedImpulseResponse();
        vesktest::require (! response.empty() && response.size() <= 2048, "1 to 2048 samples");
        for (float v : response)
            vesktest::require (std::isfinite (v), "finite samples");
    }
    return 0;
}
