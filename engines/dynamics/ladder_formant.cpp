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

// Their natural logarithms, for the geometric interpolation between two vowels.
struct LogFormants
{
    float values[5][3];
    LogFormants() noexcept
    {
        for (int vowel = 0; vowel < 5; ++vowel)
            for (int k = 0; k < 3; ++k)
                values[vowel][k] = maths::log (vowelFormants[vowel][k]);
    }
};
const LogFormants logFormants;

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
// The saturation is quickTanh, which is within 2e-11 of tanh: the stages' chain
// of nine tanh per step is what the filter's speed hangs on.
double ladderStep (const Ladder& c, double (&s)[4], double input) noexcept
{
    const double G = c.G;
    const double feedback = (G * G * G * s[0] + G * G * s[1] + G * s[2] + s[3]) / (1.0 + c.g);
    double stageInput = maths::quickTanh ((input - c.k * feedback) / c.D);
    double y = 0.0;
    for (double& state : s)
    {
        const double v = G * (maths::quickTanh (stageInput) - maths::quickTanh (state));
        y = state + v;
        state = flushTiny (y + v);
        stageInput = y;
    }
    return y;
}

#if VESK_VECTOR_SSE2
// The same step for both channels side by side, lane 0 left and lane 1 right,
// each lane with the bits of ladderStep.
__m128d ladderStep (const Ladder& c, __m128d (&s)[4], __m128d input) noexcept
{
    const __m128d G = _mm_set1_pd (c.G);
    const __m128d GG = _mm_mul_pd (G, G);
    const __m128d feedback = _mm_div_pd (
        _mm_add_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (_mm_mul_pd (GG, G), s[0]), _mm_mul_pd (GG, s[1])), _mm_mul_pd (G, s[2])), s[3]),
        _mm_set1_pd (1.0 + c.g));
    __m128d stageInput = maths::quickTanh (
        _mm_div_pd (_mm_sub_pd (input, _mm_mul_pd (_mm_set1_pd (c.k), feedback)), _mm_set1_pd (c.D)));
    __m128d y = _mm_setzero_pd();
    for (auto& state : s)
    {
        const __m128d v = _mm_mul_pd (G, _mm_sub_pd (maths::quickTanh (stageInput), maths::quickTanh (state)));
        y = _mm_add_pd (state, v);
        state = flushTiny (_mm_add_pd (y, v));
        stageInput = y;
    }
    return y;
}
#endif
} // namespace

void DynamicsEngine::processLadderFilter (const float* p, float* left, float* right, int count)
{
    enum Slot { riseSlot, fallSlot, outputSlot, driveSlot, tanSlot };
    const auto rise = coefficient (riseSlot, p[4]);
    const auto fall = coefficient (fallSlot, 3.0f * p[4]);
    const double k = 3.95 * p[1];
    const double drive = memos[driveSlot] (p[2], [] (float db) { return maths::decibelsToGain (static_cast<double> (db)); });
    const double compensation = 1.0 + 0.5 * p[1];
    const float output = gainOf (outputSlot, p[5]);

    runFrames (left, right, count, p[6] / 100.0f, [&] (const Input& in)
    {
        // The cut-off follows the input's envelope by up to p3 octaves.
        followFlushedWith (envelope[0], in.peak, in.peak > envelope[0] ? rise : fall);
        const float octaves = p[3] * std::min (envelope[0], 1.0f);
        const float tracked = p[0] * maths::exp2 (octaves);

        // The prewarped gain is worked out again only when the cut-off moves.
        Ladder c;
        c.g = memos[tanSlot] (tracked, [this] (float cut)
        {
            const double cutoff = std::min (std::max (static_cast<double> (cut), 20.0), 0.4 * sampleRate);
            return maths::tan (pi * cutoff / (2.0 * sampleRate));
        });
        c.G = c.g / (1.0 + c.g);
        c.k = k;
        c.D = 1.0 + c.k * (c.G * c.G * c.G * c.G);
        c.drive = drive;

#if VESK_VECTOR_SSE2
        // Both channels through their ladders side by side: the midpoint step, then
        // the step on the sample, each followed by the 0.65 smoother.
        __m128d states[4];
        for (int j = 0; j < 4; ++j)
            states[j] = _mm_set_pd (ladderState[1][j], ladderState[0][j]);
        const __m128d driven = _mm_set1_pd (c.drive);
        const __m128d smoothing = _mm_set1_pd (0.65);
        const __m128d midpoint = stereoPair ((previousInput[0] + in.left) / 2.0f, (previousInput[1] + in.right) / 2.0f);
        __m128d smoother = _mm_set_pd (smootherState[1], smootherState[0]);
        for (const __m128d x : { midpoint, stereoPair (in.left, in.right) })
            smoother = _mm_add_pd (smoother, _mm_mul_pd (smoothing, _mm_sub_pd (ladderStep (c, states, _mm_mul_pd (x, driven)), smoother)));
        smoother = flushTiny (smoother);
        for (int j = 0; j < 4; ++j)
        {
            _mm_storel_pd (&ladderState[0][j], states[j]);
            _mm_storeh_pd (&ladderState[1][j], states[j]);
        }
        _mm_storel_pd (&smootherState[0], smoother);
        _mm_storeh_pd (&smootherState[1], smoother);
        previousInput[0] = in.left;
        previousInput[1] = in.right;
        const __m128d result = _mm_mul_pd (smoother, _mm_set1_pd (compensation));
        const float wetLeft = leftOf (result);
        const float wetRight = rightOf (result);
#else
        const auto run = [&] (int channel, float x)
        {
            auto& states = ladderState[channel];
            const auto stage = [&] (float input) { return ladderStep (c, states, static_cast<double> (input) * c.drive); };
            halfStepOversample (previousInput[channel], smootherState[channel], x, stage);
            smootherState[channel] = flushTiny (smootherState[channel]);
            return static_cast<float> (smootherState[channel] * compensation);
        };
        const float wetLeft = run (0, in.left);
        const float wetRight = run (1, in.right);
#endif
        return Wet { wetLeft * output, wetRight * output, 0.0f };
    });
}

