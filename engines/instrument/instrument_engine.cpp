#include "instrument_engine.h"

#include "engines/engine_rate.h"

#include <algorithm>
#include <cmath>

// Provisional frame on the keys branch, to be replaced by the shared engine.
namespace vesksuite
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

InstrumentEngine::InstrumentEngine (int id) : productId (id), descriptor (describeInstrumentProduct (id))
{
    for (int i = 0; i < descriptor.parameterCount; ++i)
        defaults[i] = descriptor.parameters[i].defaultValue;
    if (productId == 58)
        wavetables.assign (72, {});
}

int InstrumentEngine::drumKindFor (int note) noexcept
{
    constexpr int kinds[] = { 0, 0, 1, 1, 4, 1, 5, 2, 5, 2, 5, 3, 5, 5, 6, 5, 6, 6, 6, -1, 6, 7, 6, -1, 6 };
    return note < 35 || note > 59 ? -1 : kinds[note - 35];
}

float InstrumentEngine::nextNoise() noexcept
{
    auto n = noiseState;
    n ^= n << 13;
    n ^= n >> 17;
    n ^= n << 5;
    noiseState = n;
    return (float) (n >> 8) * 0x1p-23f - 1.0f;
}

void InstrumentEngine::prepare (double rate)
{
    sampleRate = engineRate (rate);
    for (auto& v : voices)
        freeVoice (v);
    ageCounter = 0;
    bendSemitones = 0.0;
    lfoPhase = 0.0;
    noiseState = 6464791u;
    for (int i = 0; i < tonewheelCount; ++i)
    {
        tonewheelPhase[i] = 0.0;
        tonewheelValue[i] = 0.0f;
        noteFrequency[i] = 440.0 * std::pow (2.0, (i - 12 - 69) / 12.0);
    }
    if (productId == 58)
        buildWavetables();
    prepared = true;
}

void InstrumentEngine::noteOn (int note, float velocity)
{
    if (note > 127 || note < 0 || ! std::isfinite (velocity))
        return;
    if (velocity <= 0.0f)
    {
        if (productId != 61)
            noteOff (note);
        return;
    }
    velocity = std::min (velocity, 1.0f);
    if (productId == 61)
    {
        if (drumKindFor (note) < 0)
            return;
        if (note == 42 || note == 44)
            for (auto& v : voices)
                if (v.note >= 0 && v.kind == 3)
                    freeVoice (v);
    }
    int chosen = -1;
    for (int i = 0; i < voiceCount && chosen < 0; ++i)
        if (voices[i].note == note)
            chosen = i;
    for (int i = 0; i < voiceCount && chosen < 0; ++i)
        if (voices[i].note < 0)
            chosen = i;
    if (chosen < 0)
    {
        chosen = 0;
        for (int i = 1; i < voiceCount; ++i)
        {
            const auto& a = voices[i];
            const auto& b = voices[chosen];
            if ((! a.gate && b.gate) || (a.gate == b.gate && a.stamp < b.stamp))
                chosen = i;
        }
    }
    auto& v = voices[chosen];
    freeVoice (v);
    v.note = note;
    v.gate = true;
    v.stage = 1;
    v.velocity = velocity;
    v.pitch = note;
    v.stamp = ++ageCounter;
    v.kind = productId == 61 ? drumKindFor (note) : 0;
}

void InstrumentEngine::noteOff (int note)
{
    if (note > 127 || productId == 61)
        return;
    for (auto& v : voices)
        if (v.note == note)
        {
            v.gate = false;
            v.stage = 4;
        }
}

void InstrumentEngine::reset()
{
    for (auto& v : voices)
        freeVoice (v);
    ageCounter = 0;
}

void InstrumentEngine::pitchBend (float semitones)
{
    bendSemitones = std::isfinite (semitones) ? std::clamp ((double) semitones, -48.0, 48.0) : 0.0;
}

