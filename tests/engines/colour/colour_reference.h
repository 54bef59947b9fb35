/*
 * Computes one stereo frame at a time, in place, for a single product id at a fixed sample rate.
 * The frame is cleaned, sent down one of four paths (sample holding, level control, cabinet with
 * reflections, or the shared shaper path), then blended with the dry signal. Filter memories,
 * delay rings, the noise generator and the clocks carry over between calls, so frames must arrive
 * in order and the result depends on all earlier input. The parameter list is read by position,
 * and its meaning changes with the id except for the last two entries.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// The Colour engine's products written out step by step, plainly and without any
// caching, so that every speed-up in the engine is checked sample by sample
// against the routine it stands for. It runs at one rate from construction, with
// values already inside their ranges.
namespace colourtest
{

// Nothing resets the running state, so a fresh start needs a new object. The filter slots in state
// are reused differently by each path, which works because the id is set once, at construction.
class ColourReference
{
public:
    ColourReference (int id, double rate) : productId (id), fs (rate)
    {
        // Lengths are in samples: 0.12 s of tape and 0.1 s of room, the latter covering the
        // longest reflection read at 47 ms. The extra 4 keeps both lines non-empty at any rate.
        const auto length = static_cast<std::size_t> (0.12 * fs) + 4;
        const auto roomLength = static_cast<std::size_t> (0.1 * fs) + 4;
        for (int c = 0; c < 2; ++c)
        {
            tapeLines[c].assign (length, 0.0f);
            roomLines[c].assign (roomLength, 0.0f);
            history[c].assign (2048, 0.0f);
        }
        // Truncated to whole samples, so the delayed dry signal is read without interpolation:
        // 0.004 * 44100 = 176.4 becomes 176.
        latency = id == 21 || id == 23 ? static_cast<int> (0.004 * fs) : 0;
        if (id == 53)
            response = proceduralCabinet (fs);
    }

    // The cabinet's taps (id 53): the procedural cabinet until replaced.
    std::vector<float> response;

    static std::vector<float> proceduralCabinet (double fs)
    {
        std::vector<float> taps (256);
        double sum = 0.0;
        for (int n = 0; n < 256; ++n)
        {
            const double t = float (n / fs);
            taps[n] = float ((std::sin (twoPi * 2400 * t) + 0.35 * std::sin (twoPi * 420 * t)) * std::exp (-1800.0f * float (t)));
            sum += std::fabs (taps[n]);
        }
        // Scales the taps so that their absolute values add up to 1 / 0.45, about 2.22, which
        // bounds the convolution's output at 2.22 times the input peak.
        if (sum > 0)
            for (auto& tap : taps)
                tap = float (tap / (0.45 * sum));
        return taps;
    }

    // The list needs at least two entries: the second last is the output gain in dB, the last the
    // mix from 0 to 1.
    void process (float& left, float& right, const std::vector<float>& p)
    {
        // Must come before any filter sees the frame: a NaN in a recursive state would stay there
        // for good.
        if (! std::isfinite (left)) left = 0.0f;
        if (! std::isfinite (right)) right = 0.0f;
        tapeTime += 1.0 / fs;
        // 1000 s holds whole cycles of both wow sines (800 at 0.8 Hz, 7300 at 7.3 Hz), so the wrap
        // causes no jump in the delay while keeping the clock small.
        if (tapeTime > 1000.0)
            tapeTime -= 1000.0;
        float dry[2] { left, right };
        float wet[2];
        if (productId == 30) gritMill (p, dry, wet);
        else if (productId == 49) voiceForward (p, dry, wet);
        else if (productId == 53) speakerParlor (p, dry, wet);
        else saturation (p, dry, wet);
        const auto n = p.size();
        const auto gain = dbToGain (p[n - 2]);
        const auto mix = p[n - 1];
        // The gain applies to the wet signal only. On the tape products dry has been replaced by
        // its delayed copy by now, so both sides of the blend line up in time.
        left = dry[0] + (wet[0] * gain - dry[0]) * mix;
        right = dry[1] + (wet[1] * gain - dry[1]) * mix;
    }

private:
    static constexpr double twoPi = 2.0 * 3.14159265358979323846;

    int productId;
    double fs;
    int latency = 0;
    // On the shaper path, slots 0 to 2 are tone filters, 3 and 4 smooth the oversampled curve, 5
    // is the previous shaper input, and 6 and 7 are the last input and output of the DC blocker.
    float state[8][2] {};
    float heldSample[2] {};
    double tapeTime = 0.0;
    double decimationPhase = 0.0;
    // Must never be zero, since the generator's shifts and xors would then yield zero forever;
    // from a non-zero seed they cannot reach it.
    std::uint32_t noiseState = 73919;
    std::vector<float> tapeLines[2], roomLines[2], history[2];
    std::size_t tapeWrite = 0, roomWrite = 0, historyWrite = 0;
    float voiceEnvelope = 0.0f;

    static float dbToGain (float x) { return std::pow (10.0f, x * 0.05f); }

    // The sine of a single-precision angle, rounded to single precision. The
    // float form of the C library may land a unit off that (glibc's sinf errs by
    // up to 0.56 of a unit), and the tape's delay turns the wow's sine into a time
    // shift: at full wow and drive a unit off moves a full-band signal by 2e-5.
    static float singleSine (float x) { return float (std::sin (double (x))); }

    double coefficientFor (double f) const
    {
        const auto limited = std::min (0.45 * fs, std::max (f, 5.0));
        return std::exp (-twoPi * limited / fs);
    }

    static float onePole (float& s, double a, float x)
    {
        // A larger coefficient means a slower filter. The state is also the output, and tiny
        // values are flushed to zero so that a decaying tail does not linger in denormals.
        s = s + static_cast<float> (1.0 - a) * (x - s);
        if (std::fabs (s) < 1e-20f)
            s = 0.0f;
        return s;
    }

    // Here write is the slot of the newest sample and delay is in samples. With write 10 and delay
    // 2.25, p is 7.75, so the result is a quarter of slot 7 plus three quarters of slot 8.
    static float readDelay (const std::vector<float>& line, std::size_t write, double delay)
    {
        const auto n = line.size();
        double p = double (write) - delay;
        while (p < 0)
            p += double (n);
        const auto i = static_cast<std::size_t> (std::floor (p));
        const double f = p - std::floor (p);
        return static_cast<float> (line[i % n] + f * (line[(i + 1) % n] - line[i % n]));
    }

    // Steps the xorshift state and maps it to between -1 and 1, both excluded. Both channels and
    // all users draw from this one sequence, so the order of calls affects the result.
    double nextNoise()
    {
        auto s = noiseState;
        s = s ^ (s << 13);
        s = s ^ (s >> 17);
        s = s ^ (s << 5);
        noiseState = s;
        return double (noiseState) * std::pow (2.0, -31) - 1.0;
    }

    // The static shaping curve. Where a bias is added inside the tanh, its own tanh is subtracted
    // again so that zero in gives zero out. Dividing by the root of the drive makes up for half of
    // it in dB: 12 dB of drive raises quiet signals by 6.
    float curve (float b, const std::vector<float>& p) const
    {
        const auto g = dbToGain (p[0]);
        switch (productId)
        {
            case 21: return (std::tanh (g * b + 0.2f * p[2]) - std::tanh (0.2f * p[2])) / std::sqrt (g);
            case 22: return std::tanh (g * b * p[3]) / (p[3] * std::sqrt (g));
            case 23: return std::tanh (g * b * (1 + p[1])) / std::sqrt (g);
            case 24: return (std::tanh (g * b + p[1]) - std::tanh (p[1])) / std::sqrt (g);
            case 25: case 54: return std::tanh (g * b) / std::sqrt (g);
            case 26:
            {
                const auto g2 = dbToGain (p[2]);
                return std::atan (g2 * b) / std::sqrt (g2);
            }
            case 27:
            {
                const float d = g * b;
                float r;
                // Both halves have slope 1 at zero, so they join smoothly; the positive side
                // levels off at 1, the negative at -p[1], which must be above zero.
                if (d >= 0) r = 1 - std::exp (-d);
                else r = -p[1] * (1 - std::exp (d / p[1]));
                return r / std::sqrt (g);
            }
            case 28: return 0.55f * (std::tanh (3 * std::tanh (g * b + p[1])) - std::tanh (3 * std::tanh (p[1])));
            case 29:
            {
                float c = p[0] * (b + p[2]);
                if (c < 0) c = c * p[1];
                // A triangle fold: c = 1 gives 1, c = 1.5 comes back to 0.5, and c = 2 reaches 0.
                return 0.63661975f * std::asin (std::sin (1.5707964f * c));
            }
            default: // 52
                return 0.55f * std::tanh (1.5f * (std::tanh (2 * std::tanh (0.4f * g * b) + 0.08f) - 0.0798297673f));
        }
    }

    // Runs the curve at four times the rate on a straight line from the previous input to u, then
    // smooths with two one-poles and keeps the last of the four results. From 0 to 1 the curve
    // sees 0.25, 0.5, 0.75 and 1.
    float saturate (int c, float u, const std::vector<float>& p)
    {
        for (int i = 1; i <= 4; ++i)
        {
            const float b = state[5][c] + (u - state[5][c]) * float (i) / 4;
            const float v = curve (b, p);
            double fc = float (0.42 * fs);
            fc = std::min (0.45 * (4 * fs), std::max (fc, 5.0));
            const double c4 = std::exp (-twoPi * fc / (4 * fs));
            onePole (state[3][c], c4, v);
            onePole (state[4][c], c4, state[3][c]);
        }
        // Only after the loop, as all four steps start from the old value.
        state[5][c] = u;
        return state[4][c];
    }

    void saturation (const std::vector<float>& p, float dry[2], float wet[2])
    {
        const bool tape = productId == 21 || productId == 23;
        for (int c = 0; c < 2; ++c)
        {
            float x = dry[c];
            if (tape)
            {
                auto& line = tapeLines[c];
                // Written before the reads, so that a delay of zero would mean the current sample.
                line[tapeWrite] = x;
                dry[c] = readDelay (line, tapeWrite, latency);
                const float depth = productId == 21 ? p[3] : (0.3f + p[1]) * p[3];
                const double theta = twoPi * tapeTime;
                const float m = singleSine (float (0.8 * theta)) + 0.15f * singleSine (float (7.3 * theta));
                // The wow swings the delay around the latency by depth milliseconds times m, where
                // m stays within 1.15 either way.
                x = readDelay (line, tapeWrite, latency + 0.001 * fs * depth * m);
            }
            float u = x;
            if (productId == 25)
            {
                const float l = onePole (state[0][c], coefficientFor (180), x);
                u = x + (dbToGain (p[1]) - 1) * l;
            }
            else if (productId == 26)
            {
                const float xd = x * dbToGain (p[0]);
                const float w = onePole (state[0][c], coefficientFor (1500), xd);
                u = xd + (dbToGain (p[1]) - 1) * (xd - w);
            }
            else if (productId == 52 || productId == 54)
            {
                const float U = onePole (state[0][c], coefficientFor (productId == 52 ? 180 : 120), x);
                const float M = onePole (state[1][c], coefficientFor (2200), x);
                // The three bands add up to x again when all three gains are 0 dB.
                u = dbToGain (p[1]) * U + dbToGain (p[2]) * (M - U) + dbToGain (p[3]) * (x - M);
            }
            const float s = saturate (c, u, p);
            float d = s;
            switch (productId)
            {
                case 21:
                {
                    const float M = onePole (state[2][c], coefficientFor (250 * p[1] + 7000), s);
                    d = M + (dbToGain (p[4]) - 1) * (s - M);
                    break;
                }
                case 22:
                {
                    const float Z = onePole (state[0][c], coefficientFor (90), s);
                    const float M = onePole (state[2][c], coefficientFor (6500), s);
                    d = s + (dbToGain (p[2]) - 1) * (s - M) + (dbToGain (p[1]) - 1) * Z;
                    break;
                }
                case 23:
                {
                    const float M = onePole (state[2][c], coefficientFor ((1 - 0.4f * p[1]) * p[4]), s);
                    // The hiss joins after the low-pass, so the tone cutoff does not dull it, and
                    // each channel draws its own value.
                    d = float (M + 0.003 * p[2] * nextNoise());
                    break;
                }
                case 24:
                {
                    const float M = onePole (state[2][c], coefficientFor (3000), s);
                    d = s + 0.75f * p[2] * (s - M);
                    break;
                }
                case 25: case 27: case 28: d = onePole (state[2][c], coefficientFor (p[2]), s); break;
                case 52: d = onePole (state[2][c], coefficientFor (5000 * p[4] + 4500), s); break;
                default: break;
            }
            // Removes the DC that asymmetric curves produce under signal. The pole is fixed, so
            // the corner scales with the rate: about 35 Hz at 44.1 kHz.
            float y = d - state[6][c] + 0.995f * state[7][c];
            if (std::fabs (y) < 1e-20f) y = 0.0f;
            state[6][c] = d;
            state[7][c] = y;
            wet[c] = y;
        }
        // Both channels share the index, so it moves once per frame, after both have used it.
        if (tape)
            tapeWrite = (tapeWrite + 1) % tapeLines[0].size();
    }

    void gritMill (const std::vector<float>& p, const float x[2], float wet[2])
    {
        // The phase gains p[1] / fs per frame and a new sample is taken on reaching 1: 12 kHz at
        // 48 kHz captures every fourth frame. Rates above fs count as fs.
        decimationPhase += std::min (fs, double (p[1])) / fs;
        if (decimationPhase >= 1)
        {
            const double n = nextNoise();
            // Keeps the overshoot so the average rate holds, and shifts the next capture by up to
            // 5% of a period at p[2] = 1.
            decimationPhase = (decimationPhase - 1) + double (float (n) * p[2]) * 0.05;
            // Steps per unit of amplitude: 8 bits give 128, so 0.3 becomes 38 / 128 = 0.296875.
            const float m = std::pow (2.0f, std::round (p[0]) - 1);
            for (int c = 0; c < 2; ++c)
                heldSample[c] = std::round (x[c] * m) / m;
        }
        for (int c = 0; c < 2; ++c)
            wet[c] = onePole (state[2][c], coefficientFor (p[3]), heldSample[c]);
    }

    void voiceForward (const std::vector<float>& p, const float x[2], float wet[2])
    {
        // The louder channel drives one envelope and one gain for both, which keeps the stereo
        // balance.
        const float pk = std::max (std::fabs (x[0]), std::fabs (x[1]));
        const double time = pk > voiceEnvelope ? 0.006 : 0.18;
        voiceEnvelope += (pk - voiceEnvelope) * float (1 - std::exp (-1 / (time * fs)));
        const float level = 20 * std::log10 (std::max (1e-9f, voiceEnvelope));
        // The threshold is -24 * p[0] dB. With p[0] = 0.5 and a level of -6 dB, over is 6 and the
        // gain is 1.5 - 1.8 = -0.3 dB.
        const float over = level + 24 * p[0];
        float gainDb = 3 * p[0];
        if (over > 0)
            gainDb -= 0.6f * over * p[0];
        const float gain = dbToGain (gainDb);
        for (int c = 0; c < 2; ++c)
        {
            const float low = onePole (state[0][c], coefficientFor (p[3]), x[c]);
            const float lp = onePole (state[1][c], std::exp (-twoPi * std::min (0.45 * fs, 3500.0) / fs), x[c]);
            wet[c] = ((dbToGain (p[2]) - 1) * low + x[c] + (x[c] - lp) * (dbToGain (p[1]) - 1)) * gain;
        }
    }

    void speakerParlor (const std::vector<float>& p, const float x[2], float wet[2])
    {
        for (int c = 0; c < 2; ++c)
        {
            history[c][historyWrite] = x[c];
            double y = 0;
            for (std::size_t j = 0; j < response.size(); ++j)
                y += history[c][(historyWrite + 2048 - j) % 2048] * response[j];
            const float lp = onePole (state[0][c], coefficientFor (p[0]), float (y));
            const float h = float (y) - lp;
            const float s = onePole (state[2][c], coefficientFor (p[1]), h);
            // The line stores the signal without its reflections, so there is no feedback and the
            // echoes end after 47 ms. The first reflection differs between left and right, which
            // widens the image.
            roomLines[c][roomWrite] = s;
            const float e1 = readDelay (roomLines[c], roomWrite, float ((c == 0 ? 0.023 : 0.031) * fs));
            const float e2 = readDelay (roomLines[c], roomWrite, 0.047 * fs);
            wet[c] = (0.2f * e2 + 0.4f * e1) * p[2] + s;
        }
        historyWrite = (historyWrite + 1) % 2048;
        roomWrite = (roomWrite + 1) % roomLines[0].size();
    }
};

} // namespace colourtest
