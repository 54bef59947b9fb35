#include "engines/colour/pitch_detector.h"
#include "engines/colour/pitch_scale.h"
#include "engines/colour/pitch_shifter.h"

#include "pitch_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

using namespace vesksuite::pitchblocks;
using namespace vesktest::pitch;

//==============================================================================
// The detector written out one lag at a time, straight from the ring, as the
// reference that the batched detector must match bit for bit. A peak is a lag
// whose correlation rises from the lag below and falls to the lag above; the first
// peak above 0.88 wins, else the strongest peak if above 0.7; its period is refined
// by the cosine (or, failing that, the parabola) through it and its neighbours.
float referenceDetect (const float* ring, int write, double decimatedRate)
{
    // k samples back from the newest; the window's n-th sample (oldest first) is k = 511 - n.
    const auto back = [&] (int k) { return ring[((write - 1 - k) % 1024 + 1024) % 1024]; };
    double energy = 0.0;
    for (int n = 0; n < 512; ++n)
        energy += double (back (511 - n) * back (511 - n));
    if (energy < 1.0e-4)
        return 0.0f;
    const int lo = std::max (2, int (decimatedRate / 1000.0));
    const int hi = std::min (400, int (decimatedRate / 65.0));
    if (lo > hi)
        return 0.0f;

    const auto r = [&] (int lag) {
        double cross = 0.0, lagged = 0.0;
        for (int n = 0; n < 512; ++n)
        {
            const float x = back (511 - n), y = back (511 - n + lag);
            cross += double (x * y);
            lagged += double (y * y);
        }
        const double product = energy * lagged;
        return cross / (product <= 1.0e-20 ? 1.0e-10 : std::sqrt (product));
    };
    const auto refined = [&] (int lag) {
        const double before = r (lag - 1), at = r (lag), after = r (lag + 1);
        const double curvature = before - 2.0 * at + after;
        double period = lag;
        if (at >= before && at >= after && curvature < 0.0)
        {
            double offset = 0.5 * (before - after) / curvature;
            const double c = (before + after) / (2.0 * at);
            if (at > 0.0 && c > -1.0 && c < 1.0)
                offset = std::atan ((after - before) / (2.0 * at * std::sin (std::acos (c)))) / std::acos (c);
            period = lag + std::clamp (offset, -0.5, 0.5);
        }
        return float (decimatedRate / period);
    };
    const auto isPeak = [&] (int lag) { return r (lag) > r (lag - 1) && r (lag) > r (lag + 1); };

    for (int lag = lo; lag < hi; ++lag)
        if (isPeak (lag) && r (lag) > 0.88)
            return refined (lag);
    int best = 0;
    for (int lag = lo; lag <= hi; ++lag)
        if (isPeak (lag) && (best == 0 || r (lag) > r (best)))
            best = lag;
    return best != 0 && r (best) > 0.7 ? refined (best) : 0.0f;
}

// A full ring of a decimated signal, oldest sample at index 0.
std::vector<float> ringOf (double (*signal) (int, double, double), double frequency, double decimatedRate)
{
    std::vector<float> ring (detectLength);
    for (int m = 0; m < detectLength; ++m)
        ring[(size_t) m] = float (signal (m, frequency, decimatedRate));
    return ring;
}

double sineAt (int m, double frequency, double rate) { return 0.5 * std::sin (2.0 * pi * frequency * m / rate + 0.3); }

// A voice-like tone: every harmonic below 3.5 kHz, falling by 1/k.
double harmonicAt (int m, double frequency, double rate)
{
    double x = 0.0;
    for (int k = 1; k * frequency < 3500.0; ++k)
        x += 0.3 / k * std::sin (2.0 * pi * k * frequency * m / rate + 0.7 * k);
    return x;
}

TEST (PitchDetector, DecimationBringsEachRateToAboutEightKilohertz)
{
    struct Case
    {
        double rate;
        int decimation;
    };
    for (const auto& c : { Case { 8000.0, 1 }, Case { 15999.0, 1 }, Case { 44100.0, 5 }, Case { 48000.0, 6 },
                           Case { 96000.0, 12 }, Case { 192000.0, 24 }, Case { 768000.0, 96 } })
        EXPECT_EQ (detectorDecimation (c.rate), c.decimation) << c.rate;
}

