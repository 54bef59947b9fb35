// Prints a digest of what every effect product renders: each product at its
// defaults, at its lowest and at its highest settings (reached by gliding from
// the defaults, as a host's automation does), at 44.1 and 96 kHz, through blocks
// of awkward sizes, over a signal with loud, quiet and non-finite stretches.
//
// Two builds that differ only in their vector forms (VESK_SCALAR_ONLY) must print
// the same digests: every vector form gives its scalar twin's bits. The digests
// are also what a Windows build is compared with.

#include "catalog/product_descriptor.h"
#include "engines/colour/colour_engine.h"
#include "engines/dynamics/dynamics_engine.h"
#include "engines/time/time_engine.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using vesksuite::EngineFamily;

enum class Setting { defaults, lowest, highest };

// FNV-1a over the output's bits.
struct Digest
{
    std::uint64_t value = 14695981039346656037ull;

    void add (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        for (int i = 0; i < 4; ++i)
        {
            value ^= (b >> (8 * i)) & 0xffu;
            value *= 1099511628211ull;
        }
    }
};

template <typename Engine>
std::uint64_t render (int productId, double sampleRate, Setting setting)
{
    const auto descriptor = vesksuite::describeProduct (productId);
    const int count = descriptor.parameterCount;
    std::vector<float> values (static_cast<std::size_t> (count)), targets (values.size());
    for (int k = 0; k < count; ++k)
    {
        const auto& spec = descriptor.parameters[k];
        values[(std::size_t) k] = spec.defaultValue;
        targets[(std::size_t) k] = setting == Setting::defaults ? spec.defaultValue
                                   : setting == Setting::lowest ? spec.minimum
                                                                : spec.maximum;
    }

    Engine engine (productId);
    engine.prepare (sampleRate);
    const float coefficient = 0.002f;
    const int sizes[] = { 512, 1, 37, 0, 255, 4096, 3 };
    std::vector<float> left (4096), right (4096);
    std::uint32_t noise = 12345u;
    double phase = 0.0;
    Digest digest;
    const auto frames = static_cast<long> (0.75 * sampleRate);
    for (long done = 0, pass = 0; done < frames; ++pass)
    {
        const int n = sizes[pass % 7];
        for (int i = 0; i < n; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const float hiss = (static_cast<float> (noise >> 8) * 0x1.0p-23f - 1.0f) * 0.05f;
            phase += 220.0 / sampleRate;
            phase -= static_cast<double> (static_cast<long> (phase));
            // A triangle: no C library call, so the input is the same on every platform.
            const float tone = static_cast<float> (phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
            const float level = pass % 5 == 2 ? 0.001f : 0.8f;
            left[(std::size_t) i] = level * tone + hiss;
            right[(std::size_t) i] = level * tone * 0.6f - hiss;
            if (pass == 9 && i == 0)
                left[0] = std::numeric_limits<float>::quiet_NaN();
            if (pass == 16 && i == 0)
                right[0] = std::numeric_limits<float>::infinity();
        }
        engine.processBlock (left.data(), right.data(), n, targets.data(), values.data(), count, coefficient);
        for (int i = 0; i < n; ++i)
        {
            digest.add (left[(std::size_t) i]);
            digest.add (right[(std::size_t) i]);
        }
        done += n;
    }
    return digest.value;
}

std::uint64_t renderProduct (int productId, double sampleRate, Setting setting)
{
    switch (vesksuite::engineFamilyOf (productId))
    {
        case EngineFamily::dynamics: return render<vesksuite::DynamicsEngine> (productId, sampleRate, setting);
        case EngineFamily::colour: return render<vesksuite::ColourEngine> (productId, sampleRate, setting);
        case EngineFamily::time: return render<vesksuite::TimeEngine> (productId, sampleRate, setting);
        case EngineFamily::instrument: break;
    }
    return 0;
}
} // namespace

int main()
{
    const char* names[] = { "defaults", "lowest", "highest" };
    for (int id = 2; id <= 54; ++id)
        for (const double rate : { 44100.0, 96000.0 })
            for (const auto setting : { Setting::defaults, Setting::lowest, Setting::highest })
                std::printf ("%d %.0f %s %016llx\n", id, rate, names[static_cast<int> (setting)],
                             static_cast<unsigned long long> (renderProduct (id, rate, setting)));
    return 0;
}
