#include "time_engine.h"

#include <algorithm>
#include <cmath>

// Modulation and stereo effects (41 to 47): short swept delays, all-pass chains and
// gain modulation. A product with an oscillator advances `lfoPhase` once per frame
// at its rate before using it (the rotor's horn turns with it).
namespace vesksuite
{
namespace
{

namespace tb = timeblocks;
using StereoFrame = tb::StereoFrame;

constexpr double pi = tb::twoPi / 2.0;

// Ensemble voice k sits at pan sin(2 pi k / 6), its sweep k / 6 of a cycle on.
// The values are the double sine rounded to float (voice 3's is that rounding of
// sin(pi), not exactly 0).
constexpr int ensembleVoices = 6;
constexpr float ensemblePans[ensembleVoices] = { 0.0f, 0.866025388f, 0.866025388f,
                                                 1.22464685e-16f, -0.866025388f, -0.866025388f };
const tb::Rotation ensembleOffsets[ensembleVoices] = {
    tb::Rotation::of (0.0),       tb::Rotation::of (1.0 / 6.0), tb::Rotation::of (2.0 / 6.0),
    tb::Rotation::of (3.0 / 6.0), tb::Rotation::of (4.0 / 6.0), tb::Rotation::of (5.0 / 6.0),
};

// The flanger's right sweep runs 0.03 of a cycle ahead; with "Through zero" off
// both sweeps sit 11 ms behind the compensated dry signal.
constexpr double flangerRightPhase = 0.03;
const tb::Rotation flangerRightOffset = tb::Rotation::of (flangerRightPhase);
constexpr double flangerBehindMs = 11.0;

constexpr double slowRotorHz = 0.75;
constexpr double fastRotorHz = 6.3;
constexpr double drumToHornSpeed = 0.78;

// A positive balance turns the left channel down, a negative one the right.
StereoFrame applyBalance (StereoFrame in, float balance) noexcept
{
    if (balance > 0.0f)
        in.left *= 1.0f - balance;
    else if (balance < 0.0f)
        in.right *= 1.0f + balance;
    return in;
}

} // namespace

void TimeEngine::processModulation (const float* parameters, const FrameRun& run)
{
    switch (productId)
    {
        case 41: return processEnsemble (parameters, run);
        case 42: return processFlanger (parameters, run);
        case 43: return processPhaser (parameters, run);
        case 44: return processRotor (parameters, run);
        case 45: return processTremolo (parameters, run);
        case 46: return processStereoWidth (parameters, run);
        default: return processMicroPitch (parameters, run); // 47
    }
}

// Up to six voices, each a delay swept around "Delay" by "Depth", even voices from
// the left line and odd ones from the right, spread across the panorama.
void TimeEngine::processEnsemble (const float* parameters, const FrameRun& run)
{
    const auto lfoStep = parameters[0] / sampleRate;
    const auto depthMs = static_cast<double> (parameters[1]);
    const auto voices = static_cast<int> (std::round (parameters[2]));
    const auto width = parameters[3];
    const auto centreMs = static_cast<double> (parameters[4]);

    // Each voice's pan and share of the sum folded into one gain per side, and its
    // sweep in samples: the frames then only read and weigh.
    const auto panWidth = std::min (1.0f, width);
    const auto count = static_cast<float> (voices);
    const auto used = std::min (voices, ensembleVoices);
    const auto depth = tb::millisecondsToSamples (depthMs, sampleRate);
    const auto centre = tb::millisecondsToSamples (centreMs, sampleRate);
    float leftGain[ensembleVoices], rightGain[ensembleVoices];
    for (int k = 0; k < used; ++k)
    {
        leftGain[k] = (1.0f - ensemblePans[k] * panWidth) / count;
        rightGain[k] = (1.0f + ensemblePans[k] * panWidth) / count;
    }

    // A stretch at a time, as long as the shortest read allows: the sweep's sine and
    // cosine for every frame, then each voice's reads of the stretch weighed into
    // the sums (voice by voice, as the frames add them), and last the writes.
    const auto stretch = std::min (tb::maxRun, longLines[0].longestSweptRun (centre - depth));
    for (int begin = 0; begin < run.count; begin += stretch)
    {
        const auto n = std::min (stretch, run.count - begin);
        double sine[tb::maxRun], cosine[tb::maxRun];
        lfoSweep.followRun (lfoPhase, lfoStep, sine, cosine, n);

        float sumLeft[tb::maxRun] {}, sumRight[tb::maxRun] {};
        for (int k = 0; k < used; ++k)
        {
            // The voice's sweep: the sine its offset further on (Phasor::sineAt).
            const auto& offset = ensembleOffsets[k];
            double delays[tb::maxRun];
            for (int t = 0; t < n; ++t)
                delays[t] = depth * (sine[t] * offset.cosine + cosine[t] * offset.sine) + centre;
            float taps[tb::maxRun];
            longLines[k % 2].readRun (delays, taps, n);
            for (int t = 0; t < n; ++t)
            {
                sumLeft[t] += leftGain[k] * taps[t];
                sumRight[t] += rightGain[k] * taps[t];
            }
        }

        float inLeft[tb::maxRun], inRight[tb::maxRun];
        run.inputs (begin, n, inLeft, inRight);
        longLines[0].writeRun (inLeft, n);
        longLines[1].writeRun (inRight, n);
        for (int t = 0; t < n; ++t)
            run.output (begin + t, { inLeft[t], inRight[t] }, tb::applyWidth ({ sumLeft[t], sumRight[t] }, width));
    }
}

// Both paths are delayed by the latency L; the flanger's delay is swept around L,
// so with "Through zero" on the sweep passes through the dry signal's own delay.
void TimeEngine::processFlanger (const float* parameters, const FrameRun& run)
{
    const auto offsetMs = static_cast<double> (parameters[0]);
    const auto depthMs = static_cast<double> (parameters[1]);
    const auto feedback = parameters[2];
    const auto behindMs = parameters[3] < 0.5f ? flangerBehindMs : 0.0;
    const auto lfoStep = parameters[4] / sampleRate;
    const auto polarity = parameters[5];
    const double compensation = latencySamples;

    // A stretch at a time, as long as the shortest sweep allows: the dry reads at the
    // latency and the swept reads of the whole stretch, then the writes, each line's
    // feedback from its own reads.
    const auto shortest = tb::millisecondsToSamples (offsetMs - depthMs + behindMs, sampleRate) + compensation;
    const auto stretch = std::min (tb::maxRun, tankLines[0].longestSweptRun (shortest));
    const auto dryTap = longLines[0].tapAt (compensation);
    for (int begin = 0; begin < run.count; begin += stretch)
    {
        const auto n = std::min (stretch, run.count - begin);
        // The right sweep is the left one its offset further on (Phasor::sineAt).
        double sine[2][tb::maxRun], cosine[tb::maxRun];
        lfoSweep.followRun (lfoPhase, lfoStep, sine[0], cosine, n);
        for (int t = 0; t < n; ++t)
            sine[1][t] = sine[0][t] * flangerRightOffset.cosine + cosine[t] * flangerRightOffset.sine;

        float in[2][tb::maxRun];
        run.inputs (begin, n, in[0], in[1]);

        float dry[2][tb::maxRun], tap[2][tb::maxRun];
        for (int c = 0; c < 2; ++c)
        {
            double delays[tb::maxRun];
            for (int t = 0; t < n; ++t)
            {
                auto centreMs = offsetMs + depthMs * sine[c][t];
                centreMs += behindMs;
                delays[t] = tb::millisecondsToSamples (centreMs, sampleRate) + compensation;
            }
            longLines[c].readRun (dryTap, dry[c], n);
            tankLines[c].readRun (delays, tap[c], n);
            longLines[c].writeRun (in[c], n);
            float fed[tb::maxRun];
            for (int t = 0; t < n; ++t)
                fed[t] = tap[c][t] * feedback + in[c][t];
            tankLines[c].writeRun (fed, n);
        }

        for (int t = 0; t < n; ++t)
            run.output (begin + t, { dry[0][t], dry[1][t] }, { tap[0][t] * polarity, tap[1][t] * polarity });
    }
}

// First-order all-pass stages swept up to three octaves either side of "Centre";
// the right channel's sweep runs "Stereo phase" degrees ahead. Stages beyond the
// rounded count keep their states, so adding stages back resumes them.
void TimeEngine::processPhaser (const float* parameters, const FrameRun& run)
{
    const auto stages = static_cast<int> (std::round (parameters[0]));
    const auto lfoStep = parameters[1] / sampleRate;
    const auto depth = static_cast<double> (parameters[2]);
    const auto feedback = parameters[3];
    const auto centre = static_cast<double> (parameters[4]);
    if (tuning.extraMemo.changed ({ parameters[5] }))
    {
        const auto offset = tb::Rotation::of (static_cast<double> (parameters[5]) / 360.0);
        tuning.extra[0] = offset.cosine;
        tuning.extra[1] = offset.sine;
    }
    const tb::Rotation rightOffset { tuning.extra[0], tuning.extra[1] };

    // The coefficients hang on the sweep alone, so a stretch's are worked out first,
    // frame beside frame; the stages then run frame after frame, each waiting on
    // the one before through the feedback.
    for (int begin = 0; begin < run.count; begin += tb::maxRun)
    {
        const auto n = std::min (tb::maxRun, run.count - begin);
        double sine[tb::maxRun], cosine[tb::maxRun];
        lfoSweep.followRun (lfoPhase, lfoStep, sine, cosine, n);
        float k[tb::maxRun][2];
        for (int t = 0; t < n; ++t)
        {
            const double exponent[2] = { 3.0 * depth * sine[t],
                                         3.0 * depth * (sine[t] * rightOffset.cosine + cosine[t] * rightOffset.sine) };
            tb::allpassCoefficients (exponent, centre, sampleRate, k[t]);
        }

        for (int t = 0; t < n; ++t)
        {
            const auto in = run.input (begin + t);
            float x[2] = { in.left + feedback * feedbackState[0], in.right + feedback * feedbackState[1] };
            for (int stage = 0; stage < stages; ++stage)
                for (int c = 0; c < 2; ++c)
                {
                    auto& z = allpassState[stage][c];
                    const auto y = z - k[t][c] * x[c];
                    z = tb::flushTiny (x[c] + k[t][c] * y);
                    x[c] = y;
                }
            feedbackState[0] = tb::flushTiny (x[0]);
            feedbackState[1] = tb::flushTiny (x[1]);
            run.output (begin + t, in, { feedbackState[0], feedbackState[1] });
        }
    }
}

// A horn (highs) and a drum (lows), each seen by two microphones on opposite sides,
// with Doppler from swept reads and amplitude from the rotation. The rotors speed
// up and slow down with an exponential approach over "Acceleration" seconds.
void TimeEngine::processRotor (const float* parameters, const FrameRun& run)
{
    const auto target = parameters[0] >= 0.5f ? fastRotorHz : slowRotorHz;
    const auto acceleration = parameters[1];
    const auto balance = parameters[2];
    const auto mic = static_cast<double> (parameters[3]);
    const auto pole = onePolePole (parameters[4]);
    const auto drive = parameters[5];
    const auto hornLevel = 2.0f * balance;
    const auto drumLevel = 2.0f * (1.0f - balance);
    // The microphones' reads, in samples: a fixed delay swung by the rotor's sine.
    const auto hornDelay = tb::millisecondsToSamples (3.0, sampleRate);
    const auto hornSwing = tb::millisecondsToSamples (1.2 * mic, sampleRate);
    const auto drumDelay = tb::millisecondsToSamples (4.0, sampleRate);
    const auto drumSwing = tb::millisecondsToSamples (0.4 * mic, sampleRate);

    if (tuning.extraMemo.changed ({ acceleration }))
        tuning.extra[0] = 1.0 - maths::exp (-1.0 / (acceleration * sampleRate));
    const auto approach = tuning.extra[0];

    // A stretch at a time, as long as the horn's shortest read allows: first the
    // split signal and the rotors' sines for every frame, then the swept reads of
    // the whole stretch, and last the lines' writes and the mix.
    const auto stretch = std::min (tb::maxRun, longLines[0].longestSweptRun (hornDelay - hornSwing));
    for (int begin = 0; begin < run.count; begin += stretch)
    {
        const auto n = std::min (stretch, run.count - begin);
        float high[tb::maxRun], low[tb::maxRun], inLeft[tb::maxRun], inRight[tb::maxRun];
        run.inputs (begin, n, inLeft, inRight);
        for (int t = 0; t < n; ++t)
            high[t] = (inLeft[t] + inRight[t]) * 0.5f;
        tb::saturateRun (high, n, drive);

        // The rotors' speed and the crossover's low-pass are two chains of steps, each
        // waiting on the frame before: in one loop they run side by side. They, and
        // the phases, run in locals, as the arrays could be where they are kept.
        // Each rotor's sine follows its phase by a turn of the frame's step.
        double hornSine[tb::maxRun], drumSine[tb::maxRun];
        auto speed = rotorSpeed, horn = lfoPhase, drum = rotorPhase;
        auto crossover = filterState[0];
        for (int t = 0; t < n; ++t)
        {
            speed = speed + (target - speed) * approach;
            const auto hornStep = speed / sampleRate, drumStep = drumToHornSpeed * speed / sampleRate;
            horn = tb::wrapStep (horn + hornStep);
            drum = tb::wrapStep (drum + drumStep);
            lfoSweep.follow (horn, tb::Rotation::ofSmallStep (hornStep));
            rotorSweep.follow (drum, tb::Rotation::ofSmallStep (drumStep));
            hornSine[t] = lfoSweep.sine;
            drumSine[t] = rotorSweep.sine;

            low[t] = tb::lowPass (crossover, high[t], pole);
            high[t] -= low[t];
        }
        rotorSpeed = speed;
        lfoPhase = horn;
        rotorPhase = drum;
        filterState[0] = crossover;

        // The microphone opposite sees each rotor half a turn on: the sines' negatives.
        double delays[4][tb::maxRun];
        for (int t = 0; t < n; ++t)
        {
            delays[0][t] = hornDelay + hornSwing * hornSine[t];
            delays[1][t] = hornDelay + hornSwing * -hornSine[t];
            delays[2][t] = drumDelay + drumSwing * drumSine[t];
            delays[3][t] = drumDelay + drumSwing * -drumSine[t];
        }
        float taps[4][tb::maxRun];
        for (int r = 0; r < 4; ++r)
            longLines[r / 2].readRun (delays[r], taps[r], n);
        longLines[0].writeRun (high, n);
        longLines[1].writeRun (low, n);

        // Each rotor's gain swings by its sine, the far side's the other way.
        for (int t = 0; t < n; ++t)
        {
            const auto hornGainSwing = 0.5 * mic * hornSine[t];
            const auto drumGainSwing = 0.25 * mic * drumSine[t];
            const auto left = static_cast<float> (1.0 + hornGainSwing) * taps[0][t] * hornLevel
                              + static_cast<float> (1.0 + drumGainSwing) * taps[2][t] * drumLevel;
            const auto right = static_cast<float> (1.0 - hornGainSwing) * taps[1][t] * hornLevel
                               + static_cast<float> (1.0 - drumGainSwing) * taps[3][t] * drumLevel;
            run.output (begin + t, { inLeft[t], inRight[t] }, { left, right });
        }
    }
}

// Gain modulation by a sine that "Shape" fills with its third and fifth harmonics
// towards a square; pan mode puts the right channel in opposite phase. The
// harmonics come from the sine itself: sin 3a = s (3 - 4 s^2), sin 5a = s (5 - 20 s^2 + 16 s^4).
void TimeEngine::processTremolo (const float* parameters, const FrameRun& run)
{
    const auto lfoStep = parameters[0] / sampleRate;
    const auto lfoTurn = tb::Rotation::of (lfoStep);
    const auto shape = static_cast<double> (parameters[1]);
    const auto depth = static_cast<double> (parameters[2]);
    if (tuning.extraMemo.changed ({ parameters[4] >= 0.5f ? -1.0f : parameters[3] }))
    {
        const auto offset = tb::Rotation::of (parameters[4] >= 0.5f ? 0.5 : static_cast<double> (parameters[3]) / 360.0);
        tuning.extra[0] = offset.cosine;
        tuning.extra[1] = offset.sine;
    }
    const tb::Rotation rightOffset { tuning.extra[0], tuning.extra[1] };

    const auto gainAt = [&] (double s)
    {
        const auto s2 = s * s;
        const auto third = s * (3.0 - 4.0 * s2);
        const auto fifth = s * (5.0 - s2 * (20.0 - 16.0 * s2));
        const auto wave = (s + shape * third / 3.0 + shape * fifth / 5.0) / (1.0 + 0.5333333333333333 * shape);
        return static_cast<float> (1.0 - ((wave + 1.0) * 0.5) * depth);
    };

    for (int i = 0; i < run.count; ++i)
    {
        const auto in = run.input (i);
        lfoPhase = tb::wrapStep (lfoPhase + lfoStep);
        lfoSweep.follow (lfoPhase, lfoTurn);
        run.output (i, in, { gainAt (lfoSweep.sine) * in.left, gainAt (lfoSweep.sineAt (rightOffset)) * in.right });
    }
}

// Mid/side width; "Bass mono" takes the side signal below "Bass cutoff" out first,
// so widening never spreads the bass.
void TimeEngine::processStereoWidth (const float* parameters, const FrameRun& run)
{
    const auto width = parameters[0];
    const auto bassMono = parameters[1];
    const auto pole = onePolePole (parameters[2]);
    const auto balance = parameters[3];
    if (tuning.extraMemo.changed ({ parameters[4] }))
        tuning.extra[0] = maths::decibelsToGain (static_cast<double> (parameters[4]));
    const auto gain = static_cast<float> (tuning.extra[0]);

    // The filter's state and the run's fields stay in registers over the run: kept in
    // the engine, every frame's output store might overwrite them, and the one-pole's
    // chain of steps, which sets the pace here, would wait on memory each frame.
    auto lowSide = filterState[0];
    const auto frames = run;
    int i = 0;
#if VESK_VECTOR_SSE2
    // Four frames to a step: everything but the filter four lanes wide, beside the
    // filter's four steps, taken one after the other as below. The balance becomes a
    // gain per channel, 1 on the side it leaves alone (a product by 1 changes nothing).
    const auto balanced = applyBalance ({ 1.0f, 1.0f }, balance);
    const auto splat = [] (float v) { return _mm_set1_ps (v); };
    const auto lane = [] (__m128 x, int k)
    {
        switch (k)
        {
            case 0: return _mm_cvtss_f32 (x);
            case 1: return _mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));
            case 2: return _mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 2, 2, 2)));
            default: return _mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (3, 3, 3, 3)));
        }
    };
    for (; i + 4 <= frames.count; i += 4)
    {
        const auto inLeft = boundedInput (_mm_loadu_ps (frames.left + i));
        const auto inRight = boundedInput (_mm_loadu_ps (frames.right + i));
        const auto mid = _mm_mul_ps (_mm_add_ps (inLeft, inRight), splat (0.5f));
        const auto side = _mm_mul_ps (_mm_sub_ps (inLeft, inRight), splat (0.5f));
        float lows[4];
        for (int k = 0; k < 4; ++k)
            lows[k] = tb::lowPass (lowSide, lane (side, k), pole);
        const auto low = _mm_setr_ps (lows[0], lows[1], lows[2], lows[3]);
        const auto scaledSide = _mm_mul_ps (_mm_sub_ps (side, _mm_mul_ps (low, splat (bassMono))), splat (width));
        const auto wetLeft = _mm_mul_ps (_mm_mul_ps (_mm_add_ps (mid, scaledSide), splat (gain)), splat (balanced.left));
        const auto wetRight = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (mid, scaledSide), splat (gain)), splat (balanced.right));
        _mm_storeu_ps (frames.left + i, _mm_add_ps (inLeft, _mm_mul_ps (_mm_sub_ps (wetLeft, inLeft), splat (frames.mix))));
        _mm_storeu_ps (frames.right + i, _mm_add_ps (inRight, _mm_mul_ps (_mm_sub_ps (wetRight, inRight), splat (frames.mix))));
    }