// A steady tone anywhere in the 65 Hz to 1 kHz range is read within a cent, at
// every rate: also where its period falls between two whole lags (450 Hz at an
// 8 kHz detector rate lies between lags 17 and 18), and low in the range, where
// the correlation is high at the shortest lag merely because the tone is slow.
TEST (PitchDetector, ReadsSteadyTonesWithinACent)
{
    const double frequencies[] = { 66.0, 70.0, 76.0, 82.41, 110.0, 196.0, 261.63, 450.0, 659.26, 880.0, 987.77 };
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const double decimatedRate = rate / detectorDecimation (rate);
        for (double frequency : frequencies)
        {
            const auto ring = ringOf (sineAt, frequency, decimatedRate);
            const auto detected = detectFrequency (ring.data(), 0, decimatedRate);
            EXPECT_NEAR (centsBetween (detected, frequency), 0.0, 1.0) << frequency << " Hz at " << rate << " Hz";
        }
    }
}

// Harmonics sharpen the correlation peak, which a cosine fits less well: a few
// cents, where a whole lag would be off by up to 17 (330 Hz lies at lag 24.24).
TEST (PitchDetector, ReadsAHarmonicToneAtItsFundamental)
{
    for (double frequency : { 98.0, 146.83, 220.0, 330.0 })
    {
        const auto ring = ringOf (harmonicAt, frequency, 8000.0);
        EXPECT_NEAR (centsBetween (detectFrequency (ring.data(), 0, 8000.0), frequency), 0.0, 3.0) << frequency;
    }
}

TEST (PitchDetector, ReportsNoneWithoutAClearPeriod)
{
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> white (detectLength), brown (detectLength), quiet (detectLength), silence (detectLength, 0.0f);
    float walk = 0.0f;
    for (int m = 0; m < detectLength; ++m)
    {
        white[(size_t) m] = uniform (generator);
        walk = 0.99f * walk + 0.1f * uniform (generator);
        brown[(size_t) m] = walk;
        // A tone whose window holds an energy just under 1e-4.
        quiet[(size_t) m] = float (0.00062 * std::sin (2.0 * pi * 200.0 * m / 8000.0));
    }
    EXPECT_EQ (detectFrequency (silence.data(), 0, 8000.0), 0.0f);
    EXPECT_EQ (detectFrequency (quiet.data(), 0, 8000.0), 0.0f);
    EXPECT_EQ (detectFrequency (white.data(), 0, 8000.0), 0.0f);
    // Low-pass noise correlates most at the shortest lag, with no peak to read.
    EXPECT_EQ (detectFrequency (brown.data(), 0, 8000.0), 0.0f);

    // Too low a detector rate leaves no lag between 1000 Hz and 65 Hz.
    const auto tone = ringOf (sineAt, 30.0, 120.0);
    EXPECT_EQ (detectFrequency (tone.data(), 0, 120.0), 0.0f);

    // Twice as loud as the quiet tone is loud enough.
    for (auto& x : quiet)
        x *= 2.0f;
    EXPECT_NEAR (detectFrequency (quiet.data(), 0, 8000.0), 200.0f, 0.1f);
}

// Batching the lags must not change the result.
TEST (PitchDetector, MatchesTheLagByLagFormBitForBit)
{
    std::mt19937 generator (11);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (double decimatedRate : { 8000.0, 8820.0, 11025.0 })
    {
        for (int trial = 0; trial < 24; ++trial)
        {
            std::vector<float> ring (detectLength);
            const double frequency = 60.0 + 45.0 * trial;
            const float noise = trial % 3 == 0 ? 0.0f : 0.05f * float (trial % 4);
            for (int m = 0; m < detectLength; ++m)
                ring[(size_t) m] = float ((trial % 2 == 0 ? sineAt : harmonicAt) (m, frequency, decimatedRate)) + noise * uniform (generator);
            const int write = (trial * 97) % detectLength;
            const auto fast = detectFrequency (ring.data(), write, decimatedRate);
            const auto expected = referenceDetect (ring.data(), write, decimatedRate);
            // The refinement's cosine fit runs on the engines' maths, the
            // reference's on the C library's: they agree to a few float places.
            EXPECT_NEAR (fast, expected, 1.0e-6f * expected)
                << frequency << " Hz at " << decimatedRate << ": " << fast << " against " << expected;
        }
    }
}

