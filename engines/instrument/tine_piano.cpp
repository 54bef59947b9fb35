#include "instrument_engine.h"

#include "engines/maths/maths.h"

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

VoiceOutput InstrumentEngine::renderTinePianoVoice (Voice& v, VoiceMemo&, const float* p, double f0)
{
    const double t = v.time;
    const double decay = p[decayTime];
    const double limit = 0.45 * sampleRate;

    // The decays depend on the voice's time alone: voices struck together share them.
    if (t != played.pianoTime || decay != played.pianoDecay)
    {
        played.pianoTime = t;
        played.pianoDecay = decay;
        for (int i = 0; i < 4; ++i)
            played.modeAmplitude[i] = maths::exp (-(1.0 + 1.8 * i) * t / decay);
        played.strikeDecay = maths::exp (-6.0 * t);
    }

    // Modes in order 0 to 3: the fundamental reads mode 1's phase before it moves.
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const double frequency = (1.0 + i * i * static_cast<double> (p[inharmonicity])) * modeRatio[i] * f0;
        if (frequency < limit)
        {
            const double amplitude = played.modeAmplitude[i];
            double offset = 0.0;
            float weight = 1.0f;
            if (i == 0)
                offset = 2.0 * p[tine] * v.velocity * maths::sinCycles (v.phase[1]) * played.strikeDecay;
            else
                weight = p[tine] * p[tone] / static_cast<float> (i + 1);
            sum += maths::sinNearest (static_cast<float> (twoPi * v.phase[i] + offset)) * weight * static_cast<float> (amplitude);
        }
        // A mode above the limit stays silent but keeps its phase running.
        v.phase[i] += std::min (frequency, limit) / sampleRate;
        v.phase[i] -= std::floor (v.phase[i]);
    }

    const float drive = p[pickupDrive];
    const float y = maths::tanh ((drive + 1.0f) * sum) / (0.5f * drive + 1.0f);
    const float tremolo = 1.0f - (0.5f * lfoSine() + 0.5f) * p[tremoloDepth];
    // A quarter of the way to each side per five octaves from middle C.
    const float pan = static_cast<float> (v.note - 60) * 0.25f / 60.0f;
    return { tremolo * y, pan };
}

} // namespace vesksuite
