/*
 * Computes products 58 to 61 one sample at a time and measures how far the engine strays from the
 * result. A note-on fills one of 16 voices and moves any voice it displaces to a fading pool; each
 * process call then advances the shared LFO and tone wheels, sums both pools and applies the
 * output gain. Phases, filters and envelopes belong to a voice, but the LFO, wheels and noise
 * generator are shared, so the order of events and voices affects the output. Differences are
 * taken sample by sample, so the float and double roundings matter too.
 */
#pragma once

#include "catalog/product_descriptor.h"
#include "played_notes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The wavetable, tine piano, organ and drum voices written out step by step, with
// the smallest voice frame around them (every note its own voice, no stealing), as
// the reference the engine must follow. Values are taken as given: the tests pass
// them in range.
namespace keystest
{

class ReferenceInstrument
{
    struct Voice
    {
        // A note of -1 marks a free slot, and assigning Voice {} is how a voice is freed. Stages 1
        // to 4 are attack, decay, sustain and release; drum voices stay in stage 1.
        int note = -1;
        int kind = 0;
        int stage = 0;
        std::uint64_t stamp = 0;
        double time = 0.0;
        float velocity = 0.0f;
        float level = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
        float noiseFilter = 0.0f;
        double phase[6] {};
    };

public:
    ReferenceInstrument (int id, double sampleRate) : product (id), rate (sampleRate)
    {
        // Index i stands for note i - 12, so index 81 is note 69 at 440 Hz. The organ reads up to
        // 48 places above its key, and 127 + 48 = 175 is the last entry.
        for (int i = 0; i < 176; ++i)
            noteFrequency[i] = 440.0 * std::pow (2.0, (i - 12 - 69) / 12.0);
        if (product == 58)
            tables = &sharedTables();
    }

    // The drum kinds of the kit, as its table lists them: kind -> notes.
    static int drumKind (int note)
    {
        static const std::vector<std::vector<int>> notesOfKind {
            { 35, 36 }, { 37, 38, 40 }, { 42, 44 }, { 46 }, { 39 }, { 41, 43, 45, 47, 48, 50 },
            { 49, 51, 52, 53, 55, 57, 59 }, { 56 },
        };
        for (int kind = 0; kind < 8; ++kind)
            for (int n : notesOfKind[kind])
                if (n == note)
                    return kind;
        return -1;
    }

    void noteOn (int note, float velocity)
    {
        if (product == 61)
        {
            if (drumKind (note) < 0)
                return;
            // A closed hat frees open hats outright, without the fade that replace gives. This
            // happens before a slot is chosen, so the new note can take the freed one.
            if (note == 42 || note == 44)
                for (auto& v : voices)
                    if (v.note >= 0 && v.kind == 3)
                        v = Voice {};
        }
        Voice fresh;
        fresh.note = note;
        fresh.stage = 1;
        fresh.velocity = std::min (velocity, 1.0f);
        fresh.kind = product == 61 ? drumKind (note) : 0;
        fresh.stamp = ++age;
        // A note already in a slot is restarted there, even during its release, so a note number
        // never holds two of these slots. Free slots come second, and only a full set leads to the
        // search below.
        for (auto& v : voices)
            if (v.note == note)
                return replace (v, fresh);
        for (auto& v : voices)
            if (v.note < 0)
                return replace (v, fresh);
        // Released voices go before held ones, and within either group the lowest stamp goes
        // first. With a held voice stamped 5 and released ones stamped 9 and 7, the one stamped 7
        // is taken.
        Voice* oldest = &voices[0];
        for (auto& v : voices)
            if ((v.stage == 4 && oldest->stage != 4) || ((v.stage == 4) == (oldest->stage == 4) && v.stamp < oldest->stamp))
                oldest = &v;
        replace (*oldest, fresh);
    }

    void replace (Voice& v, const Voice& fresh)
    {
        if (v.note >= 0)
        {
            // The displaced voice takes the first free fading slot. If there is none, it
            // overwrites the one with the lowest gain, where the cut is least audible.
            std::size_t slot = 0;
            for (std::size_t i = 0; i < fading.size(); ++i)
            {
                if (fading[i].note < 0)
                {
                    slot = i;
                    break;
                }
                if (fadingGain[i] < fadingGain[slot])
                    slot = i;
            }
            fading[slot] = v;
            fadingGain[slot] = 1.0f;
        }
        v = fresh;
    }

