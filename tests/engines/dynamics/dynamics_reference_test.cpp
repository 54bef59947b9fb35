/*
 * Feeds the same frames and parameter values to a DynamicsEngine and to ReferenceDynamics and
 * demands that left, right and meter agree after each frame. A reference frame limits its
 * parameters, replaces non-finite audio and then runs the routine chosen by the id. That routine
 * yields a wet pair, a mix and a reduction for the shared blend at the end, except for id 9, which
 * writes its own delayed output and returns early. Detector, filter and ring state carries over
 * between frames, so both objects must start new and see the same frames in the same order.
 */
#include "engines/dynamics/dynamics_engine.h"

#include "dynamics_test_signals.h"
#include "literal_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The frame and the routines of ids 2 to 9 written out step by step, with every
// ballistics coefficient, power and filter design worked out afresh on every
// sample and the limiter's window scanned frame by frame, all on the C library,
// as the reference that the engine must match within the literal tolerance
// however it is arranged for speed.
namespace
{

using vesksuite::DynamicsEngine;
using namespace vesktest::dynamics;

// The coefficients are overwritten on each filter call; z1 and z2 are what carries over from
// sample to sample.
struct Section
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
};

// One object serves one id for its whole life, because the routines share the state members and
// give them different meanings.
class ReferenceDynamics
{
public:
    ReferenceDynamics (int productId, double rate) : id (productId), fs (rate)
    {
        descriptor = vesksuite::describeDynamicsProduct (id);
        if (id == 9)
        {
            // 10 ms of delay, 480 frames at 48 kHz. The ring has one slot more, so it holds the
            // current frame together with the 480 before it.
            latency = static_cast<int> (std::ceil (0.01 * fs));
            ring.assign (static_cast<std::size_t> (latency + 1), { 0.0f, 0.0f });
            peaks.assign (ring.size(), 0.0f);
        }
    }

    float meter = 0.0f;

