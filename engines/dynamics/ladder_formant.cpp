#include "dynamics_engine.h"

#include "engines/maths/maths.h"

#include <algorithm>
#include <cmath>

// The two filter products: the twice-oversampled four-pole ladder with an
// envelope-tracking cut-off (id 19) and the vowel filter of three parallel
// formant band-passes moved by an LFO (id 20).
namespace vesksuite
{

using namespace dynamicsblocks;

namespace
{
constexpr double pi = 3.141592653589793238462643383279;
constexpr double twoPi = 2.0 * pi;

// Formants F1, F2, F3 of the five vowels, in Hz, and their weights in the sum.
constexpr float vowelFormants[5][3] { { 800.0f, 1150.0f, 2900.0f },
                                      { 400.0f, 1700.0f, 2600.0f },
                                      { 300.0f, 2200.0f, 3000.0f },
                                      { 500.0f, 800.0f, 2600.0f },
                                      { 350.0f, 650.0f, 2400.0f } };
constexpr float formantWeights[3] { 1.0f, 0.7f, 0.4f };

// Coefficients of one ladder step at the doubled rate.
struct Ladder
{
    double g;           // prewarped integrator gain
    double G;           // g / (1 + g)
    double k;           // feedback amount
    double D;           // 1 + k G^4, the feedback loop's normalisation
    double drive;       // linear input gain
};

// One step of the ladder on `input` (already driven): four saturating one-pole
// stages with the feedback estimated from the states. Returns the last stage.
double ladderStep (const Ladder& c, double (&s)[4], double input) noexcept
{
    const double G = c.G;
    const double feedback = (G * G * G * s[0] + G * G * s[1] + G * s[2] + s[3]) / (1.0 + c.g);
    double stageInput = maths::tanh ((input - c.k * feedback) / c.D);
    double y = 0.0;
    for (double& state : s)
    {
        const double v = G * (maths::tanh (stageInput) - maths::tanh (state));
        y = state + v;
        state = flushTiny (y + v);
        stageInput = y;
    }
    return y;
}
} // namespace

DynamicsEngine::Wet DynamicsEngine::processLadderFilter (const Frame& in)
{
    const float* p = in.p;

    // The cut-off follows the input's envelope by up to p3 octaves.
    followFlushed (envelope[0], in.peak, in.peak > envelope[0] ? p[4] : 3.0f * p[4]);
    const float octaves = p[3] * std::min (envelope[0], 1.0f);
    const float tracked = p[0] * maths::exp2 (octaves);
    const double cutoff = std::min (std::max (static_cast<double> (tracked), 20.0), 0.4 * sampleRate);

    Ladder c;
    c.g = maths::tan (pi * cutoff / (2.0 * sampleRate));
    c.G = c.g / (1.0 + c.g);
    c.k = 3.95 * p[1];
    c.D = 1.0 + c.k * (c.G * c.G * c.G * c.G);
    c.drive = maths::decibelsToGain (static_cast<double> (p[2]));
    const double compensation = 1.0 + 0.5 * p[1];

    const auto run = [&] (int channel, float x)
    {
        auto& states = ladderState[channel];
        const auto stage = [&] (float input) { return ladderStep (c, states, static_cast<double> (input) * c.drive); };
        halfStepOversample (previousInput[channel], smootherState[channel], x, stage);
        smootherState[channel] = flushTiny (smootherState[channel]);
        return static_cast<float> (smootherState[channel] * compensation);
    };
    const float left = run (0, in.left);
    const float right = run (1, in.right);

    const float output = decibelsToGain (p[5]);
    return { left * output, right * output, p[6] / 100.0f, 0.0f };
}

DynamicsEngine::Wet DynamicsEngine::processFormantFilter (const Frame& in)
{
    const float* p = in.p;

    // Position on the row of vowels, moved by the LFO before this sample's advance.
    const float position = p[0] + p[1] + static_cast<float> (maths::sin (lfoPhase)) * p[3];
    int a = 0, b = 0;
    float fraction = 0.0f;
    if (position > 4.0f)
    {
        a = b = 4;
    }
    else if (position >= 0.0f)
    {
        a = static_cast<int> (std::floor (position));
        b = std::min (a + 1, 4);
        fraction = position - static_cast<float> (a);
    }

    const float shift = maths::exp2 (p[5] / 12.0f);
    float sumLeft = 0.0f, sumRight = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        // Geometric interpolation between the two vowels; the shift scales all three.
        const float frequency = maths::exp (fraction * maths::log (vowelFormants[b][k])
                                          + (1.0f - fraction) * maths::log (vowelFormants[a][k]))
                                * shift;
        float left = in.left, right = in.right;
        designAndProcessBand (k, FilterType::bandPass, frequency, p[4], 0.0, left, right);
        sumLeft += left * formantWeights[k];
        sumRight += right * formantWeights[k];
    }

    lfoPhase += twoPi * p[2] / sampleRate;
    if (lfoPhase >= twoPi)
        lfoPhase -= twoPi;

    const float output = decibelsToGain (p[6]);
    return { sumLeft * output, sumRight * output, p[7] / 100.0f, 0.0f };
}

} // namespace vesksuite