float InstrumentEngine::stateVariableLowPass (Voice& v, VoiceMemo&, float x, double cutoff, float resonance)
{
    const double fc = std::min (std::max ((double) cutoff, 10.0), 0.42 * sampleRate);
    const auto G = (float) std::tan (3.14159265358979323846 * fc / sampleRate);
    const auto k = 2.0f - 1.85f * resonance;
    auto& s1 = v.filterState[0];
    auto& s2 = v.filterState[1];
    const auto band = (s1 + G * (x - s2)) / (1.0f + G * (G + k));
    const auto low = s2 + G * band;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    return low;
}

void InstrumentEngine::process (float& left, float& right, const float* values)
{
    left = right = 0.0f;
    if (! prepared || descriptor.parameterCount == 0)
        return;
    float p[maxParameters];
    for (int i = 0; i < descriptor.parameterCount; ++i)
    {
        const auto& spec = descriptor.parameters[i];
        const auto x = values != nullptr ? values[i] : defaults[i];
        p[i] = std::isfinite (x) ? std::min (spec.maximum, std::max (spec.minimum, x)) : spec.defaultValue;
    }
    double lfoRate = 0.0;
    if (productId == 58) lfoRate = p[10];
    if (productId == 59) lfoRate = p[8];
    if (productId == 60) lfoRate = p[18];
    lfoPhase += lfoRate / sampleRate;
    lfoPhase -= std::floor (lfoPhase);

    if (productId == 60)
    {
        const auto bend = std::pow (2.0, bendSemitones / 12.0);
        for (int i = 0; i < tonewheelCount; ++i)
        {
            const auto f = noteFrequency[i] * bend;
            tonewheelValue[i] = f < 0.45 * sampleRate ? (float) std::sin (twoPi * tonewheelPhase[i]) : 0.0f;
            tonewheelPhase[i] += f / sampleRate;
            tonewheelPhase[i] -= std::floor (tonewheelPhase[i]);
        }
    }

    for (int index = 0; index < voiceCount; ++index)
    {
        auto& v = voices[index];
        if (v.note < 0)
            continue;
        v.pitch = v.note;
        const auto f0 = std::min (0.44 * sampleRate, 440.0 * std::pow (2.0, (v.pitch + bendSemitones - 69.0) / 12.0));
        if (productId == 61)
        {
            const float velocity = v.velocity;
            const auto s = renderDrumVoice (v, p) * velocity;
            if (v.note >= 0)
                v.time += 1.0 / sampleRate;
            left += s * std::sqrt (0.5f);
            right += s * std::sqrt (0.5f);
            continue;
        }
        switch (v.stage)
        {
            case 1:
                v.level += (float) (1.0 / (p[1] * sampleRate));
                if (v.level >= 1.0f) { v.level = 1.0f; v.stage = 2; }
                break;
            case 2:
                v.level += (p[3] - v.level) * (float) (1.0 - std::exp (-6.0 / (p[2] * sampleRate)));
                if (std::fabs (v.level - p[3]) < 1e-5f) { v.level = p[3]; v.stage = 3; }
                break;
            case 3:
                v.level = p[3];
                break;
            case 4:
                v.level *= (float) std::exp (-9.0 / (p[4] * sampleRate));
                if (v.level < 1e-5f) { freeVoice (v); continue; }
                break;
            default:
                break;
        }
        VoiceOutput out;
        if (productId == 58) out = renderWavetableVoice (v, memos[index], p, f0);
        if (productId == 59) out = renderTinePianoVoice (v, memos[index], p, f0);
        if (productId == 60) out = renderOrganVoice (v, memos[index], p, f0);
        v.time += 1.0 / sampleRate;
        float s = out.sample;
        s *= v.level * v.velocity;
        left += std::sqrt ((1.0f - out.pan) / 2.0f) * s;
        right += std::sqrt ((1.0f + out.pan) / 2.0f) * s;
    }
    const auto gain = (float) std::pow (10.0, 0.05 * p[0]) * 0.35f;
    left *= gain;
    right *= gain;
}

} // namespace vesksuite
