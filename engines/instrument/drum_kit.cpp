#include "instrument_engine.h"

#include "engines/maths/maths.h"
#include "oscillator_blocks.h"

#include <algorithm>
#include <cmath>

// Product 61: synthetic drums on the General MIDI percussion notes. Each hit renders
// from sine oscillators and filtered noise with its own decays, ignores note-offs
// and frees its voice once its sound has run out.
namespace vesksuite
{
namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;

enum DrumKind
{
    kick,
    snare,
    closedHat,
    openHat,
    clap,
    tom,
    metal,
    bell,
};

enum DrumParameter
{
    attack = 1,
    decay = 2,
    body = 3,
    tail = 4,
    kitPitch = 5,
    tone = 6,
    kickLevel = 7,
    snareLevel = 8,
    hatLevel = 9,
    clapLevel = 10,
    tomLevel = 11,
    metalLevel = 12,
};

// Inharmonic partials of the hats and metal, as ratios of their base frequency.
constexpr double metalRatio[6] = { 1.0, 1.342, 1.791, 2.137, 2.641, 3.173 };

} // namespace

float InstrumentEngine::renderDrumVoice (Voice& v, VoiceMemo& memo, const float* p)
{
    const double t = v.time;
    if (p[kitPitch] != played.kitPitch)
    {
        played.kitPitch = p[kitPitch];
        played.pitchFactor = maths::exp2 (p[kitPitch] / 12.0);
    }
    if (p[tone] != played.tone)
    {
        played.tone = p[tone];
        played.noiseCoefficient = static_cast<float> (1.0 - maths::exp (-twoPi * (10000.0 * p[tone] + 900.0) / sampleRate));
    }
    const double P = played.pitchFactor;
    const double D = (p[tail] + 0.5) * p[decay];
    const double limit = 0.45 * sampleRate;
    // Decays exp (-t / x), each call in a kind its own recursion: in single
    // precision for the amplitudes, double for the pitch sweeps.
    const double dt = 1.0 / sampleRate;
    const auto sweep = [&memo, t, dt] (int slot, double x) { return memo.decays[slot] (t, x, dt); };
    const auto E = [&sweep] (int slot, double x) { return static_cast<float> (sweep (slot, x)); };

    // The shared noise generator steps once per sounding drum, whatever its kind.
    const float w = nextNoise();
    auto& z = v.noiseFilter;
    z = z + (w - z) * played.noiseCoefficient;
    const float h = w - z;

    // A sweeping oscillator takes its sine afresh each frame.
    const auto sweeping = [&] (int index, double frequency) {
        auto& phase = v.phase[index];
        const double step = std::min (limit, frequency) / sampleRate;
        const auto out = static_cast<float> (maths::sinCycles (phase));
        instrumentblocks::advancePhase (phase, step);
        return out;
    };
    // The oscillators at steady frequencies turn together, by rotations.
    float osc[6];
    const auto steady = [&] (const double* frequency, int count) {
        double step[6], sine[6];
        for (int i = 0; i < count; ++i)
            step[i] = std::min (limit, frequency[i]) / sampleRate;
        memo.bank (t, dt, v.phase, step, count, sine);
        for (int i = 0; i < count; ++i)
        {
            osc[i] = static_cast<float> (sine[i]);
            instrumentblocks::advancePhase (v.phase[i], step[i]);
        }
    };
    const auto metallic = [&] (double base) {
        double frequency[6];
        for (int i = 0; i < 6; ++i)
            frequency[i] = base * P * metalRatio[i];
        steady (frequency, 6);
        float product = 1.0f;
        for (int i = 0; i < 6; ++i)
            product *= osc[i];
        return 2.0f * product;
    };

    float out = 0.0f;
    switch (v.kind)
    {
        case kick:
        {
            // A sweep from 173 Hz down to 48 Hz, with a short noise click on top.
            const float sine = sweeping (0, P * (48.0 + 125.0 * sweep (0, 0.025)));
            out = ((0.8f * p[body] + 0.2f) * sine * E (1, 0.65 * D) + w * p[tone] * 0.18f * E (2, 0.008)) * p[kickLevel];
            break;
        }
        case snare:
        {
            const double frequency[] = { 180.0 * P, 330.0 * P };
            steady (frequency, 2);
            out = ((osc[0] * p[body] + 0.2f * osc[1]) * E (0, 0.17 * D) + (0.3f + p[tone]) * z * E (1, 0.32 * D)) * p[snareLevel];
            break;
        }
        case clap:
        {
            // Three hand claps 11 and 23 ms apart, then the room. The later claps are
            // the first one's decay, e^(11 / 5) and e^(23 / 5) times as loud.
            const double clap1 = sweep (0, 0.005);
            float bursts = static_cast<float> (clap1);
            if (t >= 0.011)
                bursts += static_cast<float> (clap1 * 9.025013499434118);
            if (t >= 0.023)
                bursts += static_cast<float> (clap1 * 99.48431564193378);
            out = (0.4f * E (1, 0.25 * D) + bursts) * h * p[clapLevel];
            break;
        }
        case tom:
        {
            // The tom's pitch follows its note, with a short drop after the strike.
            // 440 2^((note + 3 - 69) / 12), from the engine's table of note frequencies.
            const double T = noteFrequency[v.note + 3 + 12] * P * (1.0 + 0.4 * sweep (0, 0.02));
            const float osc1 = sweeping (0, T);
            const float osc2 = sweeping (1, 1.59 * T);
            out = E (1, 0.55 * D) * ((0.8f * p[body] + 0.2f) * osc1 + 0.2f * osc2) * p[tomLevel];
            break;
        }
        case closedHat:
            out = E (0, 0.09 * D) * (metallic (3700.0) + 0.6f * h) * p[hatLevel];
            break;
        case openHat:
            out = E (0, 0.65 * D) * (metallic (3700.0) + 0.6f * h) * p[hatLevel];
            break;
        case metal:
            out = E (0, 1.5 * D) * (metallic (1290.0) + 0.6f * h) * p[metalLevel];
            break;
        default: // bell
        {
            const double frequency[] = { 540.0 * P, 800.0 * P, 1130.0 * P };
            steady (frequency, 3);
            out = (osc[0] * osc[1] + 0.2f * osc[2]) * E (0, 0.25 * D) * p[metalLevel];
            break;
        }
    }

    const double fadeIn = t / p[attack];
    if (fadeIn < 1.0)
        out *= static_cast<float> (fadeIn);
    // Every decay has fallen by e^-10 or more by the end: the voice frees itself.
    if (t > std::max (15.0 * D, 0.1))
        freeVoice (v);
    return out;
}

} // namespace vesksuite
