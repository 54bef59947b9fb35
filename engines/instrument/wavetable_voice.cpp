#include "instrument_engine.h"

#include "engines/maths/maths.h"
#include "oscillator_blocks.h"

#include <algorithm>
#include <cmath>

// Product 58: one cycle per table row, synthesised additively at prepare from three
// harmonic recipes. A voice morphs between two families and two neighbouring
// spectra, and reads the two band-limit levels around its pitch so that no
// harmonic it plays reaches 0.45 of the rate.
namespace vesksuite
{
namespace
{

constexpr int harmonicCount = 128;
constexpr int rowLength = 1024;

// Harmonic amplitudes a[1..128] of one spectrum of one family (a[0] unused).
void harmonicRecipe (int family, int spectrum, double (&a)[harmonicCount + 1])
{
    a[0] = 0.0;
    const double j = spectrum;
    for (int k = 1; k <= harmonicCount; ++k)
    {
        const double kk = k;
        switch (family)
        {
            case 0:
                a[k] = (1.0 + 0.35 * maths::cos ((0.3 * j + 0.6) * kk)) * maths::pow (1.0 / kk, 0.45 * j + 1.2);
                break;
            case 1:
            {
                const double h = k % 2 == 1 ? 1.0 : 0.12;
                a[k] = (0.6 + 0.4 * maths::cos (0.7 * kk + j)) * h * maths::exp (-kk / (14.0 * j + 8.0)) / std::sqrt (kk);
                break;
            }
            default:
            {
                // A formant bump that moves up by five harmonics per spectrum.
                const double e = (kk - 5.0 * j - 3.0) / 3.0;
                a[k] = (maths::exp (-e * e) + 0.2) * maths::pow (1.0 / kk, 1.1);
                break;
            }
        }
    }
}

struct LevelChoice
{
    int level;
    int next;
    float blend;
};

LevelChoice chooseLevel (double f0, double sampleRate)
{
    const double y = 128.0 * f0 / (0.45 * sampleRate);
    if (y <= 1.0)
        return { 1, 2, 0.0f };
    const double lf = maths::log2 (y) + 1.0;
    if (lf > 7.0)
        return { 7, 7, 0.0f };
    const int level = static_cast<int> (lf);
    return { level, std::min (level + 1, 7), static_cast<float> (lf - level) };
}

} // namespace

// Every level shares one normalisation, so a level with fewer harmonics is quieter
// by their share. The levels are the running sum over the harmonics in ascending
// order, stored as the sum passes 128 >> L.
void InstrumentEngine::buildWavetables()
{
    // sin (2 pi k / 1024): every harmonic of every sample is one of these.
    std::array<double, rowLength> rowSine;
    for (int k = 0; k < rowLength; ++k)
        rowSine[static_cast<std::size_t> (k)] = maths::sinCycles (static_cast<double> (k) / rowLength);

    for (int family = 0; family < 3; ++family)
    {
        for (int spectrum = 0; spectrum < 3; ++spectrum)
        {
            double a[harmonicCount + 1];
            harmonicRecipe (family, spectrum, a);
            double total = 0.0;
            for (int k = 1; k <= harmonicCount; ++k)
                total += std::fabs (a[k]);

            auto* rows = &wavetables[static_cast<std::size_t> ((family * 3 + spectrum) * 8)];
            for (int n = 0; n < rowLength; ++n)
            {
                double sum = 0.0;
                int level = 7;
                for (int m = 1; m <= harmonicCount; ++m)
                {
                    // Harmonic m at sample n is m n cycles of the row, whole turns off.
                    sum += a[m] * rowSine[(m * n) % rowLength];
                    if (m == (harmonicCount >> level))
                    {
                        rows[level][n] = static_cast<float> (sum / total);
                        --level;
                    }
                }
            }
            for (int level = 0; level < 8; ++level)
                rows[level][rowLength] = rows[level][0];
        }
    }
}

// The family and spectrum blends are the same for every voice of a frame: they
// are chosen once per frame, before the voices.
void InstrumentEngine::prepareWavetableFrame (const float* p)
{
    const float tableFamily = p[5];
    const float position = p[6];
    const float warp = p[7];
    const float scanDepth = p[11];

    auto& table = played.table;
    table.family = std::min (static_cast<int> (tableFamily), 1);
    table.familyBlend = tableFamily - static_cast<float> (table.family);

    const float lfo = lfoSine();
    auto& scan = played.scanInputs;
    if (lfo != scan[0] || position != scan[1] || scanDepth != scan[2] || warp != scan[3])
    {
        scan[0] = lfo;
        scan[1] = position;
        scan[2] = scanDepth;
        scan[3] = warp;
        const float pos = std::clamp (position + scanDepth * lfo, 0.0f, 1.0f);
        const float w = maths::pow (pos, maths::exp2 (2.0f * warp - 1.0f));
        played.scanX = 2.0f * w;
    }
    const float x = played.scanX;
    table.spectrum = std::min (static_cast<int> (x), 1);
    table.spectrumBlend = x - static_cast<float> (table.spectrum);
}

VoiceOutput InstrumentEngine::renderWavetableVoice (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const float cutoff = p[8];
    const float resonance = p[9];

    // The levels follow the pitch alone.
    if (f0 != memo.tableFrequency)
    {
        const auto choice = chooseLevel (f0, sampleRate);
        memo.tableFrequency = f0;
        memo.tableLevel = choice.level;
        memo.tableNext = choice.next;
        memo.tableBlend = choice.blend;
    }
    const LevelChoice choice { memo.tableLevel, memo.tableNext, memo.tableBlend };
    const int fam = played.table.family, spec = played.table.spectrum;
    const float famBlend = played.table.familyBlend, specBlend = played.table.spectrumBlend;

    const double r = static_cast<double> (rowLength) * v.phase[0];
    const int i = static_cast<int> (r);
    const float d = static_cast<float> (r - i);
    const auto read = [i, d] (const float* row) { return row[i] + (row[i + 1] - row[i]) * d; };
    const auto mip = [&] (int family, int spectrum) {
        const auto* rows = &wavetables[static_cast<std::size_t> ((family * 3 + spectrum) * 8)];
        const float a = read (rows[choice.level].data());
        const float b = read (rows[choice.next].data());
        return a + (b - a) * choice.blend;
    };
    const auto morph = [&] (int family) {
        return (1.0f - specBlend) * mip (family, spec) + specBlend * mip (family, spec + 1);
    };
    const float u0 = morph (fam);
    // On a family of its own the other weighs exactly nothing (every table value is
    // finite): its four rows are not read.
    float sample = u0;
    if (famBlend != 0.0f)
    {
        const float u1 = morph (fam + 1);
        sample = u0 + (u1 - u0) * famBlend;
    }

    instrumentblocks::advancePhase (v.phase[0], f0 / sampleRate);

    return { stateVariableLowPass (v, memo, sample, cutoff, resonance), 0.0f };
}

} // namespace vesksuite
