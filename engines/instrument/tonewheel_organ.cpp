#include "instrument_engine.h"

#include "engines/maths/maths.h"

#include <algorithm>
#include <cmath>

// Product 60: nine drawbars read the engine's shared tonewheels, so two keys that
// use the same wheel add it in phase, as on the instrument. Percussion adds a
// decaying second or third harmonic, leakage a trace of the wheel a semitone up.
namespace vesksuite
{
namespace
{

// Wheel offsets from the key of 16', 5 1/3', 8', 4', 2 2/3', 2', 1 3/5', 1 1/3', 1';
// wheel k + 12 sounds the key's own pitch.
constexpr int drawbarWheel[9] = { 0, 19, 12, 24, 31, 36, 40, 43, 48 };
constexpr int secondHarmonicWheel = 24;
constexpr int thirdHarmonicWheel = 31;
constexpr int leakageWheel = 13;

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
    const auto gain = static_cast<float> (maths::pow (10.0, (setting - 8.0) * 0.15));
    return setting < 1.0f ? gain * setting : gain;
}

int percussionWheel (const float* p)
{
    return p[percussionHarmonic] < 2.5f ? secondHarmonicWheel : thirdHarmonicWheel;
}

} // namespace

// A bar at 0, no percussion or no leakage adds exactly nothing, so the wheels they
// would read need not turn. The set changes only with the notes and with settings
// crossing 0, so it is chosen again only then.
void InstrumentEngine::prepareOrganFrame (const float* p)
{
    organBarCount = 0;
    std::uint32_t settings = 0;
    for (int i = 0; i < 9; ++i)
    {
        const float setting = p[firstDrawbar + i];
        if (setting != played.drawbarSetting[i])
        {
            played.drawbarSetting[i] = setting;
            played.drawbarGain[i] = drawbarGain (setting);
        }
        if (setting > 0.0f)
        {
            organBarWheel[organBarCount] = drawbarWheel[i];
            organBarGain[organBarCount++] = played.drawbarGain[i];
            settings |= 1u << i;
        }
    }
    settings |= (p[percussionLevel] > 0.0f ? 1u : 0u) << 9;
    settings |= (percussionWheel (p) == thirdHarmonicWheel ? 1u : 0u) << 10;
    settings |= (p[leakage] > 0.0f ? 1u : 0u) << 11;

    bool same = settings == organSettings;
    for (int i = 0; same && i < voiceCount; ++i)
        same = voices[i].note == organNotes[i];
    for (int i = 0; same && i < fadingSlots; ++i)
        same = fading[i].note == organNotes[voiceCount + i];
    if (same)
        return;

    organSettings = settings;
    bool heard[tableNotes] {};
    const auto mark = [&] (int slot, const Voice& v) {
        organNotes[slot] = v.note;
        if (v.note < 0)
            return;
        for (int i = 0; i < organBarCount; ++i)
            heard[v.note + organBarWheel[i]] = true;
        if (p[percussionLevel] > 0.0f)
            heard[v.note + percussionWheel (p)] = true;
        if (p[leakage] > 0.0f)
            heard[v.note + leakageWheel] = true;
    };
    for (int i = 0; i < voiceCount; ++i)
        mark (i, voices[i]);
    for (int i = 0; i < fadingSlots; ++i)
        mark (voiceCount + i, fading[i]);
    wheels.hear (heard);
}

VoiceOutput InstrumentEngine::renderOrganVoice (Voice& v, VoiceMemo&, const float* p, double)
{
    const float* wheel = tonewheelValue + v.note;

    // The bars' gains are the same for every voice (prepareOrganFrame).
    float bars = 0.0f;
    for (int i = 0; i < organBarCount; ++i)
        bars += organBarGain[i] * wheel[organBarWheel[i]];

    float percussion = 0.0f;
    if (p[percussionLevel] > 0.0f)
        percussion = p[percussionLevel] * static_cast<float> (played.decays (v.time, p[percussionDecay])) * wheel[percussionWheel (p)];
    const float leak = p[leakage] > 0.0f ? p[leakage] * wheel[leakageWheel] : 0.0f;

    // Every voice swings with the one rotary LFO.
    const float pan = 0.7f * p[rotaryDepth] * lfoSine();
    return { (bars + percussion + leak) * 0.23f, pan };
}

} // namespace vesksuite