    void noteOff (int note)
    {
        if (product == 61)
            return;
        // Only the main slots are searched: a displaced copy keeps its stage and just fades out. A
        // note that is not playing changes nothing.
        for (auto& v : voices)
            if (v.note == note)
                v.stage = 4;
    }

    void process (float& left, float& right, const float* p)
    {
        left = right = 0.0f;
        // The LFO moves once per frame, before any voice reads it, so all voices of a frame see
        // the same phase. Drums use rate 0 and the phase stays at 0.
        double lfoRate = product == 58 ? p[10] : product == 59 ? p[8] : product == 60 ? p[18] : 0.0;
        lfoPhase = lfoPhase + lfoRate / rate;
        lfoPhase = lfoPhase - std::floor (lfoPhase);

        // The wheels turn on every frame, with or without notes, so a key joins them at whatever
        // phase they have reached. Wheels at or above 0.45 of the sample rate give 0 but keep
        // turning.
        if (product == 60)
            for (int i = 0; i < 176; ++i)
            {
                const double f = noteFrequency[i] * std::pow (2.0, 0.0 / 12.0);
                wheel[i] = f < 0.45 * rate ? static_cast<float> (std::sin (2.0 * 3.14159265358979323846 * wheelPhase[i])) : 0.0f;
                wheelPhase[i] = wheelPhase[i] + f / rate;
                wheelPhase[i] = wheelPhase[i] - std::floor (wheelPhase[i]);
            }

        float l = 0, r = 0;
        for (auto& v : voices)
            if (v.note >= 0)
                voice (v, p, l, r);
        for (std::size_t i = 0; i < fading.size(); ++i)
        {
            if (fading[i].note < 0)
                continue;
            float fl = 0, fr = 0;
            // The gain loses nine time constants in 10 ms and is applied on top of the voice's own
            // envelope. It passes 1e-4 after about 491 frames at 48000 Hz, and the slot is freed
            // once that frame has been added.
            fadingGain[i] = static_cast<float> (fadingGain[i] * std::exp (-9.0 / (0.01 * rate)));
            voice (fading[i], p, fl, fr);
            l += fl * fadingGain[i];
            r += fr * fadingGain[i];
            if (fadingGain[i] < 1e-4f)
                fading[i] = Voice {};
        }
        // The first parameter is in decibels: 0 gives a gain of 0.35, and +6 gives about 0.70.
        const double gain = std::pow (10.0, 0.05 * p[0]) * 0.35;
        left = static_cast<float> (l * gain);
        right = static_cast<float> (r * gain);
    }

    using Tables = std::vector<float>; // [family][spectrum][level][1025], flattened

    static float tableAt (const Tables& t, int family, int spectrum, int level, int index)
    {
        // Rows are 1025 floats long. Family 1, spectrum 2, level 3, index 10 is at ((1 * 3 + 2) *
        // 8 + 3) * 1025 + 10 = 44085.
        return t[static_cast<std::size_t> (((family * 3 + spectrum) * 8 + level) * 1025 + index)];
    }

