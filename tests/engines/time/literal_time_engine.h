/*
 * Produces the reference output that the fast engine is compared with. prepare() has to come
 * first: it sizes and clears the delay lines, resets the running state and sets the latency, and
 * until then process() leaves its samples alone. process() limits the settings, hands the frame to
 * the routine picked by the product id and blends wet with dry. The routines draw on one pool of
 * delay lines, filters and phases, which works because an instance keeps its product id for life.
 * Within a frame the order of reads and writes on a line is part of the result, since a read after
 * the write finds the signal one frame newer.
 */
#pragma once

#include "catalog/product_descriptor.h"
#include "engines/engine_rate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The Time engine written out literally: every product routine step by step, one
// frame at a time, with every sine, power, exponential and coefficient worked out
// afresh on every frame and every delay-line position from its formula. It is slow
// on purpose. The fast engine must stay within 5e-6 of it (the guard tests),
// and the benchmark prints how far the fast engine strays from it.
namespace vesktest
{

class LiteralTimeEngine
{
public:
    explicit LiteralTimeEngine (int id) : productId (id), descriptor (vesksuite::describeTimeProduct (id)) {}

    // Zero until prepare() has run, and afterwards nonzero just for 42 and 48, whose routines also
    // hand back a dry signal delayed by this much.
    int latency() const noexcept { return latencySamples; }

    // Can be called again to start over: the lines are refilled with zeros and the phases, filters
    // and noise seed return to their starting values, so equal input gives equal output after each
    // call.
    void prepare (double rate)
    {
        sampleRate = vesksuite::engineRate (rate);
        // The margin adds frames beyond the nominal length, because Line::read() stops two frames
        // short of the line's size.
        const auto size = [this] (double seconds, int margin)
        { return std::max (8, static_cast<int> (seconds * sampleRate) + margin); };
        for (auto& line : longLines)
            line.clear (size (2.2, 256));
        for (auto& line : midLines)
            line.clear (size (0.3, 16));
        for (auto& line : tankLines)
            line.clear (size (0.4, 256));
        for (auto& line : shortLines)
            line.clear (size (0.06, 16));
        std::fill (std::begin (filterState), std::end (filterState), 0.0f);
        for (auto& channel : allpassState)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
        feedbackState[0] = feedbackState[1] = heldSample[0] = heldSample[1] = 0.0f;
        lfoPhase = rotorPhase = rotorSpeed = clockPhase = voicePhase[0] = voicePhase[1] = 0.0;
        noiseState = 1;
        for (auto& channel : history)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
        shifterWrite = 0;

        // The taps of a 129-point Hilbert transformer, 2 / (pi n) under a Blackman window and
        // centred on j = 64. Taps at even n are zero, the centre among them, which also avoids
        // dividing by n = 0; shifter() relies on this and visits odd taps only.
        for (int j = 0; j < 129; ++j)
        {
            const int n = j - 64;
            const double window = 0.42 - 0.5 * std::cos (2.0 * pi * j / 128.0) + 0.08 * std::cos (4.0 * pi * j / 128.0);
            hilbertTaps[j] = n % 2 == 0 ? 0.0f : static_cast<float> ((2.0 / (pi * n)) * window);
        }
        // For 42 this is 12 ms rounded up, 530 frames at 44100 Hz, which lets flanger() sweep
        // ahead of the dry signal. For 48 it is the 64 frames from the newest tap of the Hilbert
        // filter to its centre.
        latencySamples = productId == 42 ? static_cast<int> (std::ceil (0.012 * sampleRate)) : productId == 48 ? 64 : 0;
        prepared = true;
    }

