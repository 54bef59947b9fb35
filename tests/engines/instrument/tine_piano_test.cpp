/*
 * Plays the piano and checks the sound in two ways: sample by sample beside a reference
 * implementation, and by measuring frequencies and amplitudes in the rendered audio. Each test
 * builds a full parameter vector from the defaults plus a few changes, renders it with its note
 * events and compares the result with a tolerance or an expected ratio. The measuring tests switch
 * the tremolo off so that the level isn't modulated while it is measured.
 */
#include "played_notes.h"
#include "played_voice_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using vesksuite::InstrumentEngine;
using namespace keystest;

constexpr int pianoId = 59;

// The values are positions in the parameter vector, so they must follow the order of the
// instrument's parameters; a wrong one would silently set something else.
enum PianoParameter
{
    decay = 2,
    sustain = 3,
    release = 4,
    tone = 5,
    tine = 6,
    inharmonicity = 7,
    tremoloRate = 8,
    tremoloDepth = 9,
    drive = 10,
};

struct Setting
{
    std::string name;
    double rate;
    std::vector<float> values;
    std::vector<int> notes;
    float velocity;
    // Length of the whole run, with the keys released halfway: 0.25 s at 48000 Hz is 12000 frames
    // with the release at 6000, so both the held sound and the release are compared.
    double seconds = 0.25;
};

TEST (TinePiano, FollowsTheReference)
{
    const Setting settings[] = {
        { "defaults, a chord", 48000.0, defaultValues (pianoId), { 48, 55, 64, 72 }, 0.8f },
        { "tine 0: the bare fundamental", 48000.0, valuesWith (pianoId, { { tine, 0.0f } }), { 60 }, 1.0f },
        { "stretched modes, bright", 44100.0, valuesWith (pianoId, { { inharmonicity, 0.04f }, { tone, 1.0f }, { tine, 1.0f } }),
          { 40, 76 }, 1.0f },
        { "hard pickup, full tremolo", 96000.0,
          valuesWith (pianoId, { { drive, 5.0f }, { tremoloDepth, 1.0f }, { tremoloRate, 12.0f } }), { 30, 90 }, 0.5f },
        { "top notes lose their upper modes", 44100.0, defaultValues (pianoId), { 100, 115, 127 }, 1.0f },
        { "short decay", 192000.0, valuesWith (pianoId, { { decay, 0.01f } }), { 60 }, 0.3f },
        // Ten seconds of the longest decay, so that drifting recursions show.
        { "ten seconds", 48000.0, valuesWith (pianoId, { { decay, 12.0f }, { sustain, 1.0f } }), { 36, 60, 84 }, 1.0f, 10.0 },
    };
    for (const auto& s : settings)
    {
        const auto frames = static_cast<std::size_t> (s.seconds * s.rate);
        std::vector<NoteEvent> events;
        for (auto note : s.notes)
        {
            events.push_back ({ 0, note, s.velocity });
            events.push_back ({ frames / 2, note, 0.0f });
        }
        const auto run = playBesideReference (pianoId, s.rate, frames, s.values, events);
        EXPECT_LE (run.worst, instrumentLiteralTolerance) << s.name;
        // Two silent outputs would also agree, so the run has to be audible.
        EXPECT_GT (peak (run.actual), 0.01f) << s.name;
    }
}

// A long decay and no tremolo, so the fundamental holds still long enough to be
// measured; the tine's modulation has died away by the first window.
TEST (TinePiano, PitchIsWithinACentAtEveryRate)
{
    const auto values = valuesWith (pianoId, { { decay, 12.0f }, { sustain, 1.0f }, { tremoloDepth, 0.0f } });
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int note : { 28, 45, 60, 81, 100 })
        {
            const auto frames = static_cast<std::size_t> (1.2 * rate);
            const auto out = play (pianoId, rate, frames, values, { { 0, note, 0.9f } }).mono();
            // Start, window and the last span add up to 1.1 s, which stays inside the 1.2 s
            // rendered.
            const auto window = static_cast<std::size_t> (0.1 * rate);
            const double expected = noteFrequency (note);
            const double measured = measuredFrequency (out, static_cast<std::size_t> (0.7 * rate), window,
                                                       static_cast<std::size_t> (0.3 * rate), expected, rate);
            // A tolerance in cents is equally strict for low and high notes; at 440 Hz one cent is
            // about 0.25 Hz.
            EXPECT_LT (std::fabs (cents (measured, expected)), 1.0) << rate << " Hz, note " << note;
        }
}

