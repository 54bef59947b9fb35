#include "played_notes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// The wavetable, piano, organ and drums under dense playing: every note at once,
// rapid retriggers, random velocities, bends and parameter settings. The output
// stays finite and bounded, and once the keys are up every voice frees and the
// output is exactly zero.
namespace
{

using vesksuite::InstrumentEngine;
using namespace keystest;

int soundingVoices (const InstrumentEngine& engine)
{
    int count = 0;
    for (int v = 0; v < InstrumentEngine::voiceCount; ++v)
        count += engine.voice (v).note >= 0;
    return count;
}

std::vector<float> randomValues (int id, std::mt19937& random)
{
    const auto descriptor = vesksuite::describeInstrumentProduct (id);
    std::vector<float> values;
    for (int i = 0; i < descriptor.parameterCount; ++i)
    {
        const auto& spec = descriptor.parameters[i];
        std::uniform_real_distribution<float> within (spec.minimum, spec.maximum);
        const int pick = std::uniform_int_distribution<int> (0, 3) (random);
        values.push_back (pick == 0 ? spec.minimum : pick == 1 ? spec.maximum : within (random));
    }
    values[0] = 6.0f; // loudest output
    values[4] = std::min (values[4], 1.0f); // releases short enough to wait out
    return values;
}

TEST (PlayedVoiceStability, DensePlayingStaysBoundedAndEndsInSilence)
{
    std::mt19937 random (5861);
    struct Run
    {
        double rate;
        int round; // 0 defaults, 1 random settings, 2 random settings and a bend
    };
    const Run runs[] = { { 44100.0, 0 }, { 44100.0, 1 }, { 44100.0, 2 }, { 192000.0, 1 } };
    for (int id : { 58, 59, 60, 61 })
        for (auto [rate, round] : runs)
            {
                InstrumentEngine engine (id);
                engine.prepare (rate);
                auto values = round == 0 ? defaultValues (id) : randomValues (id, random);
                if (id == 61)
                {
                    values[2] = std::min (values[2], 0.1f); // drums ring for 15 times their decay scale
                    values[4] = std::min (values[4], 0.55f);
                }

                std::vector<NoteEvent> events;
                for (int note = 0; note < 128; ++note)
                    events.push_back ({ 0, note, 1.0f });
                const auto dense = static_cast<std::size_t> (0.2 * rate);
                std::uniform_int_distribution<int> anyNote (0, 127);
                std::uniform_real_distribution<float> anyVelocity (0.01f, 1.0f);
                for (std::size_t at = 1; at < dense; at += 37)
                {
                    events.push_back ({ at, anyNote (random), anyVelocity (random) });
                    events.push_back ({ at, anyNote (random), 0.0f });
                }
                for (int note = 0; note < 128; ++note)
                    events.push_back ({ dense, note, 0.0f });

                engine.pitchBend (round == 2 ? 2.0f : 0.0f);
                const auto out = play (engine, dense + 1, values, events);
                float worst = 0.0f;
                for (std::size_t i = 0; i < out.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << id << " at " << i;
                    worst = std::max ({ worst, std::fabs (out.left[i]), std::fabs (out.right[i]) });
                }
                EXPECT_LT (worst, 16.0f) << id << " at " << rate << " Hz, round " << round;
                EXPECT_GT (worst, 0.0f) << id;

                // Long enough for the slowest release (1.3 release times) or drum to end.
                const auto tail = play (engine, static_cast<std::size_t> (1.7 * rate), values, {});
                EXPECT_EQ (soundingVoices (engine), 0) << id << " at " << rate << " Hz, round " << round;
                EXPECT_TRUE (silentFrom (tail, tail.size() - 1)) << id;
            }
}

// Stopped notes on a melodic instrument leave exact zeros after their release.
TEST (PlayedVoiceStability, ReleasedChordsFreeEveryVoice)
{
    const double rate = 48000.0;
    for (int id : { 58, 59, 60 })
    {
        InstrumentEngine engine (id);
        engine.prepare (rate);
        const auto values = defaultValues (id);
        play (engine, 4800, values, { { 0, 48, 1.0f }, { 0, 55, 0.7f }, { 0, 64, 0.5f }, { 2400, 48, 0.0f },
                                      { 4799, 55, 0.0f }, { 4799, 64, 0.0f } });
        // Each release falls by 9 time constants per release time to 1e-5 of full.
        const auto release = values[4];
        const auto after = play (engine, static_cast<std::size_t> (2.0 * release * rate) + 10, values, {});
        EXPECT_EQ (soundingVoices (engine), 0) << id;
        EXPECT_TRUE (silentFrom (after, static_cast<std::size_t> (1.5 * release * rate))) << id;
    }
}

} // namespace