    // Each level summed on its own, harmonic by harmonic.
    static const Tables& sharedTables()
    {
        // Built on first use and then shared by all instances, since the sums do not depend on the
        // sample rate.
        static const Tables built = [] {
            const double pi = 3.14159265358979323846;
            Tables t (3 * 3 * 8 * 1025);
            for (int F = 0; F < 3; ++F)
                for (int j = 0; j < 3; ++j)
                {
                    double a[129] {};
                    for (int k = 1; k <= 128; ++k)
                    {
                        if (F == 0)
                            a[k] = (1 + 0.35 * std::cos ((0.3 * j + 0.6) * k)) * std::pow (1.0 / k, 0.45 * j + 1.2);
                        else if (F == 1)
                        {
                            const double h = k % 2 == 1 ? 1.0 : 0.12;
                            a[k] = (0.6 + 0.4 * std::cos (0.7 * k + j)) * h * std::exp (-k / (14.0 * j + 8)) / std::sqrt (double (k));
                        }
                        else
                        {
                            // A bump centred on harmonic 5j + 3, so the three spectra peak around
                            // harmonics 3, 8 and 13.
                            const double e = (k - 5.0 * j - 3) / 3;
                            a[k] = (std::exp (-e * e) + 0.2) * std::pow (1.0 / k, 1.1);
                        }
                    }
                    // Dividing by the sum of magnitudes keeps every sample within -1 to 1. All
                    // levels of a spectrum share this divisor, so a harmonic keeps its strength
                    // from one level to the next.
                    double S = 0.0;
                    for (int k = 1; k <= 128; ++k)
                        S += std::fabs (a[k]);
                    for (int L = 0; L < 8; ++L)
                    {
                        float* row = &t[static_cast<std::size_t> (((F * 3 + j) * 8 + L) * 1025)];
                        for (int n = 0; n < 1024; ++n)
                        {
                            double value = a[1] * std::sin (2 * pi * n / 1024);
                            // Level L keeps 128 >> L harmonics: 128 at level 0, 32 at level 2, and
                            // only the fundamental at level 7.
                            for (int m = 2; m <= (128 >> L); ++m)
                                value += a[m] * std::sin (2 * pi * m * n / 1024);
                            row[n] = static_cast<float> (value / S);
                        }
                        // The extra sample repeats the first, so interpolating from index 1023
                        // needs no wrap.
                        row[1024] = row[0];
                    }
                }
            return t;
        }();
        return built;
    }

private:
    void voice (Voice& v, const float* p, float& left, float& right)
    {
        const double f0 = std::min (0.44 * rate, 440.0 * std::pow (2.0, (v.note - 69.0) / 12.0));
        if (product == 61)
        {
            // Drums bypass the staged envelope, as drum shapes its own level. The finishing frame
            // is still added to the output before the slot is freed.
            bool finished = false;
            float s = drum (v, p, finished);
            s = s * v.velocity;
            v.time = v.time + 1.0 / rate;
            left = left + s * std::sqrt (0.5f);
            right = right + s * std::sqrt (0.5f);
            if (finished)
                v = Voice {};
            return;
        }
        if (v.stage == 1)
        {
            // The level rises before the sample is made, so the first frame is already above 0. An
            // attack of 0.1 s at 48000 Hz takes about 4800 equal steps.
            v.level = static_cast<float> (v.level + 1.0 / (p[1] * rate));
            if (v.level >= 1.0f)
            {
                v.level = 1.0f;
                v.stage = 2;
            }
        }
        else if (v.stage == 2)
        {
            const float before = v.level;
            // Six time constants fit in the decay time. When a step is too small to change the
            // float, the level would stop short of the sustain value forever, hence the single
            // float step that follows.
            v.level = static_cast<float> (v.level + (p[3] - v.level) * (1.0 - std::exp (-6.0 / (p[2] * rate))));
            if (v.level == before && before != p[3]) // a long decay creeps on by the float resolution
                v.level = std::nextafter (before, p[3]);
            if (std::fabs (v.level - p[3]) < 1e-5f)
            {
                v.level = p[3];
                v.stage = 3;
            }
        }
        else if (v.stage == 3)
            v.level = p[3];
        else if (v.stage == 4)
        {
            // Nine time constants fit in the release time, so a fall from 1 to 1e-5 takes about
            // 1.28 times that long. The voice is freed before it makes a sample, and a level of 0
            // frees it on the first release frame.
            v.level = static_cast<float> (v.level * std::exp (-9.0 / (p[4] * rate)));
            if (v.level < 1e-5f)
            {
                v = Voice {};
                return;
            }
        }
        float g = 0.0f;
        float s = product == 58 ? wavetable (v, p, f0) : product == 59 ? piano (v, p, f0, g) : organ (v, p, g);
        v.time = v.time + 1.0 / rate;
        s *= v.level * v.velocity;
        // The squares of the two pan gains add up to 1, so power stays the same across positions.
        // A g of 0 gives about 0.707 on each side, and g must stay within -1 to 1.
        left = left + std::sqrt ((1.0f - g) / 2.0f) * s;
        right = right + std::sqrt ((1.0f + g) / 2.0f) * s;
    }


