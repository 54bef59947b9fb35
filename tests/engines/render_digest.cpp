// Prints a digest of what every product renders: each product at its defaults, at
// its lowest and at its highest settings (reached by gliding from the defaults, as
// a host's automation does), at 44.1 and 96 kHz, through blocks of awkward sizes.
// Effects take a signal with loud, quiet and non-finite stretches; instruments are
// played a short pattern of chords, a held note, the pitch wheel, the sustain pedal,
// more notes than they have voices, all-notes-off and all-sound-off.
//
// Two builds that differ only in their vector forms (VESK_SCALAR_ONLY) must print
// the same digests: every vector form gives its scalar twin's bits. The digests
// are also what a Windows build is compared with.

#include "catalog/product_descriptor.h"
#include "engines/colour/colour_engine.h"
#include "engines/dynamics/dynamics_engine.h"
#include "engines/instrument/instrument_engine.h"
#include "engines/smoothing_step.h"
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

// The values start at the defaults and glide toward the setting's targets.
struct Settings
{
    std::vector<float> values, targets;

    Settings (const vesksuite::ProductDescriptor& descriptor, Setting setting)
    {
        for (int k = 0; k < descriptor.parameterCount; ++k)
        {
            const auto& spec = descriptor.parameters[k];
            values.push_back (spec.defaultValue);
            targets.push_back (setting == Setting::defaults ? spec.defaultValue
                               : setting == Setting::lowest ? spec.minimum
                                                            : spec.maximum);
        }
    }
    int count() const { return static_cast<int> (values.size()); }
};

constexpr float coefficient = 0.002f;
const int sizes[] = { 512, 1, 37, 0, 255, 4096, 3 };

template <typename Engine>
std::uint64_t render (int productId, double sampleRate, Setting setting)
{
    Settings settings (vesksuite::describeProduct (productId), setting);
    const int count = settings.count();
    auto& values = settings.values;
    auto& targets = settings.targets;

    Engine engine (productId);
    engine.prepare (sampleRate);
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

// What the instruments are played, in seconds: MIDI as the processor hands it on,
// the sustain pedal included (it holds the notes whose keys go up while it is down).
struct Event
{
    enum Kind { noteOn, noteOff, wheel, pedal, allNotesOff, allSoundOff };
    double seconds;
    Kind kind;
    int first = 0, second = 0;
};

std::vector<Event> instrumentPattern()
{
    using E = Event;
    std::vector<Event> events {
        { 0.00, E::noteOn, 60, 100 }, { 0.00, E::noteOn, 64, 80 }, { 0.00, E::noteOn, 67, 60 },
        { 0.04, E::noteOn, 36, 127 }, // held until all-notes-off
        { 0.12, E::wheel, 16383 }, { 0.20, E::wheel, 0 }, { 0.28, E::wheel, 8192 },
        { 0.30, E::pedal, 127 },
        { 0.32, E::noteOff, 60 }, { 0.32, E::noteOff, 64 }, { 0.32, E::noteOff, 67 },
        { 0.36, E::noteOn, 62, 90 }, { 0.36, E::noteOn, 65, 90 }, { 0.36, E::noteOn, 69, 90 },
        { 0.42, E::noteOff, 62 }, { 0.42, E::noteOff, 65 }, { 0.42, E::noteOff, 69 },
        { 0.50, E::pedal, 0 },
    };
    // More notes than voices, a semitone apart: steals, and on the drum kit its drums.
    for (int k = 0; k < 20; ++k)
        events.push_back ({ 0.55 + 0.01 * k, E::noteOn, 37 + k, 30 + 5 * k });
    for (int k = 0; k < 20; ++k)
        events.push_back ({ 0.78, E::noteOff, 37 + k });
    events.push_back ({ 0.85, E::allNotesOff });
    events.push_back ({ 0.90, E::noteOn, 72, 110 });
    events.push_back ({ 0.95, E::allSoundOff });
    return events;
}

class Player
{
public:
    explicit Player (vesksuite::InstrumentEngine& e) : engine (e) {}

    void play (const Event& event)
    {
        const auto note = static_cast<std::size_t> (event.first);
        switch (event.kind)
        {
            case Event::noteOn:
                held[note] = true;
                sustained[note] = false;
                engine.noteOn (event.first, static_cast<float> (event.second) / 127.0f);
                break;
            case Event::noteOff:
                held[note] = false;
                if (pedal)
                    sustained[note] = true;
                else
                    engine.noteOff (event.first);
                break;
            case Event::wheel: engine.pitchBend (static_cast<float> (event.first - 8192) / 8192.0f * 2.0f); break;
            case Event::pedal:
                pedal = event.first > 63;
                for (std::size_t n = 0; n < 128 && ! pedal; ++n)
                    if (sustained[n] && ! held[n])
                    {
                        engine.noteOff (static_cast<int> (n));
                        sustained[n] = false;
                    }
                break;
            case Event::allNotesOff:
                for (std::size_t n = 0; n < 128; ++n)
                {
                    sustained[n] = sustained[n] || (held[n] && pedal);
                    held[n] = false;
                }
                if (! pedal)
                    engine.allNotesOff();
                break;
            case Event::allSoundOff:
                engine.allSoundOff();
                for (std::size_t n = 0; n < 128; ++n)
                    held[n] = sustained[n] = false;
                break;
        }
    }

private:
    vesksuite::InstrumentEngine& engine;
    bool held[128] {}, sustained[128] {};
    bool pedal = false;
};

std::uint64_t renderInstrument (int productId, double sampleRate, Setting setting)
{
    Settings settings (vesksuite::describeProduct (productId), setting);
    vesksuite::InstrumentEngine engine (productId);
    engine.prepare (sampleRate);
    Player player (engine);
    const auto events = instrumentPattern();
    std::size_t next = 0;
    Digest digest;
    const auto frames = static_cast<long> (1.05 * sampleRate);
    for (long done = 0, pass = 0; done < frames; ++pass)
    {
        // Events fall inside blocks as well as on their edges.
        const int n = sizes[pass % 7];
        for (long i = done; i < done + n; ++i)
        {
            for (; next < events.size() && static_cast<long> (events[next].seconds * sampleRate) <= i; ++next)
                player.play (events[next]);
            vesksuite::smoothEachToward (settings.values.data(), settings.targets.data(), settings.count(), coefficient);
            float left = 0.0f, right = 0.0f;
            engine.process (left, right, settings.values.data());
            digest.add (left);
            digest.add (right);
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
        case EngineFamily::instrument: return renderInstrument (productId, sampleRate, setting);
    }
    return 0;
}
} // namespace

int main()
{
    const char* names[] = { "defaults", "lowest", "highest" };
    for (int id = 2; id <= 62; ++id)
        for (const double rate : { 44100.0, 96000.0 })
            for (const auto setting : { Setting::defaults, Setting::lowest, Setting::highest })
                std::printf ("%d %.0f %s %016llx\n", id, rate, names[static_cast<int> (setting)],
                             static_cast<unsigned long long> (renderProduct (id, rate, setting)));
    return 0;
}
