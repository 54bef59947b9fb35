#include "engines/colour/colour_engine.h"

#include "colour_test_signals.h"
#include "pitch_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Pitch correction (50) and harmony (51) heard on their output: the pitch that
// comes out, measured from the rendered signal, at the usual rates.
namespace
{

using vesksuite::ColourEngine;
using colourtest::StereoSignal;
using colourtest::render;
using colourtest::valuesWith;
using vesktest::pitch::centsBetween;
using vesktest::pitch::measuredFrequency;
using vesktest::pitch::noteFrequency;

constexpr int correction = 50;
constexpr int harmony = 51;
constexpr double twoPi = 2.0 * colourtest::pi;

std::vector<float> channelOf (const StereoSignal& signal, bool right)
{
    std::vector<float> x;
    for (const auto& frame : signal)
        x.push_back (right ? frame.right : frame.left);
    return x;
}

// The output's mean frequency on one channel between two times in seconds.
double pitchOf (const StereoSignal& output, bool right, double from, double to, double rate)
{
    return measuredFrequency (channelOf (output, right), std::size_t (from * rate), std::size_t (to * rate), rate);
}

// A tone whose frequency follows `frequencyAt` (Hz, of the time in seconds), with
// a continuous phase.
template <typename Frequency>
StereoSignal toneOf (double seconds, double rate, Frequency frequencyAt, float amplitude = 0.5f)
{
    StereoSignal signal (std::size_t (seconds * rate));
    double phase = 0.0;
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const auto x = amplitude * float (std::sin (twoPi * phase));
        signal[i] = { x, x };
        phase += frequencyAt (double (i) / rate) / rate;
        phase -= std::floor (phase);
    }
    return signal;
}

StereoSignal steadyTone (double seconds, double rate, double frequency, float amplitude = 0.5f)
{
    return toneOf (seconds, rate, [=] (double) { return frequency; }, amplitude);
}

std::vector<float> correctionValues (float key, float scale, float retune, float amount)
{
    return valuesWith (correction, { { 0, key }, { 1, scale }, { 2, retune }, { 3, amount }, { 4, 0.0f }, { 5, 1.0f } });
}

std::vector<float> harmonyValues (float key, float scale, float first, float second, float spread)
{
    return valuesWith (harmony, { { 0, key }, { 1, scale }, { 2, first }, { 3, second }, { 4, spread }, { 5, 0.0f }, { 6, 1.0f } });
}

// Tones at multiples of 50 Hz fill half a grain (20 ms) with whole cycles, so the
// shifted tone is clean and its mean frequency is exactly the target's.
TEST (PitchCorrection, SettlesOnTheNearestNoteOfTheScale)
{
    struct Case
    {
        double rate, frequency;
        float key, scale;
        int note;
    };
    const Case cases[] = {
        { 48000.0, 450.0, 0, 1, 69 },  // C major: A 440
        { 44100.0, 450.0, 0, 1, 69 },
        { 96000.0, 450.0, 0, 1, 69 },
        { 192000.0, 450.0, 0, 1, 69 },
        { 48000.0, 300.0, 0, 1, 62 },  // note 62.37: D
        { 44100.0, 250.0, 9, 2, 59 },  // A minor, note 59.21: B
        { 48000.0, 350.0, 0, 0, 65 },  // chromatic, note 65.51: F
        { 44100.0, 150.0, 0, 1, 50 },  // note 50.31: D
        { 48000.0, 800.0, 7, 1, 79 },  // G major, note 79.08: G
    };
    for (const auto& c : cases)
    {
        const auto values = correctionValues (c.key, c.scale, 1.0f, 1.0f);
        const auto output = render (correction, c.rate, steadyTone (0.7, c.rate, c.frequency), values.data());
        const auto where = std::to_string (c.frequency) + " Hz at " + std::to_string (c.rate);
        EXPECT_NEAR (centsBetween (pitchOf (output, false, 0.3, 0.7, c.rate), noteFrequency (c.note)), 0.0, 0.5) << where;
        EXPECT_NEAR (centsBetween (pitchOf (output, true, 0.3, 0.7, c.rate), noteFrequency (c.note)), 0.0, 0.5) << where;
    }
}

// "amount" scales the correction; "retune" is the time constant of the glide.
TEST (PitchCorrection, AmountAndRetuneShapeTheCorrection)
{
    const double rate = 48000.0;
    const auto input = steadyTone (0.9, rate, 450.0);
    const auto half = correctionValues (0.0f, 1.0f, 1.0f, 0.5f);
    const auto halfway = render (correction, rate, input, half.data());
    EXPECT_NEAR (pitchOf (halfway, false, 0.3, 0.9, rate), 450.0 * std::pow (2.0, -0.5 * (12.0 * std::log2 (450.0 / 440.0)) / 12.0), 0.02);

    const auto slow = correctionValues (0.0f, 1.0f, 300.0f, 1.0f);
    const auto gliding = render (correction, rate, input, slow.data());
    const auto early = pitchOf (gliding, false, 0.1, 0.2, rate);
    const auto late = pitchOf (gliding, false, 0.7, 0.9, rate);
    EXPECT_GT (early, 443.0);
    EXPECT_LT (late, early - 2.0);
    EXPECT_GT (late, 440.0);
}

