#include "instrument_engine.h"

#include "engines/maths/maths.h"
#include "oscillator_blocks.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{
namespace
{
constexpr double pi = 3.14159265358979323846264338327950288;
constexpr double twoPi = 2.0 * pi;
} // namespace

using namespace instrumentblocks;

// Trapezoidal state-variable low-pass on the voice's two filter states; the
// tangent is worked out again only when the cut-off moves.
float InstrumentEngine::stateVariableLowPass (Voice& v, VoiceMemo& memo, float x, double cutoff, float resonance)
{
    const double fc = std::min (std::max (cutoff, 10.0), 0.42 * sampleRate);
    if (fc != memo.cutoff)
    {
        memo.cutoff = fc;
        memo.filterGain = (float) maths::tan (pi * fc / sampleRate);
    }
    const float g = memo.filterGain;
    const float k = 2.0f - 1.85f * resonance;
    float& s1 = v.filterState[0];
    float& s2 = v.filterState[1];
    const float band = (s1 + g * (x - s2)) / (1.0f + g * (g + k));
    const float low = s2 + g * band;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    return low;
}

// Id 55: two detuned saw/pulse oscillators with vibrato, into the filter whose
// cut-off follows the keyboard and the amplitude envelope; a place in the stereo
// field per note.
VoiceOutput InstrumentEngine::renderSubtractive (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const float shape = p[5], width = p[7], cutoff = p[8], resonance = p[9];
    const float filterEnvelope = p[10], tracking = p[11], depth = p[13], spread = p[14];

    // Vibrato and detune are the same for every voice of a frame.
    if (lfoPhase != frame.lfoPhase || depth != frame.depth)
    {
        frame.lfoPhase = lfoPhase;
        frame.depth = depth;
        frame.vibrato = maths::exp2 (maths::sinCycles (lfoPhase) * depth / 12.0);
    }
    if (p[6] != frame.detune)
    {
        frame.detune = p[6];
        frame.detuneFactor = maths::exp2 (p[6] / 2400.0);
    }
    const double f = f0 * frame.vibrato;
    const double c = frame.detuneFactor;

    float o[2];
    const double frequency[2] = { f / c, f * c };
    for (int i = 0; i < 2; ++i)
    {
        const double dt = phaseIncrement (frequency[i], sampleRate);
        const double saw = bandLimitedSaw (v.phase[i], dt);
        const double pulse = bandLimitedPulse (v.phase[i], width, dt);
        o[i] = (float) (saw + (pulse - saw) * shape);
        advancePhase (v.phase[i], dt);
    }
    const float x = (o[0] + o[1]) * 0.5f;

    // The sweep stands still while the level and the filter settings do (sustain).
    if (v.level != memo.sweepLevel || cutoff != memo.sweepInputs[0] || tracking != memo.sweepInputs[1]
        || filterEnvelope != memo.sweepInputs[2] || ! (memo.sweptCutoff == memo.sweptCutoff))
    {
        memo.sweepLevel = v.level;
        memo.sweepInputs[0] = cutoff;
        memo.sweepInputs[1] = tracking;
        memo.sweepInputs[2] = filterEnvelope;
        memo.sweptCutoff = cutoff * maths::exp2 ((v.note - 60) * (double) tracking / 12.0 + (double) v.level * filterEnvelope);
    }
    const float s = stateVariableLowPass (v, memo, x, memo.sweptCutoff, resonance);
    // The note's place moves with the spread alone.
    if (spread != memo.panSpread)
    {
        memo.panSpread = spread;
        memo.notePan = ((float) (v.note % 7) / 3.0f - 1.0f) * spread * 0.7f;
    }
    return { s, memo.notePan };
}

// Id 56: one saw/pulse oscillator and a square an octave down, driven, into the
// filter whose cut-off follows the amplitude envelope.
VoiceOutput InstrumentEngine::renderSoloLine (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const float shape = p[5], width = p[6], subLevel = p[7], cutoff = p[8], resonance = p[9];
    const float filterEnvelope = p[10], drive = p[12];

    const double dt = phaseIncrement (f0, sampleRate);
    const double saw = bandLimitedSaw (v.phase[0], dt);
    const double pulse = bandLimitedPulse (v.phase[0], width, dt);
    const float o = (float) (saw + (pulse - saw) * shape);
    advancePhase (v.phase[0], dt);

    const double subDt = phaseIncrement (f0 / 2.0, sampleRate);
    const float sub = (float) bandLimitedPulse (v.phase[1], 0.5, subDt);
    advancePhase (v.phase[1], subDt);

    const float x = maths::tanh ((o + sub * subLevel) / (subLevel + 1.0f) * (drive + 1.0f));
    if (v.level != memo.sweepLevel || cutoff != memo.sweepInputs[0] || filterEnvelope != memo.sweepInputs[2]
        || ! (memo.sweptCutoff == memo.sweptCutoff))
    {
        memo.sweepLevel = v.level;
        memo.sweepInputs[0] = cutoff;
        memo.sweepInputs[2] = filterEnvelope;
        memo.sweptCutoff = cutoff * maths::exp2 ((double) v.level * filterEnvelope);
    }
    return { stateVariableLowPass (v, memo, x, memo.sweptCutoff, resonance), 0.0f };
}

} // namespace vesksuite
