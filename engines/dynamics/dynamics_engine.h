#pragma once

#include "catalog/product_descriptor.h"
#include "dynamics_blocks.h"
#include "engines/input_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesksuite
{

// The engine of the compressors, transient shaper, gate, de-esser, limiter,
// multiband and dynamic processors, equalisers and filters (ids 0 to 20). One
// instance runs one product, chosen by the id at construction; all the state any
// product needs lives in fixed fields, and only the limiter's lookahead ring and
// peak tree are allocated, in prepare. It works one stereo frame at a time, in place.
class DynamicsEngine
{
public:
    static constexpr int bandCount = 16;

    explicit DynamicsEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    // `count` frames in place. Before each frame every entry of `values` takes one
    // step of the processor's smoothing toward `targets` (smoothToward), and the
    // frame then runs with them, exactly as `process` frame by frame would. Once a
    // step leaves every value where it was, the rest of the block runs with the
    // values clamped once.
    void processBlock (float* left, float* right, int count, const float* targets, float* values, int valueCount,
                       float coefficient);
    float bandValue (int band) const noexcept;
    int latency() const noexcept { return latencySamples; }
    float gainReduction() const noexcept { return gainReductionDb; }
    // Free-running modulators start again as a fresh prepare starts them; lines
    // and filters keep their contents.
    void restartModulators() noexcept;

    // Read-only views, for checks from outside.
    const ProductDescriptor& getDescriptor() const noexcept { return descriptor; }
    double getSampleRate() const noexcept { return sampleRate; }
    const dynamicsblocks::StereoBiquad& band (int index) const noexcept { return bands[index]; }
    std::size_t lookaheadFrames() const noexcept { return lookaheadDelay.size(); }
    std::uint64_t lookaheadTreeLeaves() const noexcept { return peakTreeLeaves; }
    std::size_t lookaheadTreeSize() const noexcept { return peakTree.size(); }

private:
    using FilterType = dynamicsblocks::FilterType;

    // The cleaned input of one frame: non-finite samples are 0.
    struct Input
    {
        float left;
        float right;
        float peak; // max(|left|, |right|)
    };

    // What a routine makes of one frame: the wet pair and the gain reduction to
    // show, in dB.
    struct Wet
    {
        float left;
        float right;
        float reduction;
    };

    // The values held to their ranges (a non-finite one, or no values at all, means
    // the default).
    void clampParameters (const float* values, float* parameters) const noexcept;

    // `count` frames in place, all with the same clamped `parameters`. Each product
    // routine works out what depends on the parameters alone once, then runs its
    // frames with it: the same bits as one frame at a time.
    void processStretch (float* left, float* right, int count, const float* parameters);

    // The frame loop of a routine that hands back a wet pair: every frame's input
    // cleaned, `frame` run on it, the wet pair mixed with the dry one by `mix`, and
    // the last frame's reduction (never negative) left on the meter.
    template <typename FrameRoutine>
    void runFrames (float* left, float* right, int count, float mix, FrameRoutine&& frame)
    {
        auto reduction = gainReductionDb;
        for (int i = 0; i < count; ++i)
        {
            const auto in = cleanInput (left[i], right[i]);
            const Wet wet = frame (in);
            left[i] = in.left + (wet.left - in.left) * mix;
            right[i] = in.right + (wet.right - in.right) * mix;
            reduction = wet.reduction > 0.0f ? wet.reduction : 0.0f;
        }
        gainReductionDb = reduction;
    }

    static Input cleanInput (float left, float right) noexcept
    {
        const auto l = boundedInput (left);
        const auto r = boundedInput (right);
        return { l, r, std::max (std::fabs (l), std::fabs (r)) };
    }

    // Compressors (compressors.cpp).
    void processFeedbackCompressor (const float* p, float* left, float* right, int count); // 2
    void processBusCompressor (const float* p, float* left, float* right, int count);      // 3
    void processVariableMu (const float* p, float* left, float* right, int count);         // 4
    void processParallelCompressor (const float* p, float* left, float* right, int count); // 5

    // Transient shaper, gate, de-esser (shapers_and_gates.cpp) and the limiter
    // (lookahead_limiter.cpp), which writes its output and meter itself.
    void processTransientShaper (const float* p, float* left, float* right, int count); // 6
    void processGate (const float* p, float* left, float* right, int count);            // 7
    void processDeEsser (const float* p, float* left, float* right, int count);         // 8
    void processLimiter (const float* p, float* left, float* right, int count);         // 9

    // Multiband and dynamic equaliser, static equalisers, ladder and formant
    // filters: ids 10 to 20 (multiband.cpp, static_equalisers.cpp, ladder_formant.cpp).
    void processThreeBandCompressor (const float* p, float* left, float* right, int count); // 10
    void processDynamicEqualiser (const float* p, float* left, float* right, int count);    // 17
    void processStaticEqualiser (const float* p, float* left, float* right, int count);     // 11 to 16
    bool equaliserParametersMoved (const float* p) noexcept;
    void processMidSideEqualiser (const float* p, float* left, float* right, int count);    // 18
    void processLadderFilter (const float* p, float* left, float* right, int count);        // 19
    void processFormantFilter (const float* p, float* left, float* right, int count);       // 20

    // Ballistics at the engine's rate: one step toward `target` with `milliseconds`.
    float follow (float& state, float target, float milliseconds) const noexcept
    {
        return dynamicsblocks::follow (state, target, milliseconds, sampleRate);
    }
    float followFlushed (float& state, float target, float milliseconds) const noexcept
    {
        return dynamicsblocks::followFlushed (state, target, milliseconds, sampleRate);
    }

    // The ballistics coefficient of a time and the linear gain of a level in dB,
    // remembered per slot so that they are worked out again only when the value
    // moves. Each routine gives the slots its own meaning; prepare forgets them.
    double coefficient (int slot, float milliseconds) noexcept
    {
        return memos[slot] (milliseconds, [this] (float t) { return dynamicsblocks::smoothingCoefficient (t, sampleRate); });
    }
    float gainOf (int slot, float decibels) noexcept
    {
        return static_cast<float> (memos[slot] (decibels, dynamicsblocks::decibelsToGain));
    }
    template <typename Function>
    float memoised (int slot, float argument, Function&& function) noexcept
    {
        return static_cast<float> (memos[slot] (argument, function));
    }

    // Designs one section at the engine's rate if its inputs changed.
    void designSection (dynamicsblocks::BiquadSection& section, FilterType type, double frequency, double q,
                        double gainDb) const noexcept
    {
        dynamicsblocks::designSection (section, type, frequency, q, gainDb, sampleRate);
    }

    // Designs both sections of a band alike at the engine's rate (the right one
    // takes the left one's design, exactly what its own would be).
    void designBand (int band, FilterType type, double frequency, double q, double gainDb) noexcept
    {
        dynamicsblocks::DesignAngle angle;
        dynamicsblocks::designBoth (bands[band], type, frequency, q, gainDb, sampleRate, angle);
    }

    // The limiter's windowed peak over ring positions [first, last].
    float treeMaximum (std::uint64_t first, std::uint64_t last) const noexcept;
    // The tree's inner nodes made again from its leaves.
    void rebuildPeakTree() noexcept;

    // Fields. Every product uses the few it needs; prepare resets them all.
    std::int32_t productId;
    ProductDescriptor descriptor;
    double sampleRate = 44100.0;
    double lfoPhase = 0.0;              // radians, LFO of id 20
    std::int32_t latencySamples = 0;    // lookahead delay (id 9)
    std::int32_t holdCounter = 0;       // gate hold countdown (id 7)
    bool gateOpen = false;              // id 7
    std::uint64_t writeCounter = 0;     // frames written into the lookahead ring (id 9)
    float gainReductionDb = 0.0f;       // meter, never negative
    float feedbackPeak = 0.0f;          // previous gain-reduced peak of id 2
    float bandGainDb[4] {};             // band meters (id 17)
    dynamicsblocks::StereoBiquad bands[bandCount] {};
    float envelope[8] {};               // detector envelopes
    float gainState[8] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float crossoverState[4] {};         // id 10: low-left, mid-left, low-right, mid-right
    double ladderState[2][4] {};        // id 19: four stage states per channel
    float previousInput[2] {};          // half-step oversampling (ids 4 and 19)
    double smootherState[2] {};         // decimation smoother (ids 4 and 19)
    struct StereoFrame
    {
        float left;
        float right;
    };
    std::vector<StereoFrame> lookaheadDelay; // id 9: ring of input frames
    std::vector<float> peakTree;        // id 9: max tree over the ring's frame peaks
    std::uint64_t peakTreeLeaves = 1;
    std::uint64_t ringPosition = 0;     // id 9: writeCounter mod the ring's length
    // Id 9 over a long stretch with one window length: the frames (by their count)
    // whose peaks may still be the largest of the window, oldest first, in a ring
    // of `peakTreeLeaves` places, and whether the tree's inner nodes wait to be made
    // again from its leaves.
    std::vector<std::int64_t> windowFrames;
    std::vector<float> windowPeaks;
    bool peakTreeStale = false;

    // Static equalisers (ids 11 to 16 and 18): the clamped parameters their bands,
    // output gain and mix were last made from. While none moves the designs could
    // not change, and the bands are not even compared with them.
    float equaliserInputs[maxParameters] {};
    bool equaliserDesigned = false;
    int equaliserBandCount = 0;
    float equaliserGain = 1.0f;
    float equaliserMix = 1.0f;

    // The design angles of bands 0 to 3 (the dynamic equaliser's bells, the
    // formant band-passes) and of the dynamic equaliser's detectors (bands 12 to
    // 15), kept while their frequencies stand still.
    dynamicsblocks::DesignAngle detectorAngles[4];
    dynamicsblocks::DesignAngle bandAngles[4];
    dynamicsblocks::TurningAngle lfoAngle; // the sine of `lfoPhase` (id 20)

    static constexpr int memoSlots = 8;
    dynamicsblocks::ValueMemo memos[memoSlots];
};

} // namespace vesksuite