    void process (float& left, float& right, const float* values)
    {
        float p[32] = {};
        for (int i = 0; i < descriptor.parameterCount; ++i)
        {
            const auto& s = descriptor.parameters[i];
            float v = values == nullptr ? s.defaultValue : values[i];
            // Finiteness is tested before the range: NaN compares false with both limits and would
            // slip through. Infinity therefore becomes the default, not the maximum.
            if (std::isfinite (v))
            {
                if (v < s.minimum) v = s.minimum;
                if (v > s.maximum) v = s.maximum;
            }
            else
                v = s.defaultValue;
            p[i] = v;
        }
        // A single NaN would stay in the envelopes and filter states for good, so non-finite
        // samples become silence before anything reads them.
        const float L = std::isfinite (left) ? left : 0.0f;
        const float R = std::isfinite (right) ? right : 0.0f;
        const float peak = std::max (std::fabs (L), std::fabs (R));

        // These starting values make an id without a routine pass its input through with a meter
        // of zero.
        float wl = L, wr = R, mix = 1.0f, red = 0.0f;
        switch (id)
        {
            case 2:
            {
                const float gin = std::pow (10.0f, 0.05f * p[0]);
                const float xl = L * gin, xr = R * gin;
                // The detector hears the output of the frame before, so this has to be read before
                // fbPeak is replaced further down.
                const float target = fbPeak;
                env[0] = ballistics (env[0], target, env[0] >= target ? p[2] : p[1], true);
                const float level = 20.0f * std::log10 (std::max (env[0], 1e-12f));
                // The level is that of the output, hence the factor ratio - 1. With a ratio of 4
                // and 0 dB in, the loop settles at -13.5 dB: 4.5 dB above -18, times 3, is 13.5 dB
                // of reduction.
                red = (level + 18.0f) * (p[3] - 1.0f);
                red = std::min (std::max (red, 0.0f), 72.0f);
                const float g = std::pow (10.0f, -0.05f * red);
                const float yl = xl * g, yr = xr * g;
                // Taken before the colour and the output gain, so neither of them alters the
                // reduction.
                fbPeak = std::max (std::fabs (yl), std::fabs (yr));
                wl = (yl + p[5] * (std::tanh (1.8f * yl) / 1.8f - yl)) * std::pow (10.0f, 0.05f * p[4]);
                wr = (yr + p[5] * (std::tanh (1.8f * yr) / 1.8f - yr)) * std::pow (10.0f, 0.05f * p[4]);
                mix = p[6] / 100.0f;
                break;
            }
            case 3:
            {
                float hl = L, hr = R;
                // The high-pass feeds the detector alone; the gain is applied to the unfiltered L
                // and R. Each channel needs its own section because the states differ.
                hl = filter (sections[0], 1, p[4], 0.707, hl);
                hr = filter (sections[1], 1, p[4], 0.707, hr);
                const float target = std::max (std::fabs (hl), std::fabs (hr));
                env[0] = ballistics (env[0], target, env[0] >= target ? p[3] : p[2], true);
                const float over = 20.0f * std::log10 (std::max (env[0], 1e-12f)) - p[0];
                red = knee (over, 1.0f - 1.0f / p[1], p[5]);
                wl = L * std::pow (10.0f, -0.05f * red) * std::pow (10.0f, 0.05f * p[6]);
                wr = R * std::pow (10.0f, -0.05f * red) * std::pow (10.0f, 0.05f * p[6]);
                mix = p[7] / 100.0f;
                break;
            }
            case 4:
            {
                const float gd = std::pow (10.0f, 0.05f * p[0]);
                // Half of the balance goes to each side in opposite directions: 6 dB raises the
                // left by 3 and lowers the right by 3.
                const float gb = std::pow (10.0f, 0.05f * p[3] / 2.0f);
                const float xl = L * gd * gb, xr = R * gd / gb;
                const float power = (xl * xl + xr * xr) / 2.0f;
                // This envelope smooths the mean square of both channels, and the root is taken
                // afterwards.
                env[0] = ballistics (env[0], power, env[0] < power ? p[4] : p[2], true);
                const float rms = env[0] == 0.0f ? 0.0f : std::sqrt (env[0]);
                // A slower level that rises over 100 ms and falls over three times p[2]. It
                // lengthens the release below: at an rms of 1 the factor env[1] + 1 doubles it.
                env[1] = ballistics (env[1], rms, rms > env[1] ? 100.0f : 3.0f * p[2], true);
                const float over = 20.0f * std::log10 (std::max (rms, 1e-12f)) - p[1];
                const float mu = std::exp (-std::max (over, 0.0f) / 18.0f);
                // The ratio climbs from 1.25 towards 5 with the overshoot. At 18 dB over, mu is
                // 0.368, the ratio about 3.62 and the reduction about 13 dB.
                const float ratio = 1.25f + 3.75f * (1.0f - mu);
                const float slope = 1.0f - 1.0f / ratio;
                float r = 0.0f;
                if (over <= -6.0f) r = 0.0f;
                else if (over < 6.0f) r = slope * ((over + 6.0f) * (over + 6.0f)) / 24.0f;
                else r = slope * over;
                // The reduction is smoothed a second time, now in decibels, after the level has
                // already been smoothed as power.
                env[2] = ballistics (env[2], r, r > env[2] ? p[4] : (env[1] + 1.0f) * p[2], true);
                const float g = std::pow (10.0f, -0.05f * env[2]);
                const float y[2] = { xl * g, xr * g };
                const double H = static_cast<double> (3.0f * p[5] + 1.0f);
                float out[2];
                for (int c = 0; c < 2; ++c)
                {
                    // The midpoint uses the last frame's input, so it has to come before previous
                    // is updated. Dividing by H keeps the gain of quiet signals at one whatever
                    // the drive into tanh.
                    const float mid = (previous[c] + y[c]) / 2.0f;
                    smoother[c] = smoother[c] + 0.65 * (std::tanh (H * mid) / H - smoother[c]);
                    smoother[c] = smoother[c] + 0.65 * (std::tanh (H * y[c]) / H - smoother[c]);
                    previous[c] = y[c];
                    out[c] = static_cast<float> (smoother[c]) * std::pow (10.0f, 0.05f * p[6]);
                }
                wl = out[0], wr = out[1];
                mix = p[7] / 100.0f;
                red = env[2];
                break;
            }
            case 5:
            {
                env[0] = ballistics (env[0], peak, env[0] >= peak ? p[2] : p[1], true);
                // One control moves threshold, ratio and make-up together. At 50 they are -30 dB,
                // 22:1 and 12 dB, so a peak 24 dB over is reduced by about 22.9 dB and leaves with
                // a net gain near -10.9 dB.
                const float T = -12.0f - 0.36f * p[0];
                const float ratio = 4.0f + 0.36f * p[0];
                const float over = 20.0f * std::log10 (std::max (env[0], 1e-12f)) - T;
                red = knee (over, 1.0f - 1.0f / ratio, 3.0f);
                const float G = std::pow (10.0f, 0.05f * (0.24f * p[0] - red));
                const float ul = std::tanh (1.5f * G * L) / 1.5f;
                const float ur = std::tanh (1.5f * G * R) / 1.5f;
                // The low-pass follows the saturation, so it also softens the harmonics that tanh
                // adds.
                wl = filter (sections[0], 0, p[4], 0.707, ul) * std::pow (10.0f, 0.05f * p[5]);
                wr = filter (sections[1], 0, p[4], 0.707, ur) * std::pow (10.0f, 0.05f * p[5]);
                mix = p[3] / 100.0f;
                break;
            }
            case 6:
            {
                env[0] = ballistics (env[0], peak, peak > env[0] ? 0.3f : 20.0f, true);
                env[1] = ballistics (env[1], peak, peak > env[1] ? 15.0f : p[3], true);
                const float fast = env[0], slow = env[1];
                // The floor keeps the two quotients below from dividing by zero and from reacting
                // fully to very quiet signals. It is -55 dB when p[2] is 0 and rises by 1 dB for
                // every 4 units.
                const float floor = std::pow (10.0f, 0.05f * (0.25f * p[2] - 55.0f));
                float a = (fast - slow) / (floor + slow);
                a = std::min (std::max (a, 0.0f), 1.0f);
                float s = (slow - fast) / (floor + slow);
                // The second factor fades the sustain gain out as the slow envelope sinks below
                // the floor, so a dying tail is not lifted without end.
                s = std::min (std::max (s, 0.0f), 1.0f) * std::min (slow / floor, 1.0f);
                // The two differences have opposite signs, so at most one of a and s is above zero
                // and the two gains never add up.
                const float gain = a * p[0] + s * p[1];
                wl = L * std::pow (10.0f, 0.05f * gain) * std::pow (10.0f, 0.05f * p[4]);
                wr = R * std::pow (10.0f, 0.05f * gain) * std::pow (10.0f, 0.05f * p[4]);
                mix = p[5] / 100.0f;
                red = gain < 0.0f ? -gain : 0.0f;
                break;
            }
            case 7:
            {
                env[0] = ballistics (env[0], peak, peak > env[0] ? 0.1f : 5.0f, true);
                const float level = 20.0f * std::log10 (std::max (env[0], 1e-12f));
                // Rounded down to whole frames: 0.5 ms at 44.1 kHz is 22.05 and becomes 22.
                const auto holdLength = static_cast<std::int32_t> (std::floor (p[2] * fs * 0.001));
                float target = 1.0f;
                bool closedNow = false;
                if (level >= p[0])
                {
                    open = true;
                    hold = holdLength;
                }
                else if (open)
                {
                    // An open gate tolerates a level down to p[5] dB under the threshold, and each
                    // such frame restarts the hold. Below that the hold counts down first, and the
                    // frame that finds it at zero closes the gate and already gets the lower
                    // target.
                    if (level >= p[0] - p[5]) hold = holdLength;
                    else if (hold >= 1) --hold;
                    else { open = false; closedNow = true; }
                }
                else
                    closedNow = true;
                if (closedNow)
                {
                    // Downward expansion: with a ratio of 3, a level 10 dB under the threshold
                    // asks for 20 dB of reduction, limited to p[1].
                    float r = (p[6] - 1.0f) * (p[0] - level);
                    r = std::min (std::max (r, 0.0f), p[1]);
                    target = std::pow (10.0f, -0.05f * r);
                }
                // The linear gain is smoothed, not the decibels, and without flushing. The meter
                // is then read from this smoothed gain.
                gate = ballistics (gate, target, target > gate ? p[4] : p[3], false);
                wl = L * gate, wr = R * gate;
                mix = p[7] / 100.0f;
                red = -20.0f * std::log10 (std::max (gate, 1e-12f));
                break;
            }
            case 8:
            {
                const float bl = filter (sections[0], 2, p[0], p[4], L);
                const float br = filter (sections[1], 2, p[0], p[4], R);
                const float target = std::max (std::fabs (bl), std::fabs (br));
                env[0] = ballistics (env[0], target, env[0] < target ? 0.25f : p[5], true);
                const float over = 20.0f * std::log10 (std::max (env[0], 1e-12f)) - p[1];
                float r = 0.0f;
                // A fixed ratio of 8:1, whose slope is 0.875, with a knee 6 dB wide.
                if (over <= -3.0f) r = 0.0f;
                else if (over < 3.0f) r = 0.875f * ((over + 3.0f) * (over + 3.0f)) / 12.0f;
                else r = 0.875f * over;
                red = std::min (r, p[2]);
                const float g = std::pow (10.0f, -0.05f * red);
                // Removes the unwanted share of the band and leaves the rest of the signal alone:
                // g = 1 returns L unchanged, g = 0.5 takes away half of the band.
                const float kl = L - (1.0f - g) * bl, kr = R - (1.0f - g) * br;
                // Fades from the processed signal to the detector band itself; at 1 the band alone
                // is heard.
                wl = kl + p[3] * (bl - kl);
                wr = kr + p[3] * (br - kr);
                mix = p[6] / 100.0f;
                break;
            }
            case 9:
            {
                const float c = std::pow (10.0f, 0.05f * p[0]);
                const auto n = ring.size();
                const auto j = static_cast<std::size_t> (written % n);
                ring[j] = { L, R };
                peaks[j] = peak;
                // The slot after the newest is the oldest, written `latency` frames ago, or still
                // silent near the start.
                const auto r = (j + 1) % n;
                double w = std::round (p[1] * fs * 0.001);
                w = std::min (std::max (w, 1.0), static_cast<double> (latency));
                float windowPeak = 0.0f;
                // The scan starts at the frame about to leave and covers the next w frames, so the
                // gain is already down when a coming peak reaches the output. Including k = 0
                // keeps the leaving frame itself covered.
                for (std::size_t k = 0; k <= static_cast<std::size_t> (w); ++k)
                    windowPeak = std::max (windowPeak, peaks[(r + k) % n]);
                const float gin = std::pow (10.0f, 0.05f * p[3]);
                // A ceiling of 0.5 and an amplified peak of 2 give a target of 0.25. The tiny
                // lower bound avoids a division by zero in silence, where the target becomes 1.
                const float target = std::min (c / std::max (windowPeak * gin, 1e-20f), 1.0f);
                // The gain drops at once and recovers gradually, since a smoothed drop would let
                // the peak over the ceiling.
                if (gate > target) gate = target;
                else gate = ballistics (gate, target, p[2], false);
                const float m = p[4] / 100.0f;
                const auto [dl, dr] = ring[r];
                // The dry part comes from the same delayed frame, so both parts stay aligned. A
                // partial mix can exceed the ceiling, hence the final clamp.
                left = std::min (std::max (dl + (gin * dl * gate - dl) * m, -c), c);
                right = std::min (std::max (dr + (gin * dr * gate - dr) * m, -c), c);
                meter = gate < 1e-12f ? 240.0f : std::max (-20.0f * std::log10 (gate), 0.0f);
                ++written;
                // The shared blend below would mix in the undelayed L and R, so this routine must
                // not reach it.
                return;
            }
            default: break;
        }
        left = L + (wl - L) * mix;
        right = R + (wr - R) * mix;
        meter = red > 0.0f ? red : 0.0f;
    }

private:
    float ballistics (float state, float target, float ms, bool flushed) const
    {
        if (ms <= 0.001f) ms = 0.001f;
        // expm1 keeps the small step accurate: at 100 ms and 48 kHz the exponent is -1/4800, and 1
        // - exp would cancel leading digits. The sum is formed in double and rounded to float
        // once.
        state = static_cast<float> (double (state) - std::expm1 (-1.0 / (fs * ms * 0.001)) * (double (target) - double (state)));
        if (flushed && std::fabs (state) < 1e-25f) state = 0.0f;
        return state;
    }

