/*
 * Checks the wavetable instrument at two depths: the stored tables, and the sound played from
 * them. Rows are addressed by family, spectrum and level, and the level decides how many harmonics
 * a row may hold. The table tests read rows straight from a prepared engine and compare them with
 * reference sums or project them onto single harmonics. The playing tests build a value vector and
 * a list of key events, render them, and measure the distance from a reference, the folded
 * harmonics or the pitch.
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

constexpr int wavetableId = 58;

// Positions in the value vector, used as the keys of valuesWith here, where voices_test.cpp uses
// names. They must match the engine's parameter order; a shifted number would silently set a
// different parameter.
enum WavetableParameter
{
    attack = 1,
    decay = 2,
    sustain = 3,
    release = 4,
    family = 5,
    position = 6,
    warp = 7,
    cutoff = 8,
    resonance = 9,
    scanRate = 10,
    scanDepth = 11,
};

// Covers 3 families, 3 spectra and 8 levels, 72 rows of 1024 samples and one guard sample each.
TEST (WavetableVoice, TablesHoldTheirHarmonicSums)
{
    InstrumentEngine engine (wavetableId);
    engine.prepare (48000.0);
    const auto& reference = ReferenceInstrument::sharedTables();
    for (int f = 0; f < 3; ++f)
        for (int j = 0; j < 3; ++j)
            for (int level = 0; level < 8; ++level)
            {
                // A sine sum starts at 0, and the guard sample repeats the start.
                EXPECT_EQ (engine.wavetableRow (f, j, level)[0], 0.0f);
                EXPECT_EQ (engine.wavetableRow (f, j, level)[1024], 0.0f);
                int mismatches = 0;
                // Counts the bad samples so that a wrong row gives one failure, not a thousand.
                // The test is a negated <= because a NaN fails each comparison and is thus
                // counted; a plain > would let it through.
                for (int n = 0; n <= 1024; ++n)
                    mismatches += ! (std::fabs (engine.wavetableRow (f, j, level)[n] - ReferenceInstrument::tableAt (reference, f, j, level, n))
                                     <= instrumentLiteralTolerance);
                EXPECT_EQ (mismatches, 0) << "family " << f << " spectrum " << j << " level " << level;
            }
}

// The top level holds the fundamental alone; each level below doubles the count,
// all on one normalisation, so the fundamental's share is the same on every level.
TEST (WavetableVoice, LevelsShareTheFundamentalAndHalveTheirHarmonics)
{
    InstrumentEngine engine (wavetableId);
    engine.prepare (48000.0);
    // Amplitude of the k-th sine in a row, by projection. Over 1024 samples a sine of amplitude A
    // multiplied by itself sums to 512 A, and the other whole harmonics cancel, so dividing by 512
    // gives A. The guard sample stays out, as it would count the start twice.
    const auto harmonic = [&] (int f, int j, int level, int k) {
        double sum = 0.0;
        for (int n = 0; n < 1024; ++n)
            sum += engine.wavetableRow (f, j, level)[n] * std::sin (2.0 * pi * k * n / 1024.0);
        return sum / 512.0;
    };
    for (int f = 0; f < 3; ++f)
        for (int level = 0; level < 8; ++level)
        {
            // Level 7, which holds the fundamental alone, serves as the yardstick for the other
            // levels.
            EXPECT_NEAR (harmonic (f, 0, level, 1), harmonic (f, 0, 7, 1), 1e-6) << f << " " << level;
            // The highest harmonic of a level: 128 at level 0, 16 at level 3, 1 at level 7.
            const int top = 128 >> level;
            if (f == 0) // the family whose harmonics all sound
                EXPECT_GT (std::fabs (harmonic (f, 0, level, top)), 1e-5) << level;
            // The first harmonic past the top must be absent, for example the 17th on level 3.
            // Level 0, with its top at 128, is left out.
            if (top < 128)
                EXPECT_NEAR (harmonic (f, 0, level, top + 1), 0.0, 1e-6) << f << " " << level;
        }
}

// One run against the reference. The notes sound together as a chord, and they are released
// halfway through the seconds.
struct Setting
{
    std::string name;
    double rate;
    std::vector<float> values;
    std::vector<int> notes;
    double seconds = 0.25;
};

// Held notes, a release, and the scan turning underneath: the engine's voice
// against the literal routine.
TEST (WavetableVoice, FollowsTheReference)
{
    const Setting settings[] = {
        { "defaults", 48000.0, defaultValues (wavetableId), { 48, 60, 67 } },
        { "family 1 alone", 48000.0, valuesWith (wavetableId, { { family, 1.0f } }), { 57 } },
        { "families 1 and 2 evenly", 48000.0, valuesWith (wavetableId, { { family, 1.5f } }), { 57 } },
        { "family 2 alone", 44100.0, valuesWith (wavetableId, { { family, 2.0f } }), { 57, 64 } },
        { "spectrum 0", 48000.0, valuesWith (wavetableId, { { position, 0.0f }, { scanDepth, 0.0f } }), { 45 } },
        { "spectrum 2", 48000.0, valuesWith (wavetableId, { { position, 1.0f }, { scanDepth, 0.0f } }), { 45 } },
        { "warp 0 and fast deep scan", 96000.0,
          valuesWith (wavetableId, { { warp, 0.0f }, { scanRate, 12.0f }, { scanDepth, 0.5f } }), { 40, 52 } },
        { "warp 1, resonant", 192000.0, valuesWith (wavetableId, { { warp, 1.0f }, { resonance, 1.0f }, { cutoff, 2000.0f } }),
          { 36, 84 } },
        { "lowest and highest notes", 44100.0, defaultValues (wavetableId), { 0, 21, 108, 120, 127 } },
        // Ten seconds, so that a drifting read position shows.
        { "ten seconds", 48000.0, valuesWith (wavetableId, { { sustain, 1.0f }, { scanRate, 2.0f }, { scanDepth, 0.5f } }),
          { 36, 67, 96 }, 10.0 },
    };
    for (const auto& s : settings)
    {
        // The default quarter second at 44.1 kHz gives 11025 frames, with the release at frame
        // 5512.
        const auto frames = static_cast<std::size_t> (s.seconds * s.rate);
        std::vector<NoteEvent> events;
        for (auto note : s.notes)
        {
            // Strike and release are pushed note by note, so with several notes the list is not
            // sorted by frame: two notes in 12000 frames give 0, 6000, 0, 6000.
            events.push_back ({ 0, note, 0.8f });
            events.push_back ({ frames / 2, note, 0.0f });
        }
        const auto run = playBesideReference (wavetableId, s.rate, frames, s.values, events);
        EXPECT_LE (run.worst, instrumentLiteralTolerance) << s.name;
        EXPECT_GT (peak (run.actual), 0.01f) << s.name;
    }
}

// Harmonics that a level holds above 0.45 of the rate would fold back below it;
// every note of the keyboard, at the lowest common rate, keeps them out.
TEST (WavetableVoice, NoHarmonicReachesTheFoldingRegion)
{
    const double rate = 44100.0;
    // A still spectrum, a high cutoff and full sustain give a steady tone, so that a component
    // found away from the harmonics is not caused by movement of the sound.
    const auto values = valuesWith (wavetableId, { { position, 0.0f }, { scanDepth, 0.0f }, { cutoff, 18000.0f },
                                                    { sustain, 1.0f } });
    // The first 2048 frames, about 46 ms, are left for the onset; the analysis takes the 4096
    // after them.
    const std::size_t first = 2048, count = 4096;
    for (int note = 24; note <= 127; note += 3)
    {
        const auto out = play (wavetableId, rate, first + count, values, { { 0, note, 1.0f } }).left;
        // The cap of 0.44 of the rate is 19404 Hz here, above the highest note tried, 126, at
        // about 11840 Hz.
        const double f0 = std::min (0.44 * rate, noteFrequency (note));
        const double fundamental = componentAt (out, first, count, f0, rate).amplitude;
        double worst = 0.0;
        for (int k = 2; k <= 128; ++k)
        {
            // Harmonics below 0.45 of the rate, 19845 Hz, may sound and are passed over. The loop
            // ends at 128, the most that a level holds.
            double f = k * f0;
            if (f < 0.45 * rate)
                continue;
            // Folding takes off the nearest multiple of the rate: a harmonic at 30000 Hz would be
            // heard at |30000 - 44100| = 14100 Hz.
            f = std::fabs (f - rate * std::round (f / rate)); // where it would land
            const double nearestHarmonic = f0 * std::round (f / f0);
            // The window resolves about 10.8 Hz, and six times that, some 65 Hz, is the distance
            // kept from a true harmonic, whose own skirt would otherwise be read as folding.
            if (std::fabs (f - nearestHarmonic) < 6.0 * rate / double (count) || f < 20.0)
                continue; // on top of a true harmonic: not measurable
            worst = std::max (worst, componentAt (out, first, count, f, rate).amplitude);
        }
        // The tiny addend keeps the logarithm finite: if no folded harmonic could be measured,
        // worst is 0 and the result is -600 dB.
        EXPECT_LT (20.0 * std::log10 (worst / fundamental + 1e-30), -75.0) << "note " << note;
    }
}

TEST (WavetableVoice, PitchIsWithinACentAtEveryRate)
{
    const auto values = valuesWith (wavetableId, { { sustain, 1.0f } });
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int note : { 28, 45, 60, 81, 100 })
        {
            const auto frames = static_cast<std::size_t> (0.6 * rate);
            const auto out = play (wavetableId, rate, frames, values, { { 0, note, 0.9f } }).mono();
            const auto window = static_cast<std::size_t> (0.1 * rate);
            // The offset, window and gap handed to measuredFrequency add up to 0.5 s, inside the
            // 0.6 s rendered. Lengthen the render if they grow.
            const auto gap = static_cast<std::size_t> (0.3 * rate);
            const double expected = noteFrequency (note);
            const double measured = measuredFrequency (out, window, window, gap, expected, rate);
            EXPECT_LT (std::fabs (cents (measured, expected)), 1.0) << rate << " Hz, note " << note;
        }
}

} // namespace
