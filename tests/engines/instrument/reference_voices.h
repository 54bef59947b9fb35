/*
 * Renders a list of note events to stereo frames with straightforward per-sample arithmetic. On
 * each frame render first applies the events that are due to the voices, then takes each sounding
 * voice through pitch, envelope and the oscillator branch of its id, and last mixes, filters and
 * scales the sum. The blep, saw and pulse helpers are pure, while advance and svf change the phase
 * or filter state handed to them. Phases, envelope and filter state live in the voice; the LFO
 * phase, the noise generator and the output low-pass belong to the whole render. Float and double
 * casts are part of the result, so moving one can change the output bits.
 */
#pragma once

#include "catalog/product_descriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A literal, unoptimised transcription of the instrument frame and the voices of
// ids 55, 56, 57 and 62, step by step, for notes that never need a steal. The
// engine's output is checked against it bit for bit, so a cache or a shortcut in
// the engine that changes a sample fails a test.
namespace vesktest::reference
{

constexpr double pi = 3.14159265358979323846;

// A note of -1 marks a free voice, and assigning a fresh RefVoice both frees one and clears its
// state before a new note. Stages run 1 attack, 2 decay, 3 sustain, 4 release.
struct RefVoice
{
    int note = -1;
    int stage = 0;
    bool gate = false;
    double pitch = 60.0;
    double time = 0.0;
    float velocity = 0.0f;
    float level = 0.0f;
    float feedbackSample = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double phase[4] {};
};

// A note event at a frame: velocity > 0 starts a note, 0 releases it.
struct NoteEvent
{
    int frame;
    int note;
    float velocity;
};

// Rounds off a step of height 2 at the phase wrap, over one increment on each side. It goes from
// -1 at t = 0 up to 0 at t = dt, and from 0 at t = 1 - dt up to 1 at the wrap. With dt = 0.1 and t
// = 0.05, x is 0.5 and the result -0.25.
inline double blep (double t, double dt)
{
    if (t < dt)
    {
        const double x = t / dt;
        return 2 * x - x * x - 1;
    }
    if (t > 1 - dt)
    {
        const double x = (t - 1) / dt;
        return x * x + 2 * x + 1;
    }
    return 0.0;
}

inline double saw (double p, double dt) { return 2 * p - 1 - blep (p, dt); }

// The wave rises at phase 0 and falls at phase w, so the second correction has the opposite sign.
// q is the phase counted from the falling edge, wrapped into 0 to 1: p = 0.1 and w = 0.3 give 0.8.
inline double pulse (double p, double w, double dt)
{
    const double q = p - w - std::floor (p - w);
    return (p < w ? 1.0 : -1.0) + blep (p, dt) - blep (q, dt);
}

// The floor keeps blep from dividing by zero, and a ceiling below 0.5 keeps its two correction
// zones from overlapping.
inline double clampDt (double f, double rate) { return std::min (std::max (f / rate, 1e-7), 0.45); }

inline void advance (double& p, double dt)
{
    p = p + dt;
    p = p - std::floor (p);
}

// A state-variable low-pass whose two integrator states stay in the voice between frames. Both
// outputs must be computed from the old states before either state is updated.
inline float svf (RefVoice& v, float x, double fc, float r, double rate)
{
    // Staying below half the sample rate keeps the tangent finite and positive.
    fc = std::min (std::max (fc, 10.0), 0.42 * rate);
    const float G = (float) std::tan (pi * fc / rate);
    // Damping falls from 2 at r = 0 to 0.15 at r = 1, so a higher r resonates more.
    const float k = 2.0f - 1.85f * r;
    const float band = (v.s1 + G * (x - v.s2)) / (1.0f + G * (G + k));
    const float low = v.s2 + G * band;
    v.s1 = 2.0f * band - v.s1;
    v.s2 = 2.0f * low - v.s2;
    return low;
}

struct Frame
{
    float left, right;
};

// `later`, when given, replaces `values` from frame `laterFrom` on.
inline std::vector<Frame> render (int id, double rate, const std::vector<float>& values, std::vector<NoteEvent> events,
                                  int frames, double bend = 0.0, const std::vector<float>* later = nullptr, int laterFrom = -1)
{
    const bool mono = id == 56 || id == 62;
    const int glideIndex = id == 56 ? 11 : 8;
    const double scale = mono ? 0.8 : 0.35;
    const bool lowPass = id == 57 || id == 62;
    std::vector<RefVoice> voices (16);
    std::vector<int> held; // mono: held notes, oldest first
    std::vector<float> heldVelocity (128, 0.0f);
    double lfoPhase = 0.0;
    // The seed must not be zero, since these shifts and xors would then give zero for ever.
    std::uint32_t noise = 6464791u;
    float y[2] = { 0.0f, 0.0f };
    const float* p = values.data();

    std::vector<Frame> out;
    std::size_t next = 0;
    for (int n = 0; n < frames; ++n)
    {
        if (later != nullptr && n == laterFrom)
            p = later->data();
        // One cursor walks the list, so events must be sorted by frame; a late entry holds back
        // those behind it.
        for (; next < events.size() && events[next].frame <= n; ++next)
        {
            const auto e = events[next];
            if (mono)
            {
                auto& v = voices[0];
                if (e.velocity > 0)
                {
                    // Pressing a key again moves it to the newest place instead of listing it
                    // twice.
                    held.erase (std::remove (held.begin(), held.end(), e.note), held.end());
                    held.push_back (e.note);
                    heldVelocity[(size_t) e.note] = e.velocity;
                    // A key pressed while another is down only changes the target note. Envelope,
                    // phases, time and pitch carry on, which is what lets the pitch glide. After a
                    // release the voice starts afresh, directly at the new pitch.
                    if (v.note >= 0 && v.gate)
                        v.note = e.note;
                    else
                    {
                        v = RefVoice {};
                        v.note = e.note;
                        v.gate = true;
                        v.stage = 1;
                        v.pitch = e.note;
                    }
                    v.velocity = e.velocity;
                }
                else
                {
                    held.erase (std::remove (held.begin(), held.end(), e.note), held.end());
                    // Releasing a key that isn't the sounding one only takes it off the list.
                    // Otherwise the newest key still held takes over with its own velocity: hold
                    // 40, then 45, release 45, and 40 sounds again.
                    if (v.note == e.note)
                    {
                        if (! held.empty())
                        {
                            v.note = held.back();
                            v.velocity = heldVelocity[(size_t) held.back()];
                        }
                        else
                        {
                            v.gate = false;
                            v.stage = 4;
                        }
                    }
                }
            }
            else if (e.velocity > 0)
            {
                // The first free voice takes the note; with all 16 busy the note is dropped.
                for (auto& v : voices)
                {
                    if (v.note < 0)
                    {
                        v = RefVoice {};
                        v.note = e.note;
                        v.gate = true;
                        v.stage = 1;
                        v.velocity = e.velocity;
                        v.pitch = e.note;
                        break;
                    }
                }
            }
            else
            {
                for (auto& v : voices)
                    if (v.note == e.note)
                    {
                        v.gate = false;
                        v.stage = 4;
                    }
            }
        }

        float left = 0.0f, right = 0.0f;
        if (id == 55)
        {
            // Moves once per frame, before the voices, so they share one vibrato phase, and it
            // runs on even when nothing sounds.
            lfoPhase += p[12] / rate;
            lfoPhase -= std::floor (lfoPhase);
        }
        for (auto& v : voices)
        {
            if (v.note < 0)
                continue;
            if (mono)
            {
                const double T = p[glideIndex];
                // Each frame closes a fixed share of the remaining distance, about 63% of it after
                // T seconds. A T of 0 jumps at once.
                if (T > 0)
                    v.pitch = v.pitch + (v.note - v.pitch) * (1 - std::exp (-1 / (T * rate)));
                else
                    v.pitch = v.note;
            }
            else
                v.pitch = v.note;
            // Note 69 is 440 Hz and the bend counts in semitones, so pitch 57 without a bend gives
            // 220 Hz.
            const double f0 = std::min (0.44 * rate, 440 * std::pow (2.0, (v.pitch + bend - 69) / 12));

            const float attack = p[1], decay = p[2], sustain = p[3], release = p[4];
            if (v.stage == 1)
            {
                // The attack is a straight line: 0.01 s at 48000 Hz takes about 480 frames.
                v.level = (float) (v.level + 1 / (attack * rate));
                if (v.level >= 1)
                {
                    v.level = 1;
                    v.stage = 2;
                }
            }
            else if (v.stage == 2)
            {
                const float before = v.level;
                v.level = (float) (v.level + (sustain - v.level) * (1 - std::exp (-6 / (decay * rate))));
                // Close to the target the step can round away to nothing in float. Moving to the
                // next float towards the sustain keeps the level from sticking short of it.
                if (v.level == before && before != sustain)
                    v.level = std::nextafter (before, sustain);
                if (std::abs (v.level - sustain) < 1e-5f)
                {
                    v.level = sustain;
                    v.stage = 3;
                }
            }
            else if (v.stage == 3)
                v.level = sustain;
            else if (v.stage == 4)
            {
                // The level falls by a factor of e^9 per release time, so from full it passes 1e-5
                // after about 1.28 release times. The voice is then freed and adds nothing to this
                // frame.
                v.level = (float) (v.level * std::exp (-9 / (release * rate)));
                if (v.level < 1e-5f)
                {
                    v = RefVoice {};
                    continue;
                }
            }

            float s = 0.0f, g = 0.0f;
            if (id == 55)
            {
                const double f = f0 * std::pow (2.0, std::sin (2 * pi * lfoPhase) * p[13] / 12);
                // The detune in cents is split evenly: a setting of 12 puts one oscillator 6 cents
                // down and the other 6 up.
                const double c = std::pow (2.0, p[6] / 2400.0);
                float o[2];
                const double fi[2] = { f / c, f * c };
                for (int i = 0; i < 2; ++i)
                {
                    const double dt = clampDt (fi[i], rate);
                    const double sw = saw (v.phase[i], dt), pu = pulse (v.phase[i], p[7], dt);
                    o[i] = (float) (sw + (pu - sw) * p[5]);
                    advance (v.phase[i], dt);
                }
                const float x = (o[0] + o[1]) * 0.5f;
                // Key tracking counts from note 60, so at p[11] = 1 note 72 doubles the cutoff.
                // The envelope adds up to p[10] octaves, using the level just updated above.
                const double fc = p[8] * std::pow (2.0, (v.note - 60) * (double) p[11] / 12 + (double) v.level * p[10]);
                s = svf (v, x, fc, p[9], rate);
                g = ((float) (v.note % 7) / 3.0f - 1.0f) * p[14] * 0.7f;
            }
            else if (id == 56)
            {
                const double dt = clampDt (f0, rate);
                const double sw = saw (v.phase[0], dt), pu = pulse (v.phase[0], p[6], dt);
                const float o = (float) (sw + (pu - sw) * p[5]);
                advance (v.phase[0], dt);
                const double subDt = clampDt (f0 / 2, rate);
                const float sub = (float) pulse (v.phase[1], 0.5, subDt);
                advance (v.phase[1], subDt);
                // Dividing by the sub's weight plus one keeps the mix in range before the drive is
                // applied.
                const float x = std::tanh ((o + sub * p[7]) / (p[7] + 1.0f) * (p[12] + 1.0f));
                s = svf (v, x, p[8] * std::pow (2.0, (double) v.level * p[10]), p[9], rate);
            }
            else if (id == 57)
            {
                // Modulation depth starts in full and decays towards the fraction p[15], with time
                // constant p[14].
                const double e = (1.0 - p[15]) * std::exp (-v.time / p[14]) + p[15];
                const double m2 = p[9] * e, m3 = p[10] * e, m4 = p[11] * e;
                double inc[4];
                // Two substeps run per frame, so the increments are per half sample and capped at
                // 0.4 of a cycle.
                for (int i = 0; i < 4; ++i)
                    inc[i] = std::min (0.8 * rate, p[5 + i] * f0) / (2 * rate);
                double sum = 0.0;
                float fb = v.feedbackSample;
                for (int sub = 0; sub < 2; ++sub)
                {
                    // All four phases are read before any advances. The blend runs from the serial
                    // chain 4-3-2-1 at p[13] = 0 to two parallel pairs at 1, where operator 2 is
                    // taken unmodulated. Operator 4 feeds back with a delay of one substep,
                    // carried across frames by feedbackSample.
                    const float o4 = std::sin ((float) (2 * pi * v.phase[3] + p[12] * fb));
                    const float o3 = std::sin ((float) (2 * pi * v.phase[2] + m4 * o4));
                    const float o2 = std::sin ((float) (2 * pi * v.phase[1] + m3 * o3));
                    const float chain = std::sin ((float) (2 * pi * v.phase[0] + m2 * o2));
                    const float pair = std::sin ((float) (2 * pi * v.phase[0] + m2 * std::sin (2 * pi * v.phase[1])));
                    sum += 0.5 * (chain + p[13] * ((pair + o3) / 2.0f - chain));
                    for (int i = 0; i < 4; ++i)
                        advance (v.phase[i], inc[i]);
                    fb = o4;
                }
                v.feedbackSample = fb;
                s = (float) sum;
            }
            else if (id == 62)
            {
                // The drop is in semitones: p[5] = 0 and p[6] = 12 start an octave high and settle
                // on the note. Time isn't reset by legato, so a tied note doesn't drop again.
                const double k = std::pow (2.0, (p[5] + p[6] * std::exp (-v.time / p[7])) / 12);
                const double F = std::min (0.44 * rate, k * f0);
                const double c = std::exp (-v.time / 0.004);
                double sum = 0.0;
                for (int sub = 0; sub < 2; ++sub)
                {
                    const double yv = std::sin (2 * pi * v.phase[0]);
                    advance (v.phase[0], F / (2 * rate));
                    // Two numbers are drawn per frame even once the click has faded, so the
                    // sequence depends on how long the voice has sounded.
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    // The top 24 bits fit a float exactly and map to -1 up to just below 1.
                    const float w = (float) (noise >> 8) * 0x1p-23f - 1.0f;
                    sum += 0.5 * std::tanh ((p[9] + 1.0) * (w * p[10] * c + yv));
                }
                s = (float) sum;
            }

            v.time += 1 / rate;
            s *= v.level * v.velocity;
            // The squares of the two pan gains add up to 1, so panning keeps the power constant.
            left += std::sqrt ((1.0f - g) / 2.0f) * s;
            right += std::sqrt ((1.0f + g) / 2.0f) * s;
        }
        if (lowPass)
        {
            // Runs on frames without a voice too, so the filter's tail fades out instead of being
            // cut.
            y[0] = (float) (y[0] + (left - y[0]) * 0.89585245);
            y[1] = (float) (y[1] + (right - y[1]) * 0.89585245);
            left = y[0];
            right = y[1];
        }
        const double gain = std::pow (10.0, 0.05 * p[0]) * scale;
        out.push_back ({ (float) (left * gain), (float) (right * gain) });
    }
    return out;
}

} // namespace vesktest::reference