    float wavetable (Voice& v, const float* p, double f0)
    {
        int level, next;
        float blend;
        // Y compares harmonic 128 with 0.45 of the sample rate, and the chosen level holds only
        // harmonics below that limit. For 440 Hz at 48000 Hz, Y is 2.61 and Lf 2.38, so level 2
        // (32 harmonics, up to 14080 Hz) is blended 0.38 of the way to level 3.
        const double Y = 128 * f0 / (0.45 * rate);
        if (Y <= 1)
        {
            level = 1;
            next = 2;
            blend = 0;
        }
        else
        {
            const double Lf = std::log2 (Y) + 1;
            if (Lf > 7)
            {
                level = next = 7;
                blend = 0;
            }
            else
            {
                level = static_cast<int> (std::floor (Lf));
                blend = static_cast<float> (Lf - level);
                next = std::min (level + 1, 7);
            }
        }
        // The cap at 1 keeps fam + 1 inside the three families: a value of 2 becomes family 1 with
        // a blend of 1. The spectrum index below is capped for the same reason.
        const int fam = std::min (static_cast<int> (std::trunc (p[5])), 1);
        const float famBlend = p[5] - fam;
        // Clamping after the LFO is added keeps the power below from getting a negative base and
        // the spectrum index in range. The exponent runs from 0.5 to 2 as p[7] goes from 0 to 1,
        // so a position of 0.25 becomes 0.5, 0.25 or 0.0625 at p[7] = 0, 0.5 or 1.
        const float pos = std::clamp (p[6] + p[11] * static_cast<float> (std::sin (2 * 3.14159265358979323846 * lfoPhase)), 0.0f, 1.0f);
        const float w = std::pow (pos, std::pow (2.0f, 2 * p[7] - 1));
        const float x = 2 * w;
        const int spec = std::min (static_cast<int> (std::trunc (x)), 1);
        const float specBlend = x - spec;
        const double R = 1024 * v.phase[0];
        const int i = static_cast<int> (std::trunc (R));
        const float d = static_cast<float> (R - i);
        const auto T = [&] (int F, int j, int L) {
            const float a = tableAt (*tables, F, j, L, i);
            const float b = tableAt (*tables, F, j, L, i + 1);
            return a + (b - a) * d;
        };
        const auto M = [&] (int F, int j) { return T (F, j, level) + (T (F, j, next) - T (F, j, level)) * blend; };
        float u[2];
        for (int n = 0; n < 2; ++n)
            u[n] = (1 - specBlend) * M (fam + n, spec) + specBlend * M (fam + n, spec + 1);
        const float sample = u[0] + (u[1] - u[0]) * famBlend;
        v.phase[0] = v.phase[0] + f0 / rate;
        v.phase[0] = v.phase[0] - std::floor (v.phase[0]);
        return lowPass (v, sample, p[8], p[9]);
    }

    float lowPass (Voice& v, float x, float cutoff, float resonance)
    {
        // Staying below half the sample rate keeps the tangent finite and positive. The damping k
        // falls from 2 at no resonance to 0.15 at full, so it never reaches 0.
        const double fc = std::min (std::max (double (cutoff), 10.0), 0.42 * rate);
        const float G = static_cast<float> (std::tan (3.14159265358979323846 * fc / rate));
        const float k = 2 - 1.85f * resonance;
        // The band output is solved from both old states, so neither may be updated until band and
        // low are known.
        const float band = (v.s1 + G * (x - v.s2)) / (1 + G * (G + k));
        const float low = v.s2 + G * band;
        v.s1 = 2 * band - v.s1;
        v.s2 = 2 * low - v.s2;
        return low;
    }

    float piano (Voice& v, const float* p, double f0, float& g)
    {
        const double ratio[4] = { 1, 2, 3.98, 7.03 };
        const double t = v.time;
        float sum = 0;
        for (int i = 0; i < 4; ++i)
        {
            // Higher partials are stretched by the square of their index and die faster, at 1,
            // 2.8, 4.6 and 6.4 times the base rate. One too high to sound is skipped, but its
            // phase still advances at the capped frequency.
            const double F = (1 + i * i * double (p[7])) * ratio[i] * f0;
            if (F < 0.45 * rate)
            {
                const double A = std::exp (-(1 + 1.8 * i) * t / p[2]);
                double m = 0;
                float weight;
                if (i == 0)
                {
                    // The first partial is phase-modulated by the second one's oscillator, read
                    // before that phase advances in this frame. The depth grows with velocity and
                    // fades with a time constant of 1/6 s.
                    m = 2.0 * p[6] * v.velocity * std::sin (2 * 3.14159265358979323846 * v.phase[1]) * std::exp (-6 * t);
                    weight = 1;
                }
                else
                    weight = p[6] * p[5] / (i + 1);
                sum += std::sin (static_cast<float> (2 * 3.14159265358979323846 * v.phase[i] + m)) * weight * static_cast<float> (A);
            }
            v.phase[i] = v.phase[i] + std::min (F, 0.45 * rate) / rate;
            v.phase[i] = v.phase[i] - std::floor (v.phase[i]);
        }
        const float y = std::tanh ((p[10] + 1) * sum) / (0.5f * p[10] + 1);
        // Note 60 sits in the centre, and 60 notes up or down shift g by 0.25.
        g = (v.note - 60) * 0.25f / 60;
        return (1 - (0.5f * static_cast<float> (std::sin (2 * 3.14159265358979323846 * lfoPhase)) + 0.5f) * p[9]) * y;
    }

