#include "instrument_engine.h"

#include "engines/maths/maths.h"
#include "oscillator_blocks.h"

#include <algorithm>
#include <cmath>

// Product 59: four decaying modes of a struck tine. The fundamental is phase
// modulated by the second mode, harder the harder the key is struck, so loud notes
// are brighter as well as louder; the sum then drives a pickup saturator and a
// tremolo shared by all voices.
namespace vesksuite
{
namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double modeRatio[4] = { 1.0, 2.0, 3.98, 7.03 };

enum PianoParameter
{
    decayTime = 2,
    tone = 5,
    tine = 6,
    inharmonicity = 7,
    tremoloDepth = 9,
    pickupDrive = 10,
};

} // namespace

// The modes of one voice up to the fundamental's sine: the upper modes' terms,
// the fundamental's argument and amplitude (0 when it is above the limit). The
// phases move on.
InstrumentEngine::PianoModes InstrumentEngine::pianoModes (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const double t = v.time;
    const double decay = p[decayTime];
    const double limit = 0.45 * sampleRate;
    const double dt = 1.0 / sampleRate;

    // Modes in order 0 to 3: the fundamental reads mode 1's phase before it moves.
    // The upper modes turn at steady frequencies: their sines come from rotations,
    // as do every mode's decay and the strike's.
    double frequency[4], step[4], upperSine[4] {};
    pianoModeSteps (p, f0, frequency, step);
    memo.bank (t, dt, v.phase + 1, step + 1, 3, upperSine + 1);

    PianoModes modes;
    for (int i = 0; i < 4; ++i)
    {
        if (frequency[i] < limit)
        {
            const auto amplitude = static_cast<float> (memo.decays[i] (t, decay / (1.0 + 1.8 * i), dt));
            if (i == 0)
            {
                // Within 2 pi + 2 radians: the strike's offset is at most 2.
                const double offset = 2.0 * p[tine] * v.velocity * upperSine[1] * memo.decays[4] (t, 1.0 / 6.0, dt);
                modes.fundamentalArgument = static_cast<float> (twoPi * v.phase[0] + offset);
                modes.fundamentalAmplitude = amplitude;
            }
            else
            {
                const float weight = p[tine] * p[tone] / static_cast<float> (i + 1);
                modes.upper[i - 1] = static_cast<float> (upperSine[i]) * weight * amplitude;
            }
        }
        // A mode above the limit stays silent but keeps its phase running.
        instrumentblocks::advancePhase (v.phase[i], step[i]);
    }
    return modes;
}

// Each mode's frequency and its phase step per frame, held at the limit.
void InstrumentEngine::pianoModeSteps (const float* p, double f0, double (&frequency)[4], double (&step)[4]) const noexcept
{
    const double limit = 0.45 * sampleRate;
    for (int i = 0; i < 4; ++i)
    {
        frequency[i] = (1.0 + i * i * static_cast<double> (p[inharmonicity])) * modeRatio[i] * f0;
        step[i] = std::min (frequency[i], limit) / sampleRate;
    }
}

// A silent voice's modes run on as they would sounding, so the sound is where it
// would be when the sustain rises.
void InstrumentEngine::advancePianoPhases (Voice& v, const float* p, double f0) const noexcept
{
    double frequency[4], step[4];
    pianoModeSteps (p, f0, frequency, step);
    for (int i = 0; i < 4; ++i)
        instrumentblocks::advancePhase (v.phase[i], step[i]);
}

// Id 59's pool: each voice's modes, then the fundamentals' sines and the pickups of
// all voices side by side, so that their chains overlap; then the tremolo and the
// place of each voice, added in pool order. A voice alone takes the same steps.
void InstrumentEngine::renderPianoVoices (Voice* const* v, VoiceMemo* const* memo, const double* f0, int count,
                                          const float* p, VoiceOutput* out)
{
    PianoModes modes[voiceCount];
    for (int k = 0; k < count; ++k)
        modes[k] = pianoModes (*v[k], *memo[k], p, f0[k]);

    const float drive = p[pickupDrive];
    float y[voiceCount];
    for (int k = 0; k < count; ++k)
    {
        const auto& m = modes[k];
        const float sum = ((maths::sinNearestSmall (m.fundamentalArgument) * m.fundamentalAmplitude + m.upper[0]) + m.upper[1])
                        + m.upper[2];
        y[k] = maths::tanh ((drive + 1.0f) * sum) / (0.5f * drive + 1.0f);
    }

    const float tremolo = 1.0f - (0.5f * lfoSine() + 0.5f) * p[tremoloDepth];
    for (int k = 0; k < count; ++k)
    {
        // A quarter of the way to each side per five octaves from middle C.
        const float pan = static_cast<float> (v[k]->note - 60) * 0.25f / 60.0f;
        out[k] = { tremolo * y[k], pan };
    }
}

} // namespace vesksuite
