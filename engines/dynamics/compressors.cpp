#include "dynamics_engine.h"

#include "engines/maths/maths.h"

#include <algorithm>
#include <cmath>

// The four compressors: feedback, linked bus, variable-mu and saturating parallel.
namespace vesksuite
{

using namespace dynamicsblocks;

namespace
{
// The single-precision saturation of the colour stages, on both channels:
// worked out in double and rounded once, the nearest float to tanh (bar one
// case in some thousands, 1 ulp off), so that the output gain after it does not
// magnify the error of a shorter single-precision form.
void roundedTanh (float& left, float& right) noexcept
{
#if VESK_VECTOR_SSE2
    const auto t = maths::quickTanh (stereoPair (left, right));
    left = leftOf (t);
    right = rightOf (t);
#else
    left = static_cast<float> (maths::quickTanh (static_cast<double> (left)));
    right = static_cast<float> (maths::quickTanh (static_cast<double> (right)));
#endif
}
} // namespace

// Id 2. The detector listens to the previous gain-reduced peak, so a slope of
// ratio - 1 on the detected level above -18 dB gives a static curve of 1/ratio.
void DynamicsEngine::processFeedbackCompressor (const float* p, float* left, float* right, int count)
{
    enum Slot { inputSlot, outputSlot, attackSlot, releaseSlot };
    const auto inputGain = gainOf (inputSlot, p[0]);
    const auto attack = coefficient (attackSlot, p[1]);
    const auto release = coefficient (releaseSlot, p[2]);
    const auto slope = p[3] - 1.0f;
    const auto outputGain = gainOf (outputSlot, p[4]);
    const auto colour = p[5];
    runFrames (left, right, count, p[6] / 100.0f, [&] (const Input& in)
    {
        const auto xL = in.left * inputGain;
        const auto xR = in.right * inputGain;

        const auto target = feedbackPeak;
        followFlushedWith (envelope[0], target, envelope[0] >= target ? release : attack);
        const auto level = levelDb (envelope[0]);

        const auto reduction = std::min (std::max ((level + 18.0f) * slope, 0.0f), 72.0f);
        const auto g = decibelsToGain (-reduction);
        const auto yL = xL * g;
        const auto yR = xR * g;
        feedbackPeak = std::max (std::fabs (yL), std::fabs (yR));

        auto tL = 1.8f * yL, tR = 1.8f * yR;
        roundedTanh (tL, tR);
        const auto wetL = (yL + colour * (tL / 1.8f - yL)) * outputGain;
        const auto wetR = (yR + colour * (tR / 1.8f - yR)) * outputGain;
        return Wet { wetL, wetR, reduction };
    });
}

// Id 3. The high-passed side chain feeds only the detector.
void DynamicsEngine::processBusCompressor (const float* p, float* left, float* right, int count)
{
    enum Slot { attackSlot, releaseSlot, makeupSlot, kneeSlot };
    designBand (12, FilterType::highPass, p[4], 0.707, 0.0);
    HeldBand sideChain (bands[12]);
    const auto attack = coefficient (attackSlot, p[2]);
    const auto release = coefficient (releaseSlot, p[3]);
    const auto threshold = p[0];
    const auto slope = 1.0f - 1.0f / p[1];
    const auto knee = p[5];
    // Under the knee the curve gives no reduction whatever the exact level.
    const auto kneeGain = gainOf (kneeSlot, threshold + kneeStart (knee) - certainlyBelowMarginDb);
    const auto makeup = gainOf (makeupSlot, p[6]);
    // A run of frames at a time: first the side chain and the detector, then the
    // gain computer of each frame, which no frame waits on another for.
    constexpr int runLength = 32;
    for (int start = 0; start < count; start += runLength)
    {
        const int frames = std::min (runLength, count - start);
        float envelopes[runLength];
        for (int i = 0; i < frames; ++i)
        {
            const auto in = cleanInput (left[start + i], right[start + i]);
            auto hL = in.left;
            auto hR = in.right;
            sideChain.process (hL, hR);
            const auto target = std::max (std::fabs (hL), std::fabs (hR));
            envelopes[i] = followFlushedWith (envelope[0], target, envelope[0] >= target ? release : attack);
        }

        int i = 0;
        runFrames (left + start, right + start, frames, p[7] / 100.0f, [&] (const Input& in)
        {
            const auto detected = envelopes[i++];
            const auto underKnee = detected < kneeGain;
            const auto reduction = underKnee ? 0.0f : softKneeReduction (levelDb (detected) - threshold, slope, knee);
            const auto g = decibelsToGainOrUnity (-reduction);
            return Wet { in.left * g * makeup, in.right * g * makeup, reduction };
        });
    }
}

// Id 4. The ratio grows with the level above the threshold, the release with the
// recent programme level, and a half-step oversampled tanh stage adds warmth.
void DynamicsEngine::processVariableMu (const float* p, float* left, float* right, int count)
{
    enum Slot { driveSlot, balanceSlot, outputSlot, attackSlot, recoverySlot, memoryRiseSlot, memoryFallSlot };
    const auto drive = gainOf (driveSlot, p[0]);
    const auto balance = gainOf (balanceSlot, p[3] / 2.0f);
    const auto threshold = p[1];
    const auto recoveryTime = p[2];
    const auto attack = coefficient (attackSlot, p[4]);
    const auto recovery = coefficient (recoverySlot, p[2]);
    const auto memoryRise = coefficient (memoryRiseSlot, 100.0f);
    const auto memoryFall = coefficient (memoryFallSlot, 3.0f * p[2]);
    const auto hardness = static_cast<double> (3.0f * p[5] + 1.0f);
    const auto outputGain = gainOf (outputSlot, p[6]);
    // A run of frames at a time, step by step: the detectors, whose states are
    // short recurrences; the gain computer, which no frame waits on another for;
    // the smoothed reduction and its gain; then the warmth stage.
    constexpr int runLength = 32;
    for (int start = 0; start < count; start += runLength)
    {
        const int frames = std::min (runLength, count - start);
        float driven[runLength][2], levels[runLength], memories[runLength], reductions[runLength], smoothed[runLength],
            gains[runLength];
        double releases[runLength];
        for (int i = 0; i < frames; ++i)
        {
            const auto in = cleanInput (left[start + i], right[start + i]);
            const auto xL = in.left * drive * balance;
            const auto xR = in.right * drive / balance;
            driven[i][0] = xL;
            driven[i][1] = xR;

            const auto power = (xL * xL + xR * xR) / 2.0f;
            followFlushedWith (envelope[0], power, envelope[0] < power ? attack : recovery);
            levels[i] = std::sqrt (envelope[0]);
            memories[i] = followFlushedWith (envelope[1], levels[i], levels[i] > envelope[1] ? memoryRise : memoryFall);
        }
        for (int i = 0; i < frames; ++i)
        {
            const auto over = levelDb (levels[i]) - threshold;
            const auto mu = maths::exp (-std::max (over, 0.0f) / 18.0f);
            const auto ratio = 1.25f + 3.75f * (1.0f - mu);
            reductions[i] = softKneeReduction (over, 1.0f - 1.0f / ratio, 12.0f);
            // The release lengthens with the programme memory just updated.
            releases[i] = smoothingCoefficient ((memories[i] + 1.0f) * recoveryTime, sampleRate);
        }
        for (int i = 0; i < frames; ++i)
        {
            const auto reduction = reductions[i];
            followFlushedWith (envelope[2], reduction, reduction > envelope[2] ? attack : releases[i]);
            smoothed[i] = envelope[2];
            gains[i] = decibelsToGain (-envelope[2]);
        }

        int i = 0;
        runFrames (left + start, right + start, frames, p[7] / 100.0f, [&] (const Input&)
        {
            const auto smoothedReduction = smoothed[i];
            const auto yL = driven[i][0] * gains[i];
            const auto yR = driven[i][1] * gains[i];
            ++i;

#if VESK_VECTOR_SSE2
            // Both channels side by side; the stage's two runs do not wait on each
            // other, only the smoother does.
            const __m128d H = _mm_set1_pd (hardness);
            const __m128d smoothing = _mm_set1_pd (0.65);
            const auto warmth = [H] (__m128d v) { return _mm_div_pd (maths::quickTanh (_mm_mul_pd (H, v)), H); };
            const __m128d atMidpoint = warmth (stereoPair ((previousInput[0] + yL) / 2.0f, (previousInput[1] + yR) / 2.0f));
            const __m128d atSample = warmth (stereoPair (yL, yR));
            __m128d smoother = _mm_set_pd (smootherState[1], smootherState[0]);
            smoother = _mm_add_pd (smoother, _mm_mul_pd (smoothing, _mm_sub_pd (atMidpoint, smoother)));
            smoother = _mm_add_pd (smoother, _mm_mul_pd (smoothing, _mm_sub_pd (atSample, smoother)));
            _mm_storel_pd (&smootherState[0], smoother);
            _mm_storeh_pd (&smootherState[1], smoother);
            previousInput[0] = yL;
            previousInput[1] = yR;
            const auto sL = leftOf (smoother);
            const auto sR = rightOf (smoother);
#else
            const auto warmth = [hardness] (float v) { return maths::quickTanh (hardness * static_cast<double> (v)) / hardness; };
            const auto sL = static_cast<float> (halfStepOversample (previousInput[0], smootherState[0], yL, warmth));
            const auto sR = static_cast<float> (halfStepOversample (previousInput[1], smootherState[1], yR, warmth));
#endif
            return Wet { sL * outputGain, sR * outputGain, smoothedReduction };
        });
    }
}

// Id 5. Crush lowers the threshold, raises the ratio and adds make-up at once;
// the compressed signal is saturated and darkened, then blended with the dry one.
void DynamicsEngine::processParallelCompressor (const float* p, float* left, float* right, int count)
{
    enum Slot { attackSlot, sustainSlot, outputSlot };
    const auto attack = coefficient (attackSlot, p[1]);
    const auto sustain = coefficient (sustainSlot, p[2]);
    const auto threshold = -12.0f - 0.36f * p[0];
    const auto ratio = 4.0f + 0.36f * p[0];
    const auto slope = 1.0f - 1.0f / ratio;
    const auto makeup = 0.24f * p[0];
    designBand (0, FilterType::lowPass, p[4], 0.707, 0.0);
    HeldBand tone (bands[0]);
    const auto outputGain = gainOf (outputSlot, p[5]);
    // A run of frames at a time: first the detector and the gain computer, then
    // the saturation and the tone filter, so that a frame's saturation does not
    // hold up the next frame's gain.
    constexpr int runLength = 32;
    for (int start = 0; start < count; start += runLength)
    {
        const int frames = std::min (runLength, count - start);
        float envelopes[runLength], gains[runLength], reductions[runLength];
        for (int i = 0; i < frames; ++i)
        {
            const auto peak = cleanInput (left[start + i], right[start + i]).peak;
            envelopes[i] = followFlushedWith (envelope[0], peak, envelope[0] >= peak ? sustain : attack);
        }
        for (int i = 0; i < frames; ++i)
        {
            const auto over = levelDb (envelopes[i]) - threshold;
            reductions[i] = softKneeReduction (over, slope, 3.0f);
            gains[i] = decibelsToGain (makeup - reductions[i]);
        }

        int i = 0;
        runFrames (left + start, right + start, frames, p[3] / 100.0f, [&] (const Input& in)
        {
            const auto g = gains[i];
            const auto reduction = reductions[i];
            ++i;
            auto uL = 1.5f * g * in.left, uR = 1.5f * g * in.right;
            roundedTanh (uL, uR);
            uL /= 1.5f;
            uR /= 1.5f;
            tone.process (uL, uR);
            return Wet { uL * outputGain, uR * outputGain, reduction };
        });
    }
}

} // namespace vesksuite