    float organ (Voice& v, const float* p, float& g)
    {
        // Wheel indices run 12 above note numbers, so offset 12 is the key's own pitch and offset
        // 0 the octave below.
        const int offset[9] = { 0, 19, 12, 24, 31, 36, 40, 43, 48 };
        const int k = v.note;
        float sum = 0;
        for (int i = 0; i < 9; ++i)
        {
            const float b = p[5 + i];
            float gain = 0;
            if (b > 0)
            {
                // Each drawbar step is 3 dB: 8 gives a gain of 1, and 4 about 0.25. Below 1 the
                // gain is also scaled by b, so it reaches 0 without a jump.
                gain = static_cast<float> (std::pow (10.0, (b - 8.0) * 0.15));
                if (b < 1)
                    gain *= b;
            }
            sum += gain * wheel[k + offset[i]];
        }
        // This extra tone decays from the note's own start, while the wheel it reads is shared.
        // The steady tone on the next line is one semitone above the key.
        const float P = p[14] * static_cast<float> (std::exp (-v.time / p[16])) * (p[15] < 2.5f ? wheel[k + 24] : wheel[k + 31]);
        const float L = p[17] * wheel[k + 13];
        g = 0.7f * p[19] * static_cast<float> (std::sin (2 * 3.14159265358979323846 * lfoPhase));
        return (sum + P + L) * 0.23f;
    }

