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

VoiceOutput InstrumentEngine::renderTinePianoVoice (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    const double t = v.time;
    const double decay = p[decayTime];
    const double limit = 0.45 * sampleRate;
    const double dt = 1.0 / sampleRate;

    // Modes in order 0 to 3: the fundamental reads mode 1's phase before it moves.
    // The upper modes turn at steady frequencies: their sines come from rotations,
    // as do every mode's decay and the strike's.
    double frequency[4], upperSine[4] {};
    for (int i = 0; i < 4; ++i)
        frequency[i] = (1.0 + i * i * static_cast<double> (p[inharmonicity])) * modeRatio[i] * f0;
    for (int i = 1; i < 4; ++i)
        if (frequency[i] < limit || i == 1)
            upperSine[i] = memo.sines[i] (v.phase[i], std::min (frequency[i], limit) / sampleRate);

    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        if (frequency[i] < limit)
        {
            const auto amplitude = static_cast<float> (memo.decays[i] (t, decay / (1.0 + 1.8 * i), dt));
            if (i == 0)
            {
                const double offset = 2.0 * p[tine] * v.velocity * upperSine[1] * memo.decays[4] (t, 1.0 / 6.0, dt);
                sum += maths::sinNearest (static_cast<float> (twoPi * v.phase[0] + offset)) * amplitude;
            }
            else
            {
                const float weight = p[tine] * p[tone] / static_cast<float> (i + 1);
                sum += static_cast<float> (upperSine[i]) * weight * amplitude;
            }
        }
        // A mode above the limit stays silent but keeps its phase running.
        instrumentblocks::advancePhase (v.phase[i], std::min (frequency[i], limit) / sampleRate);
    }

    const float drive = p[pickupDrive];
    const float y = maths::tanh ((drive + 1.0f) * sum) / (0.5f * drive + 1.0f);
    const float tremolo = 1.0f - (0.5f * lfoSine() + 0.5f) * p[tremoloDepth];
    // A quarter of the way to each side per five octaves from middle C.
    const float pan = static_cast<float> (v.note - 60) * 0.25f / 60.0f;
    return { tremolo * y, pan };
}

} // namespace vesksuite