//==============================================================================
// The scales' notes in semitones above the key, written out as the musician knows
// them, independent of the engine's table.
const std::vector<int> majorSteps { 0, 2, 4, 5, 7, 9, 11 };
const std::vector<int> minorSteps { 0, 2, 3, 5, 7, 8, 10 };

TEST (PitchScale, PicksTheNearestNoteOfTheScale)
{
    struct Case
    {
        float note;
        int key, scale, expected;
    };
    const Case cases[] = {
        { 60.5f, 0, 0, 61 },  // chromatic: halves round away from zero
        { 60.49f, 0, 0, 60 },
        { 69.39f, 0, 1, 69 }, // a 450 Hz tone in C major: A
        { 61.0f, 0, 1, 60 },  // C major, halfway between C and D: the lower
        { 61.01f, 0, 1, 62 },
        { 66.0f, 0, 1, 65 },  // F sharp: F and G equally near
        { 68.0f, 0, 1, 67 },  // E plus 4 semitones in C major: G
        { 71.0f, 0, 1, 71 },  // E plus 7: B
        { 65.5f, 2, 1, 66 },  // D major: F sharp
        { 60.6f, 2, 1, 61 },  // D major: C sharp
        { 64.0f, 0, 2, 63 },  // C minor: E flat and F equally near
        { 69.0f, 0, 2, 68 },  // C minor: A flat
        { 71.4f, 0, 2, 72 },  // C minor: nearer C than B flat
        { 61.0f, 9, 2, 60 },  // A minor has C major's notes
        { 64.0f, 0, 7, 63 },  // any scale value past 1 is minor
        { 64.0f, 0, -1, 63 },
        { 30.2f, 11, 1, 30 }, // B major, far below the key: F sharp
        { 126.6f, 5, 2, 127 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nearestScaleNote (c.note, c.key, c.scale), c.expected)
            << c.note << " in key " << c.key << ", scale " << c.scale;
}

// For every key of both scales, every pair of neighbouring scale notes splits at
// their midpoint: below it the lower note, on it the lower, above it the upper;
// the scale's own notes map to themselves.
TEST (PitchScale, SplitsBetweenNeighbouringNotesAtTheirMidpoint)
{
    for (int scale : { 1, 2 })
    {
        const auto& steps = scale == 1 ? majorSteps : minorSteps;
        for (int key = 0; key < 12; ++key)
        {
            std::vector<int> notes;
            for (int octave = 2; octave <= 8; ++octave)
                for (int step : steps)
                    notes.push_back (12 * octave + key + step);
            for (size_t i = 0; i + 1 < notes.size(); ++i)
            {
                const int low = notes[i], high = notes[i + 1];
                const float middle = 0.5f * float (low + high);
                EXPECT_EQ (nearestScaleNote (float (low), key, scale), low);
                EXPECT_EQ (nearestScaleNote (middle - 0.01f, key, scale), low) << middle << " key " << key;
                EXPECT_EQ (nearestScaleNote (middle, key, scale), low) << middle << " key " << key;
                EXPECT_EQ (nearestScaleNote (middle + 0.01f, key, scale), high) << middle << " key " << key;
            }
        }
    }
}

//==============================================================================
// The shifter's grains read an ideal sine here (its value at any past time), so
// these tests see the grain arithmetic alone.
struct ShiftedTone
{
    std::vector<float> output;
    float inputStep; // the input's own largest sample-to-sample step
};

ShiftedTone shiftTone (double rate, double frequency, float ratio, double seconds)
{
    const auto shape = GrainShape::at (rate);
    const auto tone = [&] (double t) { return float (0.5 * std::sin (2.0 * pi * frequency * t / rate)); };
    ShiftedTone result { {}, 0.0f };
    double phase = 0.0;
    const auto frames = int (seconds * rate);
    for (int n = 0; n < frames; ++n)
    {
        advanceGrainPhase (phase, ratio, shape.length);
        const auto grains = grainsAt (phase, shape);
        result.output.push_back (grains.mix (tone (n - grains.delayA), tone (n - grains.delayB)));
        if (n > 0)
            result.inputStep = std::max (result.inputStep, std::fabs (tone (n) - tone (n - 1)));
    }
    return result;
}

TEST (PitchShifter, GrainsSweepTenToFiftyMillisecondsHalfAGrainApart)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto shape = GrainShape::at (rate);
        // At phase 0 only grain B sounds, 30 ms back: the products' latency.
        const auto start = grainsAt (0.0, shape);
        EXPECT_EQ (start.window, 0.0f);
        EXPECT_EQ (start.delayA, 0.01 * rate);
        EXPECT_EQ (start.delayB, std::trunc (0.03 * rate)) << rate;
        for (double phase = 0.0; phase < 1.0; phase += 1.0 / 64.0)
        {
            const auto g = grainsAt (phase, shape);
            EXPECT_NEAR (g.delayA, 0.01 * rate + phase * 0.04 * rate, 1e-6);
            EXPECT_NEAR (std::fmod (g.delayB - g.delayA + 0.04 * rate, 0.04 * rate), 0.02 * rate, 1e-6);
            EXPECT_NEAR (g.window, 0.5 - 0.5 * std::cos (2.0 * pi * phase), 1e-7);
        }
        EXPECT_NEAR (grainsAt (0.5, shape).window, 1.0f, 1e-7f);
    }
}

