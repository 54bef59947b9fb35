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

constexpr int organId = 60;

enum OrganParameter
{
    attack = 1,
    firstDrawbar = 5,
    percussion = 14,
    percussionHarmonic = 15,
    percussionDecay = 16,
    leakage = 17,
    rotaryRate = 18,
    rotaryDepth = 19,
};

// Drawbars only: no percussion, leakage or rotary.
std::vector<float> drawbars (std::initializer_list<float> settings)
{
    auto values = valuesWith (organId, { { percussion, 0.0f }, { leakage, 0.0f }, { rotaryDepth, 0.0f } });
    int i = firstDrawbar;
    for (float s : settings)
        values[static_cast<std::size_t> (i++)] = s;
    return values;
}

// What one sounding wheel at full drawbar gives on the left channel: the voice's
// 0.23, the velocity, the centre pan, the default -9 dB and the polyphonic 0.35.
double wheelAmplitude (float velocity)
{
    return 0.23 * velocity * std::sqrt (0.5) * std::pow (10.0, -9.0 / 20.0) * 0.35;
}

struct Setting
{
    std::string name;
    double rate;
    std::vector<float> values;
    std::vector<NoteEvent> events;
    std::size_t frames = 12000;
};

TEST (TonewheelOrgan, FollowsTheReference)
{
    const std::vector<NoteEvent> chord { { 0, 48, 0.9f }, { 0, 60, 0.9f }, { 100, 64, 0.7f }, { 2000, 67, 1.0f },
                                         { 6000, 60, 0.0f }, { 7000, 60, 0.8f } };
    const Setting settings[] = {
        { "defaults", 48000.0, defaultValues (organId), chord },
        { "second-harmonic percussion, full leakage", 44100.0,
          valuesWith (organId, { { percussionHarmonic, 2.0f }, { leakage, 0.1f }, { percussion, 1.0f } }), chord },
        { "every drawbar, fast deep rotary", 96000.0,
          valuesWith (organId, { { 11, 8.0f }, { 12, 0.5f }, { 13, 7.0f }, { rotaryRate, 8.0f }, { rotaryDepth, 1.0f } }),
          chord },
        { "the top keys lose their upper wheels", 44100.0, defaultValues (organId),
          { { 0, 100, 1.0f }, { 0, 115, 1.0f }, { 0, 127, 1.0f }, { 0, 0, 1.0f } } },
        { "high rate", 192000.0, defaultValues (organId), chord },
        // Ten seconds held, so that drifting wheels or decays show.
        { "ten seconds", 48000.0, valuesWith (organId, { { percussionDecay, 2.0f }, { rotaryRate, 8.0f } }),
          { { 0, 36, 1.0f }, { 0, 60, 0.9f }, { 0, 79, 0.8f } }, 480000 },
    };
    for (const auto& s : settings)
    {
        const std::size_t frames = s.frames;
        const auto run = playBesideReference (organId, s.rate, frames, s.values, s.events);
        EXPECT_LE (run.worst, instrumentLiteralTolerance) << s.name;
        EXPECT_GT (peak (run.actual), 0.01f) << s.name;
    }
}

TEST (TonewheelOrgan, PitchIsWithinACentAtEveryRate)
{
    const auto values = drawbars ({ 0, 0, 8, 0, 0, 0, 0, 0, 0 });
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int note : { 28, 45, 60, 81, 100 })
        {
            const auto frames = static_cast<std::size_t> (0.45 * rate);
            const auto out = play (organId, rate, frames, values, { { 0, note, 0.9f } }).mono();
            const auto window = static_cast<std::size_t> (0.05 * rate);
            const double expected = noteFrequency (note);
            const double measured = measuredFrequency (out, window, window, static_cast<std::size_t> (0.3 * rate), expected, rate);
            EXPECT_LT (std::fabs (cents (measured, expected)), 1.0) << rate << " Hz, note " << note;
        }
}

// One key, nine drawbars at nine settings: each pitch of the key comes out at its
// bar's gain, 3 dB per step down from 8 and fading linearly below 1.
TEST (TonewheelOrgan, DrawbarsMixTheKeysPitches)
{
    const double rate = 48000.0;
    const int note = 48;
    const float settings[9] = { 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.5f };
    const int semitones[9] = { -12, 7, 0, 12, 19, 24, 28, 31, 36 };
    const auto values = drawbars ({ 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.5f });
    const auto out = play (organId, rate, 48000, values, { { 0, note, 1.0f } }).left;
    for (int i = 0; i < 9; ++i)
    {
        const double gain = std::pow (10.0, (settings[i] - 8.0) * 0.15) * std::min (1.0f, settings[i]);
        const double expected = gain * wheelAmplitude (1.0f);
        const double measured = componentAt (out, 4800, 38400, noteFrequency (note + semitones[i]), rate).amplitude;
        EXPECT_NEAR (measured / expected, 1.0, 0.002) << "drawbar " << i << " at " << settings[i];
    }
}