    static float knee (float over, float slope, float w)
    {
        // A width of zero has to leave here, before the quadratic part divides by it.
        if (w <= 0.0f) return slope * std::max (over, 0.0f);
        if (over <= -w / 2.0f) return 0.0f;
        if (over < w / 2.0f) return slope * ((over + w / 2.0f) * (over + w / 2.0f)) / (2.0f * w);
        return slope * over;
    }

    // Low-pass (0), high-pass (1) or band-pass (2), designed on every call.
    float filter (Section& s, int type, double f, double q, float input) const
    {
        f = std::min (0.45 * fs, std::max (5.0, f));
        q = std::min (20.0, std::max (0.2, q));
        const double w0 = 2.0 * 3.14159265358979323846 * f / fs;
        const double cs = std::cos (w0), sn = std::sin (w0), alpha = sn / (2.0 * q);
        double b0, b1, b2;
        if (type == 0) b0 = (1.0 - cs) / 2.0, b1 = 1.0 - cs, b2 = (1.0 - cs) / 2.0;
        else if (type == 1) b0 = (1.0 + cs) / 2.0, b1 = -(1.0 + cs), b2 = (1.0 + cs) / 2.0;
        else b0 = alpha, b1 = 0.0, b2 = -alpha;
        const double a0 = 1.0 + alpha, a1 = -2.0 * cs, a2 = 1.0 - alpha;
        s.b0 = b0 / a0, s.b1 = b1 / a0, s.b2 = b2 / a0, s.a1 = a1 / a0, s.a2 = a2 / a0;
        const double x = input;
        // The order matters: y needs the old z1, and the new z1 needs the old z2, so z2 is updated
        // last.
        const double y = s.b0 * x + s.z1;
        s.z1 = s.b1 * x - s.a1 * y + s.z2;
        if (std::fabs (s.z1) < 1e-25) s.z1 = 0.0;
        s.z2 = s.b2 * x - s.a2 * y;
        if (std::fabs (s.z2) < 1e-25) s.z2 = 0.0;
        return static_cast<float> (y);
    }