// The four modes sit at their ratios, each raised by i^2 times the inharmonicity.
TEST (TinePiano, ModesSitAtTheirStretchedRatios)
{
    const double rate = 48000.0;
    const int note = 45;
    const auto values = valuesWith (pianoId, { { decay, 12.0f }, { sustain, 1.0f }, { tremoloDepth, 0.0f }, { tone, 1.0f },
                                               { tine, 1.0f }, { inharmonicity, 0.04f }, { drive, 0.0f } });
    const auto out = play (pianoId, rate, static_cast<std::size_t> (1.5 * rate), values, { { 0, note, 0.5f } }).mono();
    // The stretch factors are 1 + 0.04 i^2 for i = 0 to 3, that is 1, 1.04, 1.16 and 1.36. Note 45
    // is 110 Hz, so the top mode is expected near 1051.7 Hz, against 773.3 Hz unstretched.
    const double ratios[4] = { 1.0, 2.0 * 1.04, 3.98 * 1.16, 7.03 * 1.36 };
    for (int i = 0; i < 4; ++i)
    {
        const double expected = ratios[i] * noteFrequency (note);
        const double measured = measuredFrequency (out, 24000, 9600, 24000, expected, rate);
        EXPECT_LT (std::fabs (cents (measured, expected)), 1.0) << "mode " << i;
    }
}

// Harder keys are louder and, through the tine's modulation of the fundamental,
// brighter: the third harmonic grows faster than the fundamental. Without the tine
// the velocity is a plain gain.
TEST (TinePiano, HarderKeysAreLouderAndBrighter)
{
    const double rate = 48000.0;
    const int note = 57;
    const double f0 = noteFrequency (note);
    struct Strike
    {
        double loudness, brightness;
    };
    // Brightness is the third harmonic relative to the fundamental, so a plain change of gain
    // leaves it alone. The 4800 frames hold whole cycles of both: 22 at 220 Hz and 66 at 660 Hz.
    const auto strike = [&] (float tineAmount, float velocity) {
        const auto values = valuesWith (pianoId, { { tine, tineAmount }, { tremoloDepth, 0.0f } });
        const auto out = play (pianoId, rate, 4800, values, { { 0, note, velocity } }).mono();
        const double fundamental = componentAt (out, 0, 4800, f0, rate).amplitude;
        return Strike { fundamental, componentAt (out, 0, 4800, 3.0 * f0, rate).amplitude / fundamental };
    };

    const float velocities[] = { 0.25f, 0.5f, 1.0f };
    // Starting from zero, the first velocity only has to give a nonzero loudness and brightness;
    // the later ones are compared with the strike before.
    Strike previous { 0.0, 0.0 };
    for (float velocity : velocities)
    {
        const auto s = strike (0.45f, velocity);
        // Velocity doubles at each step, and the bound of 1.6 leaves room for the fundamental to
        // grow by less than that.
        EXPECT_GT (s.loudness, previous.loudness * 1.6) << velocity;
        EXPECT_GT (s.brightness, previous.brightness * 1.2) << velocity;
        previous = s;
    }

    const auto soft = strike (0.0f, 0.25f);
    const auto hard = strike (0.0f, 1.0f);
    // With the tine at 0, velocities 0.25 and 1 must differ by exactly their ratio of 4, within
    // the tolerance, and have the same spectrum.
    EXPECT_NEAR (hard.loudness / soft.loudness, 4.0, 1e-4);
    EXPECT_NEAR (hard.brightness, soft.brightness, 1e-6);
}

} // namespace