#endif
    for (; i < frames.count; ++i)
    {
        const auto in = frames.input (i);
        const auto mid = (in.left + in.right) * 0.5f;
        const auto side = (in.left - in.right) * 0.5f;
        tb::lowPass (lowSide, side, pole);
        const auto scaledSide = (side - lowSide * bassMono) * width;
        frames.output (i, in, applyBalance ({ (mid + scaledSide) * gain, (mid - scaledSide) * gain }, balance));
    }
    filterState[0] = lowSide;
}

// Each channel through its own two-tap pitch shifter, left down and right up by
// "Detune" cents: two taps half a window apart sweep the window and are
// crossfaded by a raised cosine, so each tap is silent while it jumps back.
void TimeEngine::processMicroPitch (const float* parameters, const FrameRun& run)
{
    const auto detune = parameters[0];
    const auto base = tb::millisecondsToSamples (parameters[1], sampleRate);
    const auto spread = parameters[2];
    const auto window = tb::millisecondsToSamples (parameters[3], sampleRate);
    const auto balance = parameters[4];

    if (tuning.extraMemo.changed ({ detune }))
    {
        tuning.extra[0] = maths::exp2 (-detune / 1200.0);
        tuning.extra[1] = maths::exp2 (detune / 1200.0);
    }
    const double step[2] = { (1.0 - tuning.extra[0]) / window, (1.0 - tuning.extra[1]) / window };

    // Runs of frames shorter than the delay in front of the window go through each
    // voice whole: everything a run reads was written before it.
    const auto longest = std::min ({ tb::maxRun, midLines[0].longestSweptRun (base), midLines[1].longestSweptRun (base) });
    for (int start = 0; start < run.count; start += longest)
    {
        const auto count = std::min (longest, run.count - start);
        float input[2][tb::maxRun], out[2][tb::maxRun];
        run.inputs (start, count, input[0], input[1]);
        for (int v = 0; v < 2; ++v)
            tb::shiftRun (midLines[v], voicePhase[v], voiceSweep[v], step[v], window, base, input[v], out[v], count);
        for (int f = 0; f < count; ++f)
            run.output (start + f, { input[0][f], input[1][f] },
                        applyBalance (tb::applyWidth ({ out[0][f], out[1][f] }, spread), balance));
    }
}

} // namespace vesksuite