void DynamicsEngine::processFormantFilter (const float* p, float* left, float* right, int count)
{
    enum Slot { shiftSlot, outputSlot };
    const float shift = memoised (shiftSlot, p[5], [] (float semitones) { return maths::exp2 (semitones / 12.0f); });
    const double lfoStep = twoPi * p[2] / sampleRate;
    const float output = gainOf (outputSlot, p[6]);

    // A run of frames at a time: first the three formant frequencies of each
    // frame, then their designs (which follow the LFO alone, not the signal, so
    // that one frame's designs need not wait for the previous frame's filtering),
    // then the filtering.
    constexpr int runLength = 32;
    float frequencies[runLength][3];
    SectionDesign designs[runLength][3];
    HeldBand formants[3] { HeldBand (bands[0]), HeldBand (bands[1]), HeldBand (bands[2]) };
    for (int start = 0; start < count; start += runLength)
    {
        const int frames = std::min (runLength, count - start);
        for (int i = 0; i < frames; ++i)
        {
            // Position on the row of vowels, moved by the LFO before this sample's advance.
            lfoAngle.moveTo (lfoPhase);
            const float position = p[0] + p[1] + static_cast<float> (lfoAngle.sinW) * p[3];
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
            // Geometric interpolation between the two vowels; the shift scales all three.
            for (int k = 0; k < 3; ++k)
                frequencies[i][k] = maths::exp (fraction * logFormants.values[b][k] + (1.0f - fraction) * logFormants.values[a][k])
                                    * shift;
            lfoPhase += lfoStep;
            if (lfoPhase >= twoPi)
                lfoPhase -= twoPi;
        }
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < frames; ++i)
            {
                dynamicsblocks::designSection (bands[k].left, FilterType::bandPass, frequencies[i][k], p[4], 0.0, sampleRate, bandAngles[k]);
                designs[i][k] = designOf (bands[k].left);
            }

        // The three formants run in parallel on the same input.
        int i = 0;
        runFrames (left + start, right + start, frames, p[7] / 100.0f, [&] (const Input& in)
        {
            float sumLeft = 0.0f, sumRight = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                float bandLeft = in.left, bandRight = in.right;
                formants[k].process (designs[i][k], bandLeft, bandRight);
                sumLeft += bandLeft * formantWeights[k];
                sumRight += bandRight * formantWeights[k];
            }
            ++i;
            return Wet { sumLeft * output, sumRight * output, 0.0f };
        });
    }
    // Both sections of each band carry its design (the right one took it frame by frame).
    for (int k = 0; k < 3; ++k)
        shareLeftDesign (bands[k]);
}

} // namespace vesksuite