    float drum (Voice& v, const float* p, bool& finished)
    {
        const double twoPi = 2 * 3.14159265358979323846;
        const double t = v.time;
        const double P = std::pow (2.0, p[5] / 12.0);
        const double D = (p[4] + 0.5) * p[2];
        const double limit = 0.45 * rate;
        const auto E = [t] (double x) { return static_cast<float> (std::exp (-t / x)); };
        // The generator steps once for each drum voice in each frame, whatever its kind and level.
        // Skipping it for a silent or noiseless drum would change the noise that all later voices
        // get.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // The top 24 bits map to -1 up to just below 1. A one-pole filter then splits the noise
        // into a low part z and the remainder h, at a cutoff between 900 and 10900 Hz as p[6] goes
        // from 0 to 1.
        const float w = static_cast<float> ((noise >> 8) * std::pow (2.0, -23.0) - 1);
        v.noiseFilter = v.noiseFilter + (w - v.noiseFilter) * static_cast<float> (1 - std::exp (-twoPi * (10000.0 * p[6] + 900) / rate));
        const float z = v.noiseFilter;
        const float h = w - z;
        // Every call advances its phase, so an oscillator must be called exactly once per frame.
        // Frequencies above the limit are held there rather than muted.
        const auto osc = [&] (int i, double F) {
            const float out = static_cast<float> (std::sin (twoPi * v.phase[i]));
            v.phase[i] = v.phase[i] + std::min (limit, F) / rate;
            v.phase[i] = v.phase[i] - std::floor (v.phase[i]);
            return out;
        };
        float out = 0;
        if (v.kind == 0)
        {
            const float o = osc (0, P * (48 + 125 * std::exp (-t / 0.025)));
            out = ((0.8f * p[3] + 0.2f) * o * E (0.65 * D) + w * p[6] * 0.18f * E (0.008)) * p[7];
        }
        else if (v.kind == 1)
        {
            const float o1 = osc (0, 180 * P);
            const float o2 = osc (1, 330 * P);
            out = ((o1 * p[3] + 0.2f * o2) * E (0.17 * D) + (0.3f + p[6]) * z * E (0.32 * D)) * p[8];
        }
        else if (v.kind == 4)
        {
            // Three bursts start at 0, 11 and 23 ms, each with a 5 ms time constant, over a longer
            // tail that follows the decay scale.
            float B = E (0.005);
            if (t >= 0.011)
                B += static_cast<float> (std::exp (-(t - 0.011) / 0.005));
            if (t >= 0.023)
                B += static_cast<float> (std::exp (-(t - 0.023) / 0.005));
            out = (0.4f * E (0.25 * D) + B) * h * p[10];
        }
        else if (v.kind == 5)
        {
            // The pitch starts 1.4 times too high and settles with a 20 ms time constant. Note 45
            // at kit pitch 0 glides from about 183 Hz to 131 Hz.
            const double T = 440 * std::pow (2.0, (v.note + 3 - 69) / 12.0) * P * (1 + 0.4 * std::exp (-t / 0.02));
            const float o1 = osc (0, T);
            const float o2 = osc (1, 1.59 * T);
            out = E (0.55 * D) * ((0.8f * p[3] + 0.2f) * o1 + 0.2f * o2) * p[11];
        }
        else if (v.kind == 2 || v.kind == 3 || v.kind == 6)
        {
            const double ratio[6] = { 1, 1.342, 1.791, 2.137, 2.641, 3.173 };
            const double B0 = v.kind == 6 ? 1290 : 3700;
            // Multiplying the six sines, rather than adding them, yields their sum and difference
            // frequencies. The product starts from 1 and must call each oscillator in turn.
            float r = 1;
            for (int i = 0; i < 6; ++i)
                r *= osc (i, B0 * P * ratio[i]);
            r = 2 * r;
            const double x = v.kind == 2 ? 0.09 * D : v.kind == 3 ? 0.65 * D : 1.5 * D;
            const float level = v.kind == 6 ? p[12] : p[9];
            out = E (x) * (r + 0.6f * h) * level;
        }
        else
        {
            const float o1 = osc (0, 540 * P);
            const float o2 = osc (1, 800 * P);
            const float o3 = osc (2, 1130 * P);
            // The product of the first two sines sounds at their difference and sum, 260 and 1340
            // Hz at kit pitch 0.
            out = (o1 * o2 + 0.2f * o3) * E (0.25 * D) * p[12];
        }
        // By 15 D even the slowest decay here, 1.5 D, is down to e^-10, about 4.5e-5. The 0.1 s
        // minimum leaves room for the fixed-time bursts when D is tiny.
        finished = t > std::max (15 * D, 0.1);
        // The fade-in starts at 0 because time is still 0 on the first frame; with an attack of
        // 0.05 s it is at one half after 25 ms.
        if (t / p[1] < 1)
            out *= static_cast<float> (t / p[1]);
        return out;
    }

    int product;
    double rate;
    double lfoPhase = 0.0;
    // Xorshift would stay at 0 forever if started there, so the seed must not be 0.
    std::uint32_t noise = 6464791u;
    std::uint64_t age = 0;
    std::array<Voice, 16> voices {};
    std::array<Voice, 16> fading {};
    std::array<float, 16> fadingGain {};
    const Tables* tables = nullptr;
    double noteFrequency[176] {};
    double wheelPhase[176] {};
    float wheel[176] {};
};

// Plays the same notes on the engine and on the reference of the product at
// `rate`: the engine's output, and the largest difference between the two.
struct BesideReference
{
    Stereo actual;
    float worst;
};

inline BesideReference playBesideReference (int productId, double rate, std::size_t frames,
                                            const std::vector<float>& values, const std::vector<NoteEvent>& events)
{
    vesksuite::InstrumentEngine engine (productId);
    engine.prepare (rate);
    ReferenceInstrument reference (productId, rate);
    // Both sides go through the same play template, so events reach them before the same frames
    // and differences come from the synthesis alone.
    auto actual = play (engine, frames, values, events);
    const auto expected = play (reference, frames, values, events);
    float worst = 0.0f;
    for (std::size_t i = 0; i < frames; ++i)
        worst = std::max ({ worst, std::fabs (actual.left[i] - expected.left[i]), std::fabs (actual.right[i] - expected.right[i]) });
    return { std::move (actual), worst };
}

} // namespace keystest
