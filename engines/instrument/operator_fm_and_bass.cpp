#include "instrument_engine.h"

#include "engines/maths/maths.h"
#include "oscillator_blocks.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// The sine of the operator's argument in single precision, the nearest float to
// the true sine: with the feedback loop near its edge of stability, a unit in the
// last place of a few operator outputs would wander through the whole note.
// The argument stays within 2 pi + 8 radians (a phase below a cycle and an index
// of at most 8 radians times an operator output, or a feedback of at most 2), far
// inside the range the unguarded form serves.
//
// The sine is taken of the magnitude and given the argument's sign (the routine is
// exactly odd), so that neither the argument's rounding to single precision nor the
// output's meets a widening back to double directly. GCC 12, vectorising the
// lanes below two at a time, folds such a narrowing and widening of a float pair
// into nothing, keeping the double it should have rounded; the bits then depend on
// which lanes it happened to pair (a Windows build differed from a Linux one).
float operatorSine (double argument) noexcept
{
    const std::uint32_t bits = maths::bits::of (static_cast<float> (argument));
    const float magnitude = maths::sinNearestSmall (maths::bits::toFloat (bits & 0x7fffffffu));
    return maths::bits::toFloat (maths::bits::of (magnitude) ^ (bits & 0x80000000u));
}
using instrumentblocks::advancePhase;

constexpr int lanes = InstrumentEngine::operatorLanes;

// The operator graph of several voices, lane by lane, for the two sub-samples of
// a frame: plain arithmetic on arrays, so that the lanes' chains of sines overlap
// and the compiler runs two lanes to an instruction where it can. The sine of operator 2 alone (for the pairs) is given, per
// sub-sample.
struct OperatorLanes
{
    double phase[4][lanes] {}, step[4][lanes] {};
    double m2[lanes] {}, m3[lanes] {}, m4[lanes] {};
    double alone[2][lanes] {};
    double s[lanes] {};
    float fb[lanes] {};
};

void runOperatorLanes (OperatorLanes& x, float feedback, float algorithm) noexcept
{
    for (int sub = 0; sub < 2; ++sub)
    {
        float o4[lanes], o3[lanes], o2[lanes], chain[lanes];
        for (int k = 0; k < lanes; ++k)
            o4[k] = operatorSine (twoPi * x.phase[3][k] + feedback * x.fb[k]);
        for (int k = 0; k < lanes; ++k)
            o3[k] = operatorSine (twoPi * x.phase[2][k] + x.m4[k] * o4[k]);
        for (int k = 0; k < lanes; ++k)
            o2[k] = operatorSine (twoPi * x.phase[1][k] + x.m3[k] * o3[k]);
        for (int k = 0; k < lanes; ++k)
            chain[k] = operatorSine (twoPi * x.phase[0][k] + x.m2[k] * o2[k]);
        // At the pure chain the pairs weigh exactly nothing (every operator output
        // is finite): their sines are skipped.
        if (algorithm != 0.0f)
        {
            for (int k = 0; k < lanes; ++k)
            {
                const float pair = operatorSine (twoPi * x.phase[0][k] + x.m2[k] * x.alone[sub][k]);
                x.s[k] += 0.5 * (chain[k] + algorithm * ((pair + o3[k]) / 2.0f - chain[k]));
            }
        }
        else
        {
            for (int k = 0; k < lanes; ++k)
                x.s[k] += 0.5 * chain[k];
        }
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < lanes; ++k)
                advancePhase (x.phase[i][k], x.step[i][k]);
        for (int k = 0; k < lanes; ++k)
            x.fb[k] = o4[k];
    }
}

} // namespace