// Every bar at 0 leaves the leakage wheel a semitone above the key; without it too
// the organ is silent.
TEST (TonewheelOrgan, WithoutDrawbarsOnlyTheLeakageSounds)
{
    const double rate = 48000.0;
    auto values = drawbars ({ 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    values[leakage] = 0.1f;
    const auto leaking = play (organId, rate, 24000, values, { { 0, 60, 1.0f } }).left;
    EXPECT_NEAR (componentAt (leaking, 4800, 19200, noteFrequency (61), rate).amplitude, 0.1 * wheelAmplitude (1.0f), 1e-6);
    EXPECT_LT (componentAt (leaking, 4800, 19200, noteFrequency (60), rate).amplitude, 1e-7);

    values[leakage] = 0.0f;
    EXPECT_TRUE (silentFrom (play (organId, rate, 4800, values, { { 0, 60, 1.0f } }), 0));
}

// Percussion fires once per key, from the key's start, on the second or third
// harmonic, and only decays while the key is held.
TEST (TonewheelOrgan, PercussionIsOneDecayingStrikePerKey)
{
    const double rate = 48000.0;
    const int note = 60;
    struct Case
    {
        float harmonic;
        int semitones;
    };
    for (auto c : { Case { 2.0f, 12 }, Case { 3.0f, 19 }, Case { 2.4f, 12 }, Case { 2.6f, 19 } })
    {
        auto values = drawbars ({ 0, 0, 0, 0, 0, 0, 0, 0, 0 });
        values[percussion] = 1.0f;
        values[percussionHarmonic] = c.harmonic;
        values[percussionDecay] = 0.3f;
        // A second key half a second in strikes afresh.
        const auto out = play (organId, rate, 28800, values, { { 0, note, 1.0f }, { 24000, note + 7, 1.0f } }).left;
        const double f = noteFrequency (note + c.semitones);
        const std::size_t window = 2400;
        double previous = 1.0;
        for (std::size_t start = 2400; start + window <= 24000; start += 2400)
        {
            const double t = (double (start) + 0.5 * double (window - 1)) / rate;
            const double amplitude = componentAt (out, start, window, f, rate).amplitude;
            EXPECT_NEAR (amplitude / (std::exp (-t / 0.3) * wheelAmplitude (1.0f)), 1.0, 0.02) << c.harmonic << " at " << t;
            EXPECT_LT (amplitude, previous);
            previous = amplitude;
        }
        const double f2 = noteFrequency (note + 7 + c.semitones);
        const double fresh = componentAt (out, 24000 + 2400, window, f2, rate).amplitude;
        EXPECT_NEAR (fresh / (std::exp (-0.075 / 0.3) * wheelAmplitude (1.0f)), 1.0, 0.02) << c.harmonic;
    }
}

// Two keys that use one wheel add it in phase, whenever each was pressed: C4's 8'
// and C3's 4' are the same wheel, so together they are twice either alone.
TEST (TonewheelOrgan, KeysSharingAWheelAddInPhase)
{
    const double rate = 48000.0;
    const auto upper = drawbars ({ 0, 0, 8, 0, 0, 0, 0, 0, 0 });
    const auto lower = drawbars ({ 0, 0, 0, 8, 0, 0, 0, 0, 0 });
    const auto alone = play (organId, rate, 24000, upper, { { 0, 60, 1.0f } });
    const auto otherKey = play (organId, rate, 24000, lower, { { 3001, 48, 1.0f } });
    for (std::size_t i = 4000; i < 24000; ++i)
        ASSERT_NEAR (otherKey.left[i], alone.left[i], 1e-6f) << i;

    auto both = drawbars ({ 0, 0, 8, 8, 0, 0, 0, 0, 0 });
    const auto together = play (organId, rate, 24000, both, { { 0, 60, 1.0f }, { 3001, 48, 1.0f } });
    // C4's 4' (wheel 84) and C3's 8' (wheel 60) sound besides; the shared wheel 72
    // must come out at twice one key's level.
    EXPECT_NEAR (componentAt (together.left, 4800, 19200, noteFrequency (60), rate).amplitude, 2.0 * wheelAmplitude (1.0f),
                 1e-5);
}

} // namespace