// A sung vibrato of +-40 cents at 5.5 Hz around A is held close to A.
TEST (PitchCorrection, PullsAVibratoToTheNote)
{
    const double rate = 48000.0;
    const auto input = toneOf (1.5, rate, [] (double t) { return 440.0 * std::pow (2.0, 40.0 / 1200.0 * std::sin (twoPi * 5.5 * t)); });
    const auto values = correctionValues (0.0f, 0.0f, 1.0f, 1.0f);
    const auto output = render (correction, rate, input, values.data());
    double inputSwing = 0.0, outputSwing = 0.0;
    for (double t = 0.3; t + 0.03 < 1.5; t += 0.03)
    {
        inputSwing = std::max (inputSwing, std::fabs (centsBetween (pitchOf (input, false, t, t + 0.03, rate), 440.0)));
        outputSwing = std::max (outputSwing, std::fabs (centsBetween (pitchOf (output, false, t, t + 0.03, rate), 440.0)));
    }
    EXPECT_GT (inputSwing, 30.0);
    EXPECT_LT (outputSwing, 0.5 * inputSwing);
}

// Moving from the shifted signal to the plain one (the tone comes into tune, or
// "amount" goes to 0) glides between the two instead of jumping from one delay to
// the other: no step from one sample to the next beyond the tone's own.
TEST (PitchCorrection, ComesIntoTuneWithoutAClick)
{
    const double rate = 48000.0;
    const auto ownStep = [&] (const StereoSignal& s) { return vesktest::pitch::largestStep (channelOf (s, false), 0, s.size()); };

    const auto intoTune = toneOf (1.2, rate, [] (double t) { return t < 0.5 ? 450.0 : 440.0; });
    const auto values = correctionValues (0.0f, 1.0f, 15.0f, 1.0f);
    const auto settled = render (correction, rate, intoTune, values.data());
    EXPECT_LT (ownStep (settled), 1.02f * ownStep (intoTune));

    // "amount" falls from 1 to 0 over 0.2 s, as a host automates it.
    ColourEngine engine (correction);
    engine.prepare (rate);
    auto output = steadyTone (1.2, rate, 437.0);
    for (std::size_t i = 0; i < output.size(); ++i)
    {
        const auto t = double (i) / rate;
        const auto amount = float (std::clamp ((0.7 - t) / 0.2, 0.0, 1.0));
        const auto v = correctionValues (0.0f, 1.0f, 15.0f, amount);
        engine.process (output[i].left, output[i].right, v.data());
    }
    EXPECT_LT (ownStep (output), 1.02f * ownStep (steadyTone (0.1, rate, 450.0)));
}

// With "amount" 0 nothing is shifted: the output is the input 30 ms late, to the
// bit, at any rate; harmony at "mix" 0 is the same delayed input.
TEST (PitchCorrection, AmountZeroGivesTheInputDelayedByTheLatency)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto input = steadyTone (0.4, rate, 450.0);
        const auto noise = colourtest::testNoise (input.size(), 3, 0.2f);
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i].right += noise[i].right;
        const auto latency = std::size_t (0.03 * rate);

        const auto still = correctionValues (0.0f, 1.0f, 1.0f, 0.0f);
        auto dry = valuesWith (harmony, { { 6, 0.0f } });
        for (const auto& [id, values] : { std::pair { correction, still }, std::pair { harmony, dry } })
        {
            ColourEngine engine (id);
            engine.prepare (rate);
            EXPECT_EQ (engine.latency(), int (latency));
            const auto output = render (engine, input, values.data());
            for (std::size_t i = 0; i < output.size(); ++i)
            {
                const auto expected = i >= latency ? input[i - latency] : colourtest::StereoSample { 0.0f, 0.0f };
                ASSERT_EQ (output[i].left, expected.left) << "id " << id << " at " << rate << ", frame " << i;
                ASSERT_EQ (output[i].right, expected.right) << "id " << id << " at " << rate << ", frame " << i;
            }
        }
    }
}

