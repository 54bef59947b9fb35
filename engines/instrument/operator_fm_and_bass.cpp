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
float operatorSine (double argument) noexcept
{
    return maths::sinNearest (static_cast<float> (argument));
}
} // namespace

using instrumentblocks::advancePhase;

// Id 57: four operators at twice the sample rate, blending from the chain
// 4 -> 3 -> 2 -> 1 (with feedback on 4) to the two pairs 2 -> 1 and 4 -> 3.
VoiceOutput InstrumentEngine::renderOperatorFm (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const float feedback = p[12], algorithm = p[13], modDecay = p[14], modSustain = p[15];
    const double e = (1.0 - modSustain) * memo.decays[0] (v.time, modDecay, 1.0 / sampleRate) + modSustain;
    const double m2 = p[9] * e, m3 = p[10] * e, m4 = p[11] * e;

    // The operators' steps move with the pitch and the ratios alone.
    if (f0 != memo.operatorInputs[0] || p[5] != memo.operatorInputs[1] || p[6] != memo.operatorInputs[2]
        || p[7] != memo.operatorInputs[3] || p[8] != memo.operatorInputs[4])
    {
        memo.operatorInputs[0] = f0;
        for (int i = 0; i < 4; ++i)
        {
            memo.operatorInputs[1 + i] = p[5 + i];
            memo.operatorStep[i] = std::min (0.8 * sampleRate, p[5 + i] * f0) / (2.0 * sampleRate);
        }
    }
    const double* increment = memo.operatorStep;

    double* ph = v.phase;
    float fb = v.feedbackSample;
    double s = 0.0;
    for (int sub = 0; sub < 2; ++sub)
    {
        const float o4 = operatorSine (twoPi * ph[3] + feedback * fb);
        const float o3 = operatorSine (twoPi * ph[2] + m4 * o4);
        const float o2 = operatorSine (twoPi * ph[1] + m3 * o3);
        const float chain = operatorSine (twoPi * ph[0] + m2 * o2);
        // At the pure chain the pairs weigh exactly nothing (every operator output
        // is finite): their two sines are skipped.
        if (algorithm != 0.0f)
        {
            // Operator 2 alone turns at a steady step: its sine is a rotation.
            const float pair = operatorSine (twoPi * ph[0] + m2 * memo.sines[1] (ph[1], increment[1]));
            s += 0.5 * (chain + algorithm * ((pair + o3) / 2.0f - chain));
        }
        else
        {
            s += 0.5 * chain;
        }
        for (int i = 0; i < 4; ++i)
            advancePhase (ph[i], increment[i]);
        fb = o4;
    }
    v.feedbackSample = fb;
    return { (float) s, 0.0f };
}

// Id 62: a sine whose pitch drops onto the note, with a noise click, driven, at
// twice the sample rate.
VoiceOutput InstrumentEngine::renderPitchDropBass (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const float tune = p[5], drop = p[6], dropDecay = p[7], drive = p[9], click = p[10];
    const double dt = 1.0 / sampleRate;
    const double k = maths::exp2 ((tune + drop * memo.decays[0] (v.time, dropDecay, dt)) / 12.0);
    const double frequency = std::min (0.44 * sampleRate, k * f0);
    const double c = memo.decays[1] (v.time, 0.004, dt);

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

} // namespace vesksuite
