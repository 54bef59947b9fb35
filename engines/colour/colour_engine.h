#pragma once

#include "catalog/product_descriptor.h"
#include "colour_blocks.h"
#include "engines/input_bound.h"
#include "partitioned_convolver.h"
#include "pitch_state.h"
#include "saturation_curves.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesksuite
{

// The engine of the tape, valve, transformer, console, clipper, fuzz, folder and
// degradation processors, voice presence, pitch correction and harmony, the guitar
// and bass preamps and the speaker cabinet (ids 21 to 30 and 49 to 54). One
// instance runs one product, chosen by the id at construction. It works one stereo
// frame at a time, in place; buffers are sized in construction, prepare and
// setImpulseResponse, never while processing.
class ColourEngine
{
public:
    static constexpr std::size_t maxResponseLength = 2048;
    static constexpr std::size_t proceduralCabinetLength = 256;

    explicit ColourEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    // `count` frames in place: before each frame each of the `valueCount` values
    // takes one step of the processor's smoothing toward its target
    // (smoothToward), and the frame runs with them exactly as `process` would run
    // it. Once a step leaves the values where they were, they stay put for the
    // rest of the block, which then runs as one stretch.
    void processBlock (float* left, float* right, int count, const float* targets, float* values, int valueCount,
                       float coefficient);
    int latency() const noexcept { return latencySamples; }
    // Free-running modulators start again as a fresh prepare starts them; lines
    // and filters keep their contents.
    void restartModulators() noexcept;

    // Installs a cabinet response at the engine's rate: the first 2048 samples,
    // a unit impulse when empty. It stays in place across prepares.
    void setImpulseResponse (const std::vector<float>& samples);

    // A cabinet response made ready on any thread: its taps as setImpulseResponse
    // would keep them, already transformed into both channels' convolvers.
    struct PreparedCabinet
    {
        explicit PreparedCabinet (const std::vector<float>& samples);
        std::vector<float> taps;
        PartitionedConvolver convolvers[2];
    };
    // Exchanges the engine's response with a prepared one, between two frames:
    // nothing is allocated, freed or transformed, so the audio thread may call it;
    // `prepared` then holds the response that was in place, for whoever frees it.
    void swapCabinet (PreparedCabinet& prepared) noexcept;

    // Read-only views, for checks from outside.
    const std::vector<float>& impulseResponse() const noexcept { return cabinetResponse; }
    double getSampleRate() const noexcept { return sampleRate; }
    std::size_t tapeLineLength() const noexcept { return tapeLines[0].size(); }
    std::size_t pitchLineLength() const noexcept { return pitchLines[0].size(); }
    std::size_t roomLineLength() const noexcept { return roomLines[0].size(); }
    int getDecimation() const noexcept { return decimation; }
    float detectedPitch() const noexcept { return detectedFrequency; } // Hz, 0 for none

private:
    using StereoFrame = colourblocks::StereoFrame;

    // Product routines, one family per source file. Each takes the cleaned input
    // and the clamped values and returns the wet pair; a routine whose wet signal
    // is delayed also replaces `dry` so dry and wet stay aligned.
    StereoFrame runProduct (const float* p, StereoFrame in, StereoFrame& dry);
    // The values held to their ranges, non-finite ones (or none) at the default.
    void clampValues (const float* values, float* p) const noexcept;
    // One frame of finite input with clamped values, and a stretch of raw input
    // frames with the same clamped values throughout.
    void processFrame (float& left, float& right, const float* p);
    void processStretch (float* left, float* right, int count, const float* p);
    void retuneIfMoved (const float* p);
    // The tape's running time; only the tape products read it, so only their
    // frames advance it.
    void advanceTapeTime() noexcept
    {
        tapeTime += 1.0 / sampleRate;
        if (tapeTime > 1000.0)
            tapeTime -= 1000.0;
    }

    // A stretch of raw input frames with the same values throughout, the values
    // already tuned: each frame is cleaned, `frame` (input, dry) gives its wet
    // pair, and the output stage mixes. Each family's file runs its stretch
    // through this, so its frame routine is compiled into the loop.
    template <typename Frame> void runStretch (float* left, float* right, int count, const float* p, Frame&& frame);
    void gritMillStretch (float* left, float* right, int count, const float* p);
    void voiceForwardStretch (float* left, float* right, int count, const float* p);
    void speakerParlorStretch (float* left, float* right, int count, const float* p);
    void pitchStretch (float* left, float* right, int count, const float* p);

    // Saturation family, ids 21 to 29, 52 and 54 (saturation.cpp).
    // Each product's routine is compiled for its id alone, so no frame asks which
    // product it is; a stretch of frames runs in one loop.
    StereoFrame processSaturation (const float* p, StereoFrame in, StereoFrame& dry);
    void saturationStretch (float* left, float* right, int count, const float* p);
    // The tape's two reads of a frame: at the latency (the dry signal) and swung
    // by wow and flutter (the signal processed).
    struct TapeReads
    {
        colourblocks::DelayPosition dry, swung;
    };
    // `reads` are the tape's two reads of the frame (tapeReads), unused by the
    // other products.
    template <int id> StereoFrame saturationFrame (const float* p, StereoFrame in, StereoFrame& dry, const TapeReads& reads);
    template <int id> void saturate (const float* u, float* s, const float* p);
    float tapeSource (int channel, float x, const TapeReads& reads, float& dry);
    // Advances the tape's running time by a frame and gives its wow and flutter.
    float tapeWow() noexcept;
    // Advances the running time and gives the frame's reads for the tape written at `write`.
    TapeReads tapeReads (const float* p, std::size_t write) noexcept;
    void retune (const float* p);

    // Degradation, voice presence and cabinet (grit_mill.cpp, voice_forward.cpp,
    // speaker_parlor.cpp).
    StereoFrame processGritMill (const float* p, StereoFrame in);
    template <typename Run> void runGritMill (const float* p, Run&& run);
    StereoFrame processVoiceForward (const float* p, StereoFrame in);
    StereoFrame processSpeakerParlor (const float* p, StereoFrame in);

    // Pitch correction and harmony, ids 50 and 51 (pitch_voices.cpp, with the
    // detector, scale and shifter blocks beside it). Their helpers live in
    // `PitchVoices`, which reads the pitch fields below.
    StereoFrame processPitch (const float* p, StereoFrame in, StereoFrame& dry);
    friend struct PitchVoices;

    void buildProceduralCabinet();
    void installResponseInConvolvers();
    double nextNoise() noexcept { return colourblocks::nextNoise (noiseState); }
    double coefficientFor (double frequency) const noexcept { return colourblocks::coefficientFor (frequency, sampleRate); }

    int productId;
    int parameterCount;
    double sampleRate = 48000.0;
    colourblocks::StatePair channelState[8] {};
    float heldSample[2] {};
    double tapeTime = 0.0;
    double decimationPhase = 0.0;
    static constexpr std::uint32_t noiseSeed = 73919;
    std::uint32_t noiseState = noiseSeed;
    std::vector<float> tapeLines[2];
    std::vector<float> pitchLines[2];
    std::vector<float> roomLines[2];
    std::size_t tapeWrite = 0, pitchWrite = 0, roomWrite = 0;
    float voiceEnvelope = 0.0f;
    float detectBuffer[1024] {};
    int detectWrite = 0, decimationCounter = 0, blockCounter = 0;
    int decimation = 0;
    float detectedFrequency = 0.0f;
    float correctionRatio = 0.0f;
    double grainPhase = 0.0;
    double voicePhases[2] {};
    float voiceRatios[2] { 1.0f, 1.0f };
    int latencySamples = 0;
    std::vector<float> cabinetResponse;
    // The cabinet's convolution with its past inputs, one per channel. The sum
    // over the response is taken in blocks in the frequency domain, since a direct
    // sum over 2048 taps per sample and channel is far too slow.
    PartitionedConvolver cabinetConvolvers[2];

    // Beyond the frame's own fields: the value ranges each value is held to (a
    // host value outside them, or not finite, never reaches a curve, a delay read
    // or a filter design), whether prepare has run, and whether the response is a
    // loaded one (kept) or the procedural cabinet (rebuilt when the rate changes).
    ParameterSpec ranges[maxParameters] {};
    bool prepared = false;
    bool responseLoaded = false;
    double cabinetRate = 0.0;
    // Values derived from the parameters (output gain, drive and curve constants,
    // filter poles, band gains), worked out again only when a value moves. The
    // processor smooths its values, so most frames reuse them; they come from the
    // same expressions as they would per frame, so the output is the same to the bit.
    struct Tuning
    {
        float output = 1.0f;
        CurveShape shape {};
        double prePole[2] {};
        double postPole[2] {};
        float gain[3] {};
    };
    Tuning tuning;
    float tunedValues[maxParameters] {};
    bool tuned = false;
    // The voice level follower's rise and fall factors at this rate.
    float followRise = 0.0f, followFall = 0.0f;

    // The pole of the shaper's decimation low-passes at 0.42 of the rate, worked
    // out at the four-times rate; it changes only with the rate.
    double shaperCoefficient = 0.0;
    // Pitch correction and harmony: derived values, the last detected note and the
    // fade between the shifted and the plain signal.
    pitchblocks::PitchState pitchState;
};

template <typename Frame>
void ColourEngine::runStretch (float* left, float* right, int count, const float* p, Frame&& frame)
{
    const auto gain = tuning.output;
    const auto mix = p[parameterCount - 1];
    for (int i = 0; i < count; ++i)
    {
        const StereoFrame in { boundedInput (left[i]), boundedInput (right[i]) };
        auto dry = in;
        const auto wet = frame (in, dry);
        colourblocks::mixOutput (left[i], right[i], dry, wet, gain, mix);
    }
}

} // namespace vesksuite