    // Works in place on one stereo frame. A null values pointer means the defaults; otherwise it
    // must hold one value per parameter of the descriptor, in its order.
    void process (float& left, float& right, const float* values)
    {
        if (! prepared || productId < 31 || productId > 48)
            return;
        float p[32] {};
        for (int i = 0; i < descriptor.parameterCount; ++i)
        {
            const auto& spec = descriptor.parameters[i];
            const float v = values != nullptr ? values[i] : spec.defaultValue;
            // The finite test comes before the limits: NaN or infinity becomes the default, while
            // a finite value out of range goes to the nearest bound. The routines count on those
            // bounds, for instance when they divide by a setting or use one as a loop count.
            p[i] = std::isfinite (v) ? std::min (spec.maximum, std::max (spec.minimum, v)) : spec.defaultValue;
        }
        // A single NaN or infinity written to a feedback line would keep circulating, so such
        // input is replaced by silence.
        const float inL = std::isfinite (left) ? left : 0.0f;
        const float inR = std::isfinite (right) ? right : 0.0f;
        float dryL = inL, dryR = inR;
        // The wet/dry mix is read from the last parameter of each product, whatever the count.
        const float mix = p[descriptor.parameterCount - 1];

        float wetL = 0.0f, wetR = 0.0f;
        switch (productId)
        {
            case 31: case 32: case 33: case 34: case 35: case 40: reverb (p, inL, inR, wetL, wetR); break;
            case 36: case 37: case 38: case 39: echo (p, inL, inR, wetL, wetR); break;
            case 41: ensemble (p, inL, inR, wetL, wetR); break;
            // The flanger and the shifter overwrite dryL and dryR with delayed copies, so the
            // blend below adds signals that line up in time. Elsewhere the dry signal is the input
            // of this frame.
            case 42: flanger (p, inL, inR, wetL, wetR, dryL, dryR); break;
            case 43: phaser (p, inL, inR, wetL, wetR); break;
            case 44: rotor (p, inL, inR, wetL, wetR); break;
            case 45: tremolo (p, inL, inR, wetL, wetR); break;
            case 46: stereoWidth (p, inL, inR, wetL, wetR); break;
            case 47: microPitch (p, inL, inR, wetL, wetR); break;
            default: shifter (p, inL, inR, wetL, wetR, dryL, dryR); break;
        }
        left = dryL + (wetL - dryL) * mix;
        right = dryR + (wetR - dryR) * mix;
    }

private:
    static constexpr double pi = 3.14159265358979323846;

    // A circular delay line. w is the slot written next, so the newest sample lies at w - 1 and a
    // delay of 1 is the latest one written.
    struct Line
    {
        std::vector<float> samples;
        int w = 0;

        void clear (int n)
        {
            samples.assign (static_cast<std::size_t> (n), 0.0f);
            w = 0;
        }
        void write (float x)
        {
            samples[static_cast<std::size_t> (w)] = x;
            w = w + 1 == static_cast<int> (samples.size()) ? 0 : w + 1;
        }
        // Reads d frames back, interpolating linearly between neighbouring slots. With 8 slots, w
        // = 2 and d = 3.25, the position is -1.25, wrapped to 6.75: slot 6 plus 0.75 of the step
        // to slot 7.
        float read (double d) const
        {
            const int n = static_cast<int> (samples.size());
            // Written as a negated test so that NaN also ends up as 1. Below 1 the interpolation
            // would reach slot w, which still holds the oldest sample.
            if (! (d >= 1.0))
                d = 1.0;
            if (d > n - 2)
                d = n - 2;
            double pos = w - d;
            if (pos < 0.0)
                pos += n;
            // A tiny negative position plus n can round to exactly n, which is slot 0 again;
            // without this test the index would run past the end.
            if (pos >= n)
                return samples[0];
            const int i = static_cast<int> (pos);
            const float f = static_cast<float> (pos - i);
            const int j = i + 1 == n ? 0 : i + 1;
            return samples[static_cast<std::size_t> (i)]
                   + (samples[static_cast<std::size_t> (j)] - samples[static_cast<std::size_t> (i)]) * f;
        }
    };

    // --- Shared building blocks, literally ---
    double ms (double milliseconds) const { return milliseconds * 0.001 * sampleRate; }
    // The feedback coefficient of a one-pole low-pass, about 0.877 for 1000 Hz at 48000 Hz. The
    // cutoff is held to 0.45 of the sample rate, so a high setting at a low rate stays below half
    // the rate.
    double pole (double fc) const { return std::exp (-2.0 * pi * std::min (fc, 0.45 * sampleRate) / sampleRate); }
    // Moves y towards x by the fraction 1 - a and returns the new state. Values under 1e-25 are
    // set to zero, which stops a dying tail from sinking into denormal numbers.
    static float lowPass (float& y, float x, double a)
    {
        y = y + (x - y) * static_cast<float> (1.0 - a);
        if (std::fabs (y) < 1.0e-25f)
            y = 0.0f;
        return y;
    }
    // The gain per pass that makes a loop of the given length fall by 60 dB in the given seconds.
    // A 0.1 s loop with a 2 s decay passes 20 times, so each pass gets 10^-0.15, about 0.708. The
    // cap of 0.9995 keeps the gain below one for very long decays.
    double decayGain (double samples, double seconds) const
    {
        return std::min (0.9995, std::pow (10.0, -3.0 * samples / (seconds * sampleRate)));
    }
    // A Schroeder allpass on a single line: it smears the signal in time and leaves the level of
    // each frequency unchanged at a whole-frame delay. With g = 0.5, an impulse of 1 gives -0.5 at
    // once and 0.75 after d frames. The read has to precede the write, or the loop would be a
    // frame shorter.
    static float allpass (Line& line, double d, float g, float x)
    {
        const float v = line.read (d) - g * x;
        line.write (x + g * v);
        return v;
    }
    // Counts phase in turns and returns it after the step, so the first frame is already one step
    // in. Subtracting the floor wraps both ways: 0.9 + 0.25 gives 0.15, and 0.1 - 0.25 gives 0.85.
    double advance (double& phase, double frequency) const
    {
        phase = phase + frequency / sampleRate;
        phase = phase - std::floor (phase);
        return phase;
    }
    float noise()
    {
        // The multiplication wraps modulo 2^32 by design. The upper 24 bits fit a float exactly
        // and are scaled to the range from -1 up to just under 1.
        noiseState = noiseState * 1664525u + 1013904223u;
        return static_cast<float> (noiseState >> 8) * 0x1.0p-23f - 1.0f;
    }
    // Scales the side signal and keeps the mid: 0 gives mono, 1 changes nothing, and 2 turns the
    // pair (1, 0) into (1.5, -0.5).
    static void width (float& l, float& r, float w)
    {
        const float mid = (l + r) * 0.5f;
        const float side = (l - r) * 0.5f * w;
        l = mid + side;
        r = mid - side;
    }
    // Only ever turns one side down: positive b lowers the left, negative b the right, and the
    // other side keeps its level.
    static void balance (float& l, float& r, float b)
    {
        if (b > 0.0f)
            l *= 1.0f - b;
        else if (b < 0.0f)
            r *= 1.0f + b;
    }

