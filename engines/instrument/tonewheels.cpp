/*
 * Each wheel's phase is held as a base plus a count of frames since, and the heard wheels also
 * carry a running rotation that gives the output. step reads and turns the rotations, while a
 * change of pitch or of the heard set goes back to the bases and seeds the rotations anew. prepare
 * comes first: it keeps the pointer to the frequency table, which must stay valid for later bends.
 */
#include "tonewheels.h"

#include "engines/maths/maths.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vesksuite
{

void Tonewheels::prepare (const double* noteFrequency, double rate)
{
    frequency = noteFrequency;
    sampleRate = rate;
    std::fill (std::begin (basePhase), std::end (basePhase), 0.0);
    std::fill (std::begin (heardFlag), std::end (heardFlag), false);
    framesSinceBase = 0;
    // With no wheel listed, step writes nothing until hear passes a set with a wheel in it.
    heardCount = 0;
    bentBy = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double f = frequency[i];
        audible[i] = f < 0.45 * sampleRate;
        phaseStep[i] = f / sampleRate;
    }
}

// Brings every base phase up to now: the frames' steps at once, then the whole
// turns off.
void Tonewheels::rebase() noexcept
{
    const auto frames = static_cast<double> (framesSinceBase);
    for (int i = 0; i < count; ++i)
    {
        const double p = basePhase[i] + frames * phaseStep[i];
        // For example, 0.9 after 3 frames of 0.25 is 1.65, kept as 0.65.
        basePhase[i] = p - std::floor (p);
    }
    framesSinceBase = 0;
}

void Tonewheels::bend (double semitones)
{
    if (semitones == bentBy)
        return;
    // The frames so far ran at the old steps, so they are folded in before phaseStep changes;
    // otherwise the phases would jump.
    rebase();
    bentBy = semitones;
    const double factor = maths::exp2 (semitones / 12.0);
    for (int i = 0; i < count; ++i)
    {
        const double f = frequency[i] * factor;
        audible[i] = f < 0.45 * sampleRate;
        phaseStep[i] = f / sampleRate;
    }
    seedHeard();
}

void Tonewheels::restart() noexcept
{
    std::fill (std::begin (basePhase), std::end (basePhase), 0.0);
    framesSinceBase = 0;
    seedHeard();
}

void Tonewheels::hear (const bool* heard)
{
    if (std::equal (heard, heard + count, heardFlag))
        return;
    std::copy (heard, heard + count, heardFlag);
    rebase();
    seedHeard();
}

// Each wheel heard starts its rotation from its phase now (the bases are current).
void Tonewheels::seedHeard()
{
    heardCount = 0;
    for (int i = 0; i < count; ++i)
    {
        if (! heardFlag[i])
            continue;
        const int j = heardCount++;
        heardWheel[j] = i;
        cosine[j] = maths::cosCycles (basePhase[i]);
        sine[j] = maths::sinCycles (basePhase[i]);
        turnCosine[j] = maths::cosCycles (phaseStep[i]);
        turnSine[j] = maths::sinCycles (phaseStep[i]);
        gain[j] = audible[i] ? 1.0f : 0.0f;
    }
    framesLeft = reseedFrames;
}

void Tonewheels::step (float* values) noexcept
{
    if (framesLeft-- <= 0)
    {
        rebase();
        seedHeard();
        // This frame uses one of the new 1024, so timed reseeds fall 1024 frames apart.
        --framesLeft;
    }
    // Entries of wheels not heard keep their old values.
    for (int j = 0; j < heardCount; ++j)
        values[heardWheel[j]] = static_cast<float> (sine[j]) * gain[j];
    for (int j = 0; j < heardCount; ++j)
    {
        // Both old values are needed for both results, so they are copied before either is
        // overwritten.
        const double c = cosine[j], s = sine[j];
        cosine[j] = c * turnCosine[j] - s * turnSine[j];
        sine[j] = s * turnCosine[j] + c * turnSine[j];
    }
    ++framesSinceBase;
}

} // namespace vesksuite
