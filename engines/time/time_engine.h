#pragma once

#include "building_blocks.h"
#include "catalog/product_descriptor.h"
#include "delay_line.h"
#include "parameter_memo.h"

#include <cstdint>

namespace vesksuite
{

// The engine of the reverbs, echoes, modulation and stereo effects and the sideband
// shifter (ids 31 to 48). One instance runs one product, chosen by the id at
// construction. It works one stereo frame at a time, in place; buffers are sized
// in prepare and never while processing.
class TimeEngine
{
public:
    static constexpr int firstProduct = 31;
    static constexpr int lastProduct = 48;

    // The sideband shifter's Hilbert branch: 129 taps whose centre, 64 frames back,
    // is also the shifter's latency and the delay of its dry signal.
    static constexpr int hilbertLength = 129;
    static constexpr int hilbertCentre = 64;
    // Its frames go in groups of this many, and its input history is a ring this long.
    static constexpr int shifterGroup = 8;
    static constexpr int shifterHistoryLength = hilbertLength + shifterGroup - 1;

    explicit TimeEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    // `count` frames in place. Before each frame every entry of `values` takes one
    // step of the processor's smoothing toward `targets` (smoothToward), and the frame then runs with them, exactly as `process` frame
    // by frame would. Once a step leaves every value where it was, the values stay
    // put for the rest of the block, and the frames run as one stretch.
    void processBlock (float* left, float* right, int count, const float* targets, float* values, int valueCount,
                       float coefficient);
    int latency() const noexcept { return latencySamples; }
    // Free-running modulators start again as a fresh prepare starts them; lines
    // and filters keep their contents.
    void restartModulators() noexcept;

    // Read-only views, for checks from outside.
    double getSampleRate() const noexcept { return sampleRate; }
    const ProductDescriptor& getDescriptor() const noexcept { return descriptor; }
    std::int32_t longLineLength() const noexcept { return longLines[0].length(); }
    std::int32_t midLineLength() const noexcept { return midLines[0].length(); }
    std::int32_t tankLineLength() const noexcept { return tankLines[0].length(); }
    std::int32_t shortLineLength() const noexcept { return shortLines[0].length(); }
    float hilbertTap (int index) const noexcept { return hilbertTaps[index]; }

private:
    using StereoFrame = timeblocks::StereoFrame;

    using FrameRun = timeblocks::FrameRun;

    // Clamps the values into a parameter snapshot and runs the product over `run`.
    void runFrames (const float* values, float* left, float* right, int count);

    // Product routines, one family per source file. Each runs a stretch of frames
    // with one set of clamped parameters: it takes each frame's sanitised input and
    // hands the run its dry and wet pair; a routine whose wet signal is delayed
    // delays the dry pair alike, so dry and wet stay aligned.
    void runProduct (const float* parameters, const FrameRun& run);
    void processReverb (const float* parameters, const FrameRun& run);
    void processEcho (const float* parameters, const FrameRun& run);
    void processModulation (const float* parameters, const FrameRun& run);

    // Reverbs (reverbs.cpp): the shared front end, then one routine per shape.
    struct PredelayTap
    {
        bool active = false;
        DelayLine::Tap tap;
    };
    PredelayTap predelayTap (float milliseconds) const noexcept;
    StereoFrame predelay (const PredelayTap& tap, StereoFrame in);
    void predelayRun (const PredelayTap& tap, const float* left, const float* right, float* preLeft, float* preRight,
                      int count);
    void processChamber (const float* parameters, const FrameRun& run);
    void processHall (const float* parameters, const FrameRun& run);
    void processPlate (const float* parameters, const FrameRun& run);
    void processSpring (const float* parameters, const FrameRun& run);

    // Echoes (echoes.cpp).
    void processTapeEcho (const float* parameters, const FrameRun& run);
    void processBucketEcho (const float* parameters, const FrameRun& run);
    void processCrossedEcho (const float* parameters, const FrameRun& run);
    void processTapMatrix (const float* parameters, const FrameRun& run);

    // Modulation and stereo effects (modulation.cpp).
    void processEnsemble (const float* parameters, const FrameRun& run);
    void processFlanger (const float* parameters, const FrameRun& run);
    void processPhaser (const float* parameters, const FrameRun& run);
    void processRotor (const float* parameters, const FrameRun& run);
    void processTremolo (const float* parameters, const FrameRun& run);
    void processStereoWidth (const float* parameters, const FrameRun& run);
    void processMicroPitch (const float* parameters, const FrameRun& run);

    // The one-pole pole for `cutoff` Hz, worked out again only when the cut-off moves.
    double onePolePole (float cutoff);

    // Sideband shifter (sideband_shifter.cpp).
    void processSidebandShifter (const float* parameters, const FrameRun& run);
    void prepareSidebandShifter();
    void quadratureSums (std::int32_t first, int count, float (*quadrature)[2]) const noexcept;

    std::int32_t productId;
    ProductDescriptor descriptor;
    double sampleRate = 48000.0;
    bool prepared = false;
    std::int32_t latencySamples = 0;

    DelayLine longLines[2];
    DelayLine midLines[2];
    DelayLine tankLines[8];
    DelayLine shortLines[12];

    float filterState[8] {};
    float allpassState[12][2] {}; // [stage][channel]: the channels side by side
    float feedbackState[2] {};
    float heldSample[2] {};
    double lfoPhase = 0.0;
    double rotorPhase = 0.0;
    double rotorSpeed = 0.0;
    double clockPhase = 0.0;
    double voicePhase[2] {};
    std::uint32_t noiseState = 1;

    // The sines and cosines of `lfoPhase`, `rotorPhase` and `voicePhase`, followed
    // frame by frame (see Phasor); prepare makes them start afresh.
    timeblocks::Phasor lfoSweep, rotorSweep, voiceSweep[2];

    // Values derived from the parameters (delays, decay gains, coefficients), kept
    // while the parameters they come from stay put. One product runs per engine,
    // so each product gives these slots its own meaning; prepare forgets them all.
    struct Tuning
    {
        timeblocks::ParameterMemo<2> lineMemo;
        double lineDelay[8] {}; // milliseconds or samples, as the product says
        float lineGain[8] {};
        timeblocks::ParameterMemo<1> poleMemo;
        double pole = 0.0;
        timeblocks::ParameterMemo<1> extraMemo;
        double extra[2] {};
        void forget() noexcept;
    };
    Tuning tuning;

    // Sideband shifter. The history holds (left, right) input pairs, each written
    // twice, a ring's length apart, so the taps of any frame lie in one unbroken run
    // without a modulo per tap, and one load fetches both channels. Frames go in
    // groups, all written before any is summed: the ring keeps the group's later
    // frames clear of the oldest taps of its first.
    float shifterHistory[2 * shifterHistoryLength][2] {};
    float hilbertTaps[hilbertLength] {};
    // The odd taps 1, 3, ..., 127 (the even ones are 0), once per channel.
    float quadratureTaps[hilbertLength / 2][2] {};
    std::int32_t shifterWrite = 0;
    float shifterOutputDb = 0.0f; // "output" value that shifterGain was last computed from
    float shifterGain = 1.0f;
};

} // namespace vesksuite