    // --- Reverbs ---
    void reverb (const float* p, float inL, float inR, float& outL, float& outR)
    {
        // Each product keeps its settings in its own order, so these indices say where the shared
        // steps find theirs. -1 means there is no predelay.
        int predelayIndex = -1, dampingIndex = 3, widthIndex = 5;
        switch (productId)
        {
            case 31: case 32: predelayIndex = 2; break;
            case 33: dampingIndex = 2; break;
            case 34: predelayIndex = 4; dampingIndex = 2; break;
            case 35: predelayIndex = 5; dampingIndex = 4; widthIndex = 3; break;
            default: break;
        }
        float pL = inL, pR = inR;
        if (predelayIndex >= 0)
        {
            const float predelay = p[predelayIndex];
            // A read made before this frame's write cannot be shorter than one frame, so a
            // predelay of practically zero takes the input directly.
            if (! (static_cast<double> (predelay) < 0.001))
            {
                pL = longLines[0].read (std::max (1.0, ms (predelay)));
                pR = longLines[1].read (std::max (1.0, ms (predelay)));
            }
        }
        // 33 and 40 have no predelay but still keep the dry signal on the lines.
        longLines[0].write (inL);
        longLines[1].write (inR);
        const double a = pole (p[dampingIndex]);
        // Advanced for each reverb, though only the hall and the plate use the phase.
        const double phi = advance (lfoPhase, 0.19);

        switch (productId)
        {
            case 31: chamber (8, 23.0, 9.71, p[0], p[1], p[4], a, pL, pR, outL, outR); break;
            case 34:
            {
                chamber (4, 11.0, 6.83, p[0], p[3], 0.65f, a, pL, pR, outL, outR);
                // The early reflections, from the predelay lines just written.
                const float weights[6] = { 0.24f, 0.215f, 0.19f, 0.165f, 0.14f, 0.115f };
                float earlyL = 0.0f, earlyR = 0.0f;
                for (int k = 0; k < 6; ++k)
                {
                    const float weight = weights[k];
                    // The lines already hold this frame, so these taps fall one frame later in the
                    // signal than the predelay reads above. Tap k = 1 sits at 7.8 ms times p[0] on
                    // the left and 9.5 ms times p[0] on the right, plus the predelay; the sides
                    // start from opposite lines.
                    earlyL += weight * longLines[k % 2].read (ms ((3.1 + 4.7 * k) * p[0] + static_cast<double> (p[4])));
                    earlyR += weight * longLines[(k + 1) % 2].read (ms ((3.1 + 4.7 * k + 1.7) * p[0] + static_cast<double> (p[4])));
                }
                // p[1] crossfades from the early reflections alone at 0 to the chamber's tail
                // alone at 1.
                outL = earlyL * (1.0f - p[1]) + outL * p[1];
                outR = earlyR * (1.0f - p[1]) + outR * p[1];
                break;
            }
            // The only call that passes a shift and a feedback, which switches on the pitch
            // shifter inside the chamber.
            case 40: chamber (8, 23.0, 9.71, p[4], p[1], 0.65f, a, pL, pR, outL, outR, p[0], p[2]); break;
            case 35: hall (p, a, pL, pR, phi, outL, outR); break;
            case 32: plate (p, a, pL, pR, phi, outL, outR); break;
            default: spring (p, a, inL, inR, outL, outR); break;
        }
        width (outL, outR, p[widthIndex]);
    }

