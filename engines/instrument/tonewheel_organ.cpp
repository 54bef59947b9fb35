#include "instrument_engine.h"

#include <cmath>

// Product 60: nine drawbars read the engine's shared tonewheels, so two keys that
// use the same wheel add it in phase, as on the instrument. Percussion adds a
// decaying second or third harmonic, leakage a trace of the wheel a semitone up.
namespace vesksuite
{
namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;

// Wheel offsets from the key of 16', 5 1/3', 8', 4', 2 2/3', 2', 1 3/5', 1 1/3', 1';
// wheel k + 12 sounds the key's own pitch.
constexpr int drawbarWheel[9] = { 0, 19, 12, 24, 31, 36, 40, 43, 48 };

enum OrganParameter
{
    firstDrawbar = 5,
    percussionLevel = 14,
    percussionHarmonic = 15,
    percussionDecay = 16,
    leakage = 17,
    rotaryDepth = 19,
};

// 3 dB per step, 1 at setting 8; below setting 1 the bar also fades linearly to 0.
float drawbarGain (float setting)
{
    if (setting <= 0.0f)
        return 0.0f;
    const auto gain = static_cast<float> (std::pow (10.0, (setting - 8.0) * 0.15));
    return setting < 1.0f ? gain * setting : gain;
}

} // namespace

VoiceOutput InstrumentEngine::renderOrganVoice (Voice& v, VoiceMemo&, const float* p, double)
{
    const int k = v.note;
    const float* wheel = tonewheelValue + k;

    float bars = 0.0f;
    for (int i = 0; i < 9; ++i)
        bars += drawbarGain (p[firstDrawbar + i]) * wheel[drawbarWheel[i]];

    const float harmonic = p[percussionHarmonic] < 2.5f ? wheel[24] : wheel[31];
    const float percussion = p[percussionLevel] * static_cast<float> (std::exp (-v.time / p[percussionDecay])) * harmonic;
    const float leak = p[leakage] * wheel[13];

    // Every voice swings with the one rotary LFO.
    const float pan = 0.7f * p[rotaryDepth] * static_cast<float> (std::sin (twoPi * lfoPhase));
    return { (bars + percussion + leak) * 0.23f, pan };
}

} // namespace vesksuite