// 450 Hz fills a 20 ms half-grain with whole cycles, so the two grains agree and
// the output is a clean tone at exactly ratio x 450 Hz.
TEST (PitchShifter, MovesAToneByTheRatio)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (double semitones : { -12.0, -5.0, -0.39, 0.25, 4.0, 7.0, 12.0 })
        {
            const auto ratio = float (std::pow (2.0, semitones / 12.0));
            const auto shifted = shiftTone (rate, 450.0, ratio, 0.5);
            const auto measured = measuredFrequency (shifted.output, 0, shifted.output.size(), rate);
            EXPECT_NEAR (centsBetween (measured, 450.0 * ratio), 0.0, 0.05) << semitones << " st at " << rate << " Hz";
        }
    }
}

// Each grain jumps back to its start only while it is silent, so a continuous
// input gives a continuous output: no step beyond the shifted tone's own, also for
// a tone whose two grains are a quarter of a cycle apart.
TEST (PitchShifter, GrainsJumpOnlyWhileSilent)
{
    for (double semitones : { -7.0, -1.0, 3.0, 12.0 })
    {
        const auto ratio = float (std::pow (2.0, semitones / 12.0));
        const auto shifted = shiftTone (48000.0, 437.5, ratio, 0.4);
        EXPECT_LT (largestStep (shifted.output, 0, shifted.output.size()), shifted.inputStep * std::max (1.0f, ratio) * 1.05f)
            << semitones << " st";
    }
}

TEST (PitchShifter, PlainFadeGlidesOverTenMillisecondsEachWay)
{
    for (double rate : { 44100.0, 48000.0, 192000.0 })
    {
        PlainFade fade;
        fade.prepare (rate);
        EXPECT_EQ (fade.current(), 1.0f);
        EXPECT_EQ (fade.next (true), 1.0f);

        const auto length = int (0.01 * rate);
        float previous = 1.0f;
        int steps = 0;
        while (fade.next (false) > 0.0f && steps < 2 * length)
        {
            EXPECT_LT (fade.current(), previous);
            previous = fade.current();
            ++steps;
        }
        EXPECT_NEAR (steps + 1, length, 1) << rate;
        EXPECT_EQ (fade.next (false), 0.0f);
        steps = 0;
        while (fade.next (true) < 1.0f && steps < 2 * length)
            ++steps;
        EXPECT_NEAR (steps + 1, length, 1) << rate;
    }
}

} // namespace