    // A feedback delay network of n lines, at most 8, with delays of first + step * k ms times
    // size. The first loop reads and damps all the lines and the second writes them, because each
    // line is fed from the sum of all. A negative feedback leaves the pitch shifter out.
    void chamber (int n, double first, double step, float size, float decay, float diffusion, double a, float pL, float pR,
                  float& outL, float& outR, float shift = 0.0f, float feedback = -1.0f)
    {
        const float dL = allpass (shortLines[0], ms (3.7), diffusion, pL);
        const float dR = allpass (shortLines[1], ms (6.1), diffusion, pR);
        float y[8];
        float sum = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            y[k] = lowPass (filterState[k], tankLines[k].read (ms ((first + step * k) * size)), a);
            sum += y[k];
        }
        float shifted = 0.0f;
        if (feedback >= 0.0f)
        {
            // The pitch shifter fed by the mean of the lines.
            const double r = std::pow (2.0, shift / 12.0);
            // The read delay changes by 1 - r frames per frame, so the tap moves through the line
            // at r times normal speed. At shift = 12, r is 2 and the delay shrinks by one frame
            // each frame; at 0 the phase stands still.
            voicePhase[0] = voicePhase[0] + (1.0 - r) / (0.06 * sampleRate);
            voicePhase[0] = voicePhase[0] - std::floor (voicePhase[0]);
            const double f1 = voicePhase[0];
            double f2 = f1 + 0.5;
            f2 = f2 - std::floor (f2);
            const float tap1 = midLines[0].read (std::max (1.0, f1 * (0.06 * sampleRate) + 0.002 * sampleRate));
            const float tap2 = midLines[0].read (std::max (1.0, f2 * (0.06 * sampleRate) + 0.002 * sampleRate));
            midLines[0].write (sum / 8.0f);
            // The two taps are half a 60 ms window apart. Each one's weight is zero at the moment
            // its phase wraps and its delay jumps, so the jump isn't heard.
            const float w = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * pi * f1));
            shifted = tap2 * (1.0f - w) + tap1 * w;
        }
        outL = outR = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            const float g = static_cast<float> (decayGain (ms ((first + step * k) * size), decay));
            // A Householder reflection, which mixes the lines without changing their total energy:
            // with n = 4, the values 1, 0, 0, 0 become 0.5, -0.5, -0.5, -0.5. The decay is
            // therefore set by g and the damping.
            float recirculated = y[k] - 2.0f * sum / static_cast<float> (n);
            if (feedback >= 0.0f)
                recirculated = recirculated * (1.0f - feedback) - (k % 2 == 0 ? 1.0f : -1.0f) * feedback * shifted;
            tankLines[k].write (g * recirculated + 0.3f * (k % 2 == 0 ? dL : dR));
            (k % 2 == 0 ? outL : outR) += 0.4f * y[k];
        }
    }

    // Eight separate loops, each line feeding only itself, with even lines heard on the left and
    // odd ones on the right. The output takes the tap before damping, while the damped value
    // recirculates.
    void hall (const float* p, double a, float pL, float pR, double phi, float& outL, float& outR)
    {
        outL = outR = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            const double base = (41.0 + 7.91 * k) * p[0];
            // The sine offsets of 0.137 turn keep the lines from swaying together. The decay gain
            // below uses the unmodulated length, so it doesn't wobble with the sweep.
            const float r = tankLines[k].read (ms (base + 0.7 * p[2] * std::sin (2.0 * pi * (phi + 0.137 * k))));
            const float y = lowPass (filterState[k], r, a);
            const float g = static_cast<float> (decayGain (ms (base), p[1]));
            tankLines[k].write (y * g + 0.22f * (k % 2 == 0 ? pL : pR));
            (k % 2 == 0 ? outL : outR) += 0.35f * r;
        }
        // The inner allpass runs first, so each side passes through the longer delay and then the
        // shorter.
        outL = allpass (shortLines[1], ms (4.3), 0.55f, allpass (shortLines[0], ms (12.7), 0.65f, outL));
        outR = allpass (shortLines[3], ms (5.3), 0.55f, allpass (shortLines[2], ms (14.7), 0.65f, outR));
    }

    // Two tanks coupled crosswise: the damped left tap feeds the right tank and the right tap the
    // left. Both taps are read before either tank is written, so each sees the other's earlier
    // frames.
    void plate (const float* p, double a, float pL, float pR, double phi, float& outL, float& outR)
    {
        const float decay = p[0], diffusion = p[1];
        const float dL = allpass (shortLines[1], ms (9.3), diffusion, allpass (shortLines[0], ms (4.7), diffusion, pL));
        const float dR = allpass (shortLines[3], ms (11.4), diffusion, allpass (shortLines[2], ms (6.0), diffusion, pR));
        const float tL = tankLines[0].read (ms (79.0 + 0.6 * p[4] * std::sin (2.0 * pi * phi)));
        const float tR = tankLines[1].read (ms (93.0 + 0.6 * p[4] * std::sin (2.0 * pi * (phi + 0.25))));
        const float zL = lowPass (filterState[0], tL, a);
        const float zR = lowPass (filterState[1], tR, a);
        const float g0 = static_cast<float> (decayGain (0.079 * sampleRate + 0.029 * sampleRate, decay));
        const float g1 = static_cast<float> (decayGain (0.093 * sampleRate + 0.029 * sampleRate, decay));
        tankLines[0].write (allpass (shortLines[4], ms (23.0), diffusion, g0 * zR + 0.5f * dL));
        outL = zL + 0.3f * tankLines[1].read (ms (39.0));
        tankLines[1].write (allpass (shortLines[5], ms (29.0), diffusion, g1 * zL + 0.5f * dR));
        // Tank 0 was written a few lines above, while the left output read tank 1 before its
        // write. Moving either read across a write shifts that tap by one frame.
        outR = zR + 0.3f * tankLines[0].read (ms (46.0));
    }

    // Three parallel loops fed by the same mono sum. The stereo image comes only from the
    // different weights of the taps at the end.
    void spring (const float* p, double a, float inL, float inR, float& outL, float& outR)
    {
        const float u = 0.3f * (inL + inR);
        float r[3];
        for (int j = 0; j < 3; ++j)
        {
            // A larger p[0] shortens the loops: the first runs from 41.85 ms at 0 down to 20.15 ms
            // at 1.
            const double d = ms ((31.0 + 13.0 * j) * (1.35 - 0.7 * p[0]));
            r[j] = tankLines[j].read (d);
            const float z = lowPass (filterState[j], r[j], a);
            const float g = static_cast<float> (decayGain (d, p[1]));
            // Dividing by the drive keeps small signals at unity gain and bounds the result by 1 /
            // p[4], for example 0.2 at a drive of 5. As this sits inside the loop, it also limits
            // what recirculates.
            float x = std::tanh (p[4] * (u + z * g)) / p[4];
            // Line j owns the four short lines from 4 * j on, which is why the pool holds twelve.
            for (int i = 0; i < 4; ++i)
                x = allpass (shortLines[4 * j + i], ms (0.35 + i * (0.17 + 0.13 * j)), p[3], x);
            tankLines[j].write (x);
        }
        outL = 0.5f * r[0] - 0.25f * r[1] + 0.5f * r[2];
        outR = -0.25f * r[0] + 0.5f * r[1] + 0.5f * r[2];
    }

    // --- Echoes ---
    void echo (const float* p, float inL, float inR, float& outL, float& outR)
    {
        const double phi = advance (lfoPhase, 0.37);
        switch (productId)
        {
            case 36:
            {
                const double wow = 2.0 * p[2] * p[4];
                const float tapL = longLines[0].read (ms (p[0] + wow * std::sin (2.0 * pi * phi)));
                const float tapR = longLines[1].read (ms (p[0] + wow * std::sin (2.0 * pi * (phi + 0.11))));
                const double a = pole (p[3]);
                // p[2] drives both the wow and the saturation. At 1, k is 4, so the signal written
                // to the line stays within 0.25 either way while quiet signals pass almost
                // unchanged.
                const float k = 1.0f + 3.0f * p[2];
                longLines[0].write (std::tanh (k * (lowPass (filterState[0], tapL, a) * p[1] + inL)) / k);
                longLines[1].write (std::tanh (k * (lowPass (filterState[1], tapR, a) * p[1] + inR)) / k);
                outL = tapL;
                outR = tapR;
                width (outL, outR, p[5]);
                break;
            }
            case 37:
            {
                const float tapL = longLines[0].read (ms (p[0]));
                const float tapR = longLines[1].read (ms (p[0]));
                // A longer delay gives a slower clock: 500 ms gives 2048 Hz, and the lower limit
                // of 1000 Hz takes over above 1024 ms. Because the clock never exceeds the sample
                // rate, the phase grows by at most one per frame and a single subtraction wraps
                // it.
                const double clock = std::min (sampleRate, std::max (1000.0, 1024000.0 / p[0]));
                clockPhase = clockPhase + clock / sampleRate;
                if (clockPhase >= 1.0)
                {
                    clockPhase = clockPhase - 1.0;
                    heldSample[0] = tapL;
                    heldSample[1] = tapR;
                }
                // The cutoff follows the clock when that is lower than the setting. With p[2] =
                // 0.5 and a 2048 Hz clock the limit is 0.3 * 2048, or 614.4 Hz.
                const float fc = std::min (p[3], (0.45f - 0.3f * p[2]) * static_cast<float> (clock));
                const double a = pole (fc);
                const float f0 = lowPass (filterState[0], p[2] * heldSample[0] + (1.0f - p[2]) * tapL, a);
                const float f1 = lowPass (filterState[1], p[2] * heldSample[1] + (1.0f - p[2]) * tapR, a);
                // Two draws per frame, left before right, even at zero noise level, so the
                // sequence depends only on the frame count.
                const float n0 = noise();
                longLines[0].write (std::tanh (inL + f0 * p[1] + n0 * p[4]));
                const float n1 = noise();
                longLines[1].write (std::tanh (inR + f1 * p[1] + n1 * p[4]));
                outL = f0;
                outR = f1;
                width (outL, outR, p[5]);
                break;
            }
            case 38:
            {
                const float tapL = longLines[0].read (ms (p[0]));
                const float tapR = longLines[1].read (ms (p[1]));
                const double a = pole (p[4]);
                // p[3] sets the crossover between the loops: at 0 each side repeats into itself,
                // at 0.5 both get the same blend, and at 1 the echoes swap sides on each pass.
                const float f0 = lowPass (filterState[0], (1.0f - p[3]) * tapL + p[3] * tapR, a);
                const float f1 = lowPass (filterState[1], (1.0f - p[3]) * tapR + p[3] * tapL, a);
                longLines[0].write (f0 * p[2] + inL);
                longLines[1].write (f1 * p[2] + inR);
                outL = tapL;
                outR = tapR;
                width (outL, outR, p[5]);
                break;
            }
            default: // 39
            {
                // Each tap has three settings, delay, level and pan, starting at 3 * i. Dividing
                // by one plus the sum of the absolute levels keeps the combined tap gain below
                // one: four levels of 1 give 4 / 5.
                float norm = 1.0f;
                for (int i = 0; i < 4; ++i)
                    norm += std::fabs (p[3 * i + 1]);
                outL = outR = 0.0f;
                for (int i = 0; i < 4; ++i)
                {
                    const float v = longLines[0].read (ms (p[3 * i])) * p[3 * i + 1] / norm;
                    // Square-root pan gains keep the total power constant: a centred tap gets
                    // about 0.707 on each side.
                    outL += std::sqrt ((1.0f - p[3 * i + 2]) / 2.0f) * v;
                    outR += std::sqrt ((1.0f + p[3 * i + 2]) / 2.0f) * v;
                }
                const float f0 = lowPass (filterState[0], (outL + outR) / 2.0f, pole (p[13]));
                longLines[0].write (f0 * p[12] + (inL + inR) / 2.0f);
                break;
            }
        }
    }

    // --- Modulation and stereo effects ---
    void ensemble (const float* p, float inL, float inR, float& outL, float& outR)
    {
        const double phi = advance (lfoPhase, p[0]);
        // Zero voices would skip the loop and with it the divisions by the count, leaving the wet
        // signal silent.
        const int voices = static_cast<int> (std::round (p[2]));
        float a = 0.0f, b = 0.0f;
        for (int k = 0; k < voices; ++k)
        {
            const float pan = static_cast<float> (std::sin (2.0 * pi * k / 6.0));
            const float tap = longLines[k % 2].read (ms (p[1] * std::sin (2.0 * pi * (phi + k / 6.0)) + p[4]));
            // The cap at 1 matters because p[3] also serves as the width below, where larger
            // values are useful; here they could turn a pan gain negative.
            a += (1.0f - pan * std::min (1.0f, p[3])) * tap / static_cast<float> (voices);
            b += (1.0f + pan * std::min (1.0f, p[3])) * tap / static_cast<float> (voices);
        }
        longLines[0].write (inL);
        longLines[1].write (inR);
        outL = a;
        outR = b;
        width (outL, outR, p[3]);
    }

    void flanger (const float* p, float inL, float inR, float& outL, float& outR, float& dryL, float& dryR)
    {
        const double phi = advance (lfoPhase, p[4]);
        const double latencyDelay = latencySamples;
        const float in[2] = { inL, inR };
        float tap[2];
        float dry[2];
        for (int c = 0; c < 2; ++c)
        {
            dry[c] = longLines[c].read (latencyDelay);
            // A negative centre puts the tap ahead of the dry signal, which works because both are
            // read behind latencyDelay. With p[0] = -5 and p[1] = 5 the centre falls to -10 ms and
            // the real delay to about 2 ms. When p[3] is below 0.5, the added 11 ms moves that
            // sweep to 1 ms or more behind the dry signal.
            double centre = p[0] + p[1] * std::sin (2.0 * pi * (c == 0 ? phi : phi + 0.03));
            if (p[3] < 0.5f)
                centre += 11.0;
            tap[c] = tankLines[c].read (ms (centre) + latencyDelay);
            longLines[c].write (in[c]);
            tankLines[c].write (tap[c] * p[2] + in[c]);
        }
        dryL = dry[0];
        dryR = dry[1];
        outL = tap[0] * p[5];
        outR = tap[1] * p[5];
    }

    void phaser (const float* p, float inL, float inR, float& outL, float& outR)
    {
        // allpassState has room for twelve stages per channel, so the rounded setting must not go
        // above that.
        const int stages = static_cast<int> (std::round (p[0]));
        const double phi = advance (lfoPhase, p[1]);
        const float in[2] = { inL, inR };
        float out[2];
        for (int c = 0; c < 2; ++c)
        {
            const double s = std::sin (c * static_cast<double> (p[5]) * pi / 180.0 + 2.0 * pi * phi);
            // The sweep is in octaves, three each way at p[2] = 1: a centre of 800 Hz runs from
            // 100 to 6400 Hz. The limits of 20 Hz and 0.4 of the sample rate keep the tangent
            // below finite and positive, and so k between -1 and 1.
            const double fc = std::max (20.0, std::pow (2.0, 3.0 * p[2] * s) * p[4]);
            const double t = std::tan (std::min (0.4 * sampleRate, fc) * pi / sampleRate);
            const float k = static_cast<float> ((1.0 - t) / (1.0 + t));
            // The feedback is the last stage's output from the previous frame, which puts the
            // needed one-frame delay in the loop.
            float x = in[c] + p[3] * feedbackState[c];
            for (int i = 0; i < stages; ++i)
            {
                float& z = allpassState[c][i];
                const float y = z - k * x;
                z = x + k * y;
                if (std::fabs (z) < 1.0e-25f)
                    z = 0.0f;
                x = y;
            }
            feedbackState[c] = std::fabs (x) < 1.0e-25f ? 0.0f : x;
            out[c] = feedbackState[c];
        }
        outL = out[0];
        outR = out[1];
    }

    void rotor (const float* p, float inL, float inR, float& outL, float& outR)
    {
        const double target = p[0] >= 0.5f ? 6.3 : 0.75;
        // The speed glides to its target with a time constant of p[1] seconds, covering about 63
        // percent of the way in that time. It starts from zero after prepare(), so the rotor has
        // to spin up.
        rotorSpeed = rotorSpeed + (target - rotorSpeed) * (1.0 - std::exp (-1.0 / (p[1] * sampleRate)));
        const double h = advance (lfoPhase, rotorSpeed);
        const double d = advance (rotorPhase, 0.78 * rotorSpeed);
        const float m = std::tanh (p[5] * ((inL + inR) * 0.5f)) / p[5];
        const float lo = lowPass (filterState[0], m, pole (p[4]));
        // Taking the high band as the remainder means that the two bands add up to exactly the
        // signal that was split, apart from rounding.
        const float hi = m - lo;
        const double mic = p[3];
        // The two outputs listen half a turn apart, so while one side's delay and level rise the
        // other's fall.
        const double hornSine[2] = { std::sin (2.0 * pi * h), std::sin (2.0 * pi * h + pi) };
        const double drumSine[2] = { std::sin (2.0 * pi * d), std::sin (2.0 * pi * d + pi) };
        float horn[2], drum[2];
        for (int side = 0; side < 2; ++side)
        {
            horn[side] = longLines[0].read (ms (3.0 + 1.2 * mic * hornSine[side]));
            drum[side] = longLines[1].read (ms (4.0 + 0.4 * mic * drumSine[side]));
        }
        longLines[0].write (hi);
        longLines[1].write (lo);
        const float hb = 2.0f * p[2];
        const float db = 2.0f * (1.0f - p[2]);
        outL = static_cast<float> (1.0 + 0.5 * mic * hornSine[0]) * horn[0] * hb
               + static_cast<float> (1.0 + 0.25 * mic * drumSine[0]) * drum[0] * db;
        outR = static_cast<float> (1.0 + 0.5 * mic * hornSine[1]) * horn[1] * hb
               + static_cast<float> (1.0 + 0.25 * mic * drumSine[1]) * drum[1] * db;
    }

    void tremolo (const float* p, float inL, float inR, float& outL, float& outR)
    {
        const double theta = 2.0 * pi * advance (lfoPhase, p[0]);
        // From 0.5 up, p[4] overrides the angle in p[3] and puts the channels in opposite phase.
        const double offset = p[4] >= 0.5f ? pi : p[3] * pi / 180.0;
        const auto gain = [p] (double angle)
        {
            const double shape = p[1];
            // The third and fifth harmonics push the sine towards a square. The divisor is 1 plus
            // shape times 1/3 + 1/5, the largest possible sum, so w stays within -1 to 1 and the
            // gain between 1 - p[2] and 1.
            const double w = (std::sin (angle) + shape * std::sin (3.0 * angle) / 3.0 + shape * std::sin (5.0 * angle) / 5.0)
                             / (1.0 + 0.5333333333333333 * shape);
            return static_cast<float> (1.0 - ((w + 1.0) * 0.5) * p[2]);
        };
        outL = gain (theta) * inL;
        outR = gain (theta + offset) * inR;
    }

    void stereoWidth (const float* p, float inL, float inR, float& outL, float& outR)
    {
        const float mid = (inL + inR) * 0.5f;
        const float side = (inL - inR) * 0.5f;
        const float lowSide = lowPass (filterState[0], side, pole (p[2]));
        // p[1] takes the low part out of the side signal before the width is applied: at 1 the
        // bass moves towards mono, and at 0 the side passes whole.
        const float s = (side - lowSide * p[1]) * p[0];
        const float gain = static_cast<float> (std::pow (10.0, 0.05 * p[4]));
        outL = (mid + s) * gain;
        outR = (mid - s) * gain;
        balance (outL, outR, p[3]);
    }

    // Voice 0 lowers the left channel by p[0] cents and voice 1 raises the right by as much, using
    // the same pair of crossfaded moving taps as the chamber's shifter. At zero cents the phase
    // stays at 0, so only tapQ sounds, at a fixed delay of the base plus half the window.
    void microPitch (const float* p, float inL, float inR, float& outL, float& outR)
    {
        const double base = ms (p[1]);
        const double win = ms (p[3]);
        const float in[2] = { inL, inR };
        float out[2];
        for (int v = 0; v < 2; ++v)
        {
            const double r = v == 0 ? std::pow (2.0, -p[0] / 1200.0) : std::pow (2.0, p[0] / 1200.0);
            voicePhase[v] = voicePhase[v] + (1.0 - r) / win;
            voicePhase[v] = voicePhase[v] - std::floor (voicePhase[v]);
            const double ph = voicePhase[v];
            double q = ph + 0.5;
            q = q - std::floor (q);
            const float tapP = midLines[v].read (std::max (1.0, ph * win + base));
            const float tapQ = midLines[v].read (std::max (1.0, q * win + base));
            midLines[v].write (in[v]);
            const float x = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * pi * ph));
            out[v] = tapQ * (1.0f - x) + tapP * x;
        }
        outL = out[0];
        outR = out[1];
        width (outL, outR, p[2]);
        balance (outL, outR, p[4]);
    }

    // --- Sideband shifter ---
    void shifter (const float* p, float inL, float inR, float& outL, float& outR, float& dryL, float& dryR)
    {
        const float in[2] = { inL, inR };
        float out[2], dry[2];
        for (int c = 0; c < 2; ++c)
        {
            history[c][shifterWrite] = in[c];
            float q = 0.0f;
            // Adding 129 after the remainder brings negative indices back into the ring: slot 3
            // minus 10 gives -7, which becomes 122.
            for (int k = 1; k <= 127; k += 2)
                q += hilbertTaps[k] * history[c][((shifterWrite - k) % 129 + 129) % 129];
            const float i = history[c][((shifterWrite - 64) % 129 + 129) % 129];
            float f = p[0] + p[1];
            if (c == 1)
                f = f + p[3];
            const double theta = 2.0 * pi * advance (voicePhase[c], f);
            const float s = static_cast<float> (std::sin (theta));
            const float co = static_cast<float> (std::cos (theta));
            // A positive f moves the spectrum up, a negative one down. rm is plain ring modulation
            // with both sidebands, and p[2] fades from the one to the other.
            const float ssb = co * i - s * q;
            const float rm = co * i;
            out[c] = (ssb * (1.0f - p[2]) + rm * p[2]) * static_cast<float> (std::pow (10.0, 0.05 * p[4]));
            dry[c] = i;
        }
        // Moves on once per frame, after both channels have stored and read at the same slot.
        shifterWrite = (shifterWrite + 1) % 129;
        outL = out[0];
        outR = out[1];
        dryL = dry[0];
        dryR = dry[1];
    }

    int productId;
    vesksuite::ProductDescriptor descriptor;
    double sampleRate = 48000.0;
    bool prepared = false;
    int latencySamples = 0;
    // Shared by all the products, so each count is set by the one that needs most: eight tank
    // lines for the chamber and the hall, twelve short lines for the spring.
    Line longLines[2], midLines[2], tankLines[8], shortLines[12];
    float filterState[8] {};
    float allpassState[2][12] {};
    float feedbackState[2] {};
    float heldSample[2] {};
    double lfoPhase = 0.0, rotorPhase = 0.0, rotorSpeed = 0.0, clockPhase = 0.0;
    double voicePhase[2] {};
    std::uint32_t noiseState = 1;
    float hilbertTaps[129] {};
    float history[2][129] {};
    int shifterWrite = 0;
};

} // namespace vesktest