//==============================================================================
// 350 Hz is note 65.04; each voice goes to the scale note nearest to it plus its
// interval. With "spread" 1 voice 1 is alone on the left, voice 2 on the right.
TEST (Harmony, VoicesLandOnScaleNotesAtTheirIntervals)
{
    struct Case
    {
        float key, scale, first, second;
        int firstNote, secondNote;
    };
    const Case cases[] = {
        { 0, 1, 4, 7, 69, 72 },   // C major: A and C
        { 0, 2, 4, 7, 70, 72 },   // C minor: B flat and C
        { 0, 1, -3, -5, 62, 60 }, // C major, below: D and C
        { 0, 0, 4, 7, 69, 72 },   // chromatic: the intervals rounded from 65.04
        { 2, 1, 12, -12, 78, 54 },// D major: F sharp an octave up and down
    };
    for (double rate : { 44100.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            const auto values = harmonyValues (c.key, c.scale, c.first, c.second, 1.0f);
            const auto output = render (harmony, rate, steadyTone (0.7, rate, 350.0), values.data());
            const auto where = "key " + std::to_string (c.key) + " scale " + std::to_string (c.scale) + " at " + std::to_string (rate);
            EXPECT_NEAR (centsBetween (pitchOf (output, false, 0.3, 0.7, rate), noteFrequency (c.firstNote)), 0.0, 0.5) << where;
            EXPECT_NEAR (centsBetween (pitchOf (output, true, 0.3, 0.7, rate), noteFrequency (c.secondNote)), 0.0, 0.5) << where;
        }
    }
}

// Too quiet to detect, a tone counts as note 60: the voices keep the intervals
// that the scale gives above middle C.
TEST (Harmony, WithoutAPitchTheIntervalsCountFromMiddleC)
{
    struct Case
    {
        float scale;
        double firstSemitones, secondSemitones;
    };
    const double rate = 48000.0;
    const auto quiet = steadyTone (0.6, rate, 400.0, 0.0004f);
    for (const auto& c : { Case { 1, 4, 7 }, Case { 2, 3, 7 } })
    {
        const auto values = harmonyValues (0.0f, c.scale, 4.0f, 7.0f, 1.0f);
        ColourEngine engine (harmony);
        engine.prepare (rate);
        const auto output = render (engine, quiet, values.data());
        EXPECT_EQ (engine.detectedPitch(), 0.0f);
        EXPECT_NEAR (centsBetween (pitchOf (output, false, 0.2, 0.6, rate), 400.0), 100.0 * c.firstSemitones, 0.5) << c.scale;
        EXPECT_NEAR (centsBetween (pitchOf (output, true, 0.2, 0.6, rate), 400.0), 100.0 * c.secondSemitones, 0.5) << c.scale;
    }
}

TEST (Harmony, SpreadZeroPutsBothVoicesInBothChannels)
{
    const auto values = harmonyValues (0.0f, 1.0f, 4.0f, 7.0f, 0.0f);
    const auto output = render (harmony, 48000.0, steadyTone (0.3, 48000.0, 350.0), values.data());
    for (const auto& frame : output)
        ASSERT_EQ (frame.left, frame.right);
}

//==============================================================================
// Noise and silence find no pitch: correction passes the input through, delayed,
// and nothing shifts about or turns non-finite. Tone bursts between noise bursts
// come and go without harm.
TEST (PitchProducts, NoiseAndSilenceFindNoPitch)
{
    const double rate = 48000.0;
    const auto noise = colourtest::testNoise (std::size_t (1.0 * rate), 9);
    const auto latency = std::size_t (0.03 * rate);
    {
        ColourEngine engine (correction);
        engine.prepare (rate);
        const auto values = colourtest::defaultValues (correction);
        const auto output = render (engine, noise, values.data());
        EXPECT_EQ (engine.detectedPitch(), 0.0f);
        for (std::size_t i = latency; i < output.size(); ++i)
            ASSERT_EQ (output[i].left, noise[i - latency].left) << i;
    }

    StereoSignal mixed;
    for (int burst = 0; burst < 6; ++burst)
    {
        const auto part = burst % 3 == 0 ? colourtest::testNoise (9000, unsigned (burst))
                          : burst % 3 == 1 ? steadyTone (0.2, rate, 180.0 + 90.0 * burst)
                                           : StereoSignal (7000, colourtest::StereoSample { 0.0f, 0.0f });
        mixed.insert (mixed.end(), part.begin(), part.end());
    }
    for (int id : { correction, harmony })
    {
        ColourEngine engine (id);
        engine.prepare (rate);
        const auto values = colourtest::defaultValues (id);
        const auto output = render (engine, mixed, values.data());
        for (const auto& frame : output)
            ASSERT_TRUE (std::isfinite (frame.left) && std::isfinite (frame.right)) << id;
        EXPECT_LE (colourtest::peak (output), 1.2) << id;
        // The last part is silence, longer than the 50 ms the grains reach back.
        EXPECT_EQ (colourtest::peak (output, output.size() - 2000), 0.0) << id;
        EXPECT_EQ (engine.detectedPitch(), 0.0f) << id;
    }
}

} // namespace