// Id 57: four operators at twice the sample rate, blending from the chain
// 4 -> 3 -> 2 -> 1 (with feedback on 4) to the two pairs 2 -> 1 and 4 -> 3. Each
// voice's chain of sines depends step by step on itself, so several voices run
// side by side in lanes: every step is taken for all lanes before the next. A lane
// works exactly as a voice alone would; unused lanes idle on silence.
void InstrumentEngine::renderOperatorVoices (Voice* const* v, VoiceMemo* const* memo, const double* f0, int count,
                                             const float* p, float* samples)
{
    const float feedback = p[12], algorithm = p[13], modDecay = p[14], modSustain = p[15];
    OperatorLanes x;
    for (int k = 0; k < count; ++k)
    {
        auto& m = *memo[k];
        const double e = (1.0 - modSustain) * m.decays[0] (v[k]->time, modDecay, 1.0 / sampleRate) + modSustain;
        x.m2[k] = p[9] * e;
        x.m3[k] = p[10] * e;
        x.m4[k] = p[11] * e;

        // The operators' steps move with the pitch and the ratios alone.
        if (f0[k] != m.operatorInputs[0] || p[5] != m.operatorInputs[1] || p[6] != m.operatorInputs[2]
            || p[7] != m.operatorInputs[3] || p[8] != m.operatorInputs[4])
        {
            m.operatorInputs[0] = f0[k];
            for (int i = 0; i < 4; ++i)
            {
                m.operatorInputs[1 + i] = p[5 + i];
                m.operatorStep[i] = std::min (0.8 * sampleRate, p[5 + i] * f0[k]) / (2.0 * sampleRate);
            }
        }
        for (int i = 0; i < 4; ++i)
        {
            x.phase[i][k] = v[k]->phase[i];
            x.step[i][k] = m.operatorStep[i];
        }
        x.fb[k] = v[k]->feedbackSample;

        // Operator 2 alone turns at a steady step: its sine is a rotation, at the
        // phases of both sub-samples.
        if (algorithm != 0.0f)
        {
            double phase2 = x.phase[1][k];
            x.alone[0][k] = m.operatorTwo (phase2, x.step[1][k]);
            advancePhase (phase2, x.step[1][k]);
            x.alone[1][k] = m.operatorTwo (phase2, x.step[1][k]);
        }
    }

    runOperatorLanes (x, feedback, algorithm);

    for (int k = 0; k < count; ++k)
    {
        for (int i = 0; i < 4; ++i)
            v[k]->phase[i] = x.phase[i][k];
        v[k]->feedbackSample = x.fb[k];
        samples[k] = static_cast<float> (x.s[k]);
    }
}

// Id 62: a sine whose pitch drops onto the note, with a noise click, driven, at
// twice the sample rate.
VoiceOutput InstrumentEngine::renderPitchDropBass (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const float drive = p[9], click = p[10];
    const double frequency = pitchDropFrequency (v, memo, p, f0);
    const double c = memo.decays[1] (v.time, 0.004, 1.0 / sampleRate);

    double s = 0.0;
    for (int sub = 0; sub < 2; ++sub)
    {
        const double y = maths::sinCycles (v.phase[0]);
        advancePhase (v.phase[0], frequency / (2.0 * sampleRate));
        const float w = nextNoise();
        s += 0.5 * maths::tanh ((drive + 1.0) * (w * click * c + y));
    }
    return { (float) s, 0.0f };
}

// The frequency the drop has reached at the voice's time.
double InstrumentEngine::pitchDropFrequency (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const float tune = p[5], drop = p[6], dropDecay = p[7];
    const double k = maths::exp2 ((tune + drop * memo.decays[0] (v.time, dropDecay, 1.0 / sampleRate)) / 12.0);
    return std::min (0.44 * sampleRate, k * f0);
}

// A silent bass runs its phase on as it would sounding, and the shared noise takes
// its two steps, so that later notes hear the same noise.
void InstrumentEngine::advancePitchDropBass (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const double frequency = pitchDropFrequency (v, memo, p, f0);
    for (int sub = 0; sub < 2; ++sub)
    {
        advancePhase (v.phase[0], frequency / (2.0 * sampleRate));
        nextNoise();
    }
}

} // namespace vesksuite