    int id;
    double fs;
    vesksuite::ProductDescriptor descriptor {};
    // Usually env[0] is the smoothed peak. Id 4 keeps power, slow level and reduction in decibels
    // in the three slots, and id 6 a fast and a slow peak.
    float env[3] = {};
    float fbPeak = 0.0f;
    // Used by ids 7 and 9. It starts at unity, so id 7 begins at full gain and fades down although
    // open is false.
    float gate = 1.0f;
    bool open = false;
    std::int32_t hold = 0;
    float previous[2] = {};
    double smoother[2] = {};
    Section sections[2];
    int latency = 0;
    std::vector<StereoSample> ring;
    std::vector<float> peaks;
    std::uint64_t written = 0;
};

// A programme that exercises every path: a loud burst, a decay, a quiet passage
// and silence, with the parameters swept across their ranges on the way so that
// the cached designs and any remembered values are redone.
struct Sweep
{
    std::string name;
    std::vector<float> from, to;
};

std::vector<float> ends (int id, bool maximum)
{
    const auto d = vesksuite::describeDynamicsProduct (id);
    std::vector<float> v;
    for (int i = 0; i < d.parameterCount; ++i)
        v.push_back (maximum ? d.parameters[i].maximum : d.parameters[i].minimum);
    return v;
}

class DynamicsReference : public ::testing::TestWithParam<int>
{
};

// The end of the range is exclusive, so this runs ids 2 to 9.
INSTANTIATE_TEST_SUITE_P (DynamicsEngine, DynamicsReference, ::testing::Range (2, 10));

TEST_P (DynamicsReference, EngineMatchesTheLiteralRoutine)
{
    const auto id = GetParam();
    const auto defaults = defaultValues (id);
    const Sweep sweeps[] = {
        { "defaults", defaults, defaults },
        { "minimum to maximum", ends (id, false), ends (id, true) },
        { "maximum to defaults", ends (id, true), defaults },
    };
    LargestDifference largest ("");
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto frames = static_cast<std::size_t> (0.25 * rate);
        auto input = testNoise (frames, 21, 1.0f);
        for (std::size_t i = 0; i < frames; ++i)
        {
            const auto t = double (i) / double (frames);
            // The decay ends near 0.027 at t = 0.6, then the level drops to 0.003 and later to
            // zero, which gives releases, hold and flushing time to run.
            const auto envelope = static_cast<float> (t < 0.3 ? 1.0 : t < 0.6 ? std::exp (-12.0 * (t - 0.3)) : t < 0.8 ? 0.003 : 0.0);
            input[i].left *= envelope;
            // A quieter right side makes swapped channels or separate detection show up as a
            // difference.
            input[i].right *= envelope * 0.7f;
        }
        for (const auto& sweep : sweeps)
        {
            DynamicsEngine engine (id);
            engine.prepare (rate);
            ReferenceDynamics reference (id, rate);
            std::vector<float> values (sweep.from.size());
            for (std::size_t i = 0; i < frames; ++i)
            {
                const auto t = static_cast<float> (double (i) / double (frames));
                // The sweep arrives at its target halfway through, so the second half runs with
                // fixed parameters, where remembered designs come into use.
                for (std::size_t k = 0; k < values.size(); ++k)
                    values[k] = sweep.from[k] + (sweep.to[k] - sweep.from[k]) * std::min (1.0f, 2.0f * t);
                // Both processors work in place, so each needs its own copy of the input frame.
                auto engineFrame = input[i];
                auto referenceFrame = input[i];
                engine.process (engineFrame.left, engineFrame.right, values.data());
                reference.process (referenceFrame.left, referenceFrame.right, values.data());
                // Stops at the first mismatch; once the states have parted, later frames would say
                // little about the cause.
                ASSERT_NEAR (engineFrame.left, referenceFrame.left, literalTolerance) << sweep.name << " at " << rate << ", frame " << i;
                ASSERT_NEAR (engineFrame.right, referenceFrame.right, literalTolerance) << sweep.name << " at " << rate << ", frame " << i;
                ASSERT_NEAR (engine.gainReduction(), reference.meter, literalMeterTolerance) << sweep.name << " at " << rate << ", frame " << i;
                largest.add (engineFrame.left, referenceFrame.left);
                largest.add (engineFrame.right, referenceFrame.right);
            }
        }
    }
}

} // namespace
