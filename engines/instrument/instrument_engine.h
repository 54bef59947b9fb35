#pragma once

#include "catalog/product_descriptor.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace vesksuite
{

struct Voice
{
    std::int32_t note = -1;
    std::uint32_t stage = 0;
    std::int32_t kind = 0;
    bool gate = false;
    std::uint64_t stamp = 0;
    double pitch = 60.0;
    double time = 0.0;
    float velocity = 0.0f;
    float level = 0.0f;
    float feedbackSample = 0.0f;
    float filterState[2] {};
    float noiseFilter = 0.0f;
    double phase[6] {};
};

struct VoiceOutput
{
    float sample = 0.0f;
    float pan = 0.0f;
};

struct VoiceMemo
{
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    double cutoff = unset;
    float filterGain = 0.0f;
};

// Engine of the MIDI-played products, ids 55 to 62.
// (Provisional frame on the keys branch, to be replaced by the shared engine.)
class InstrumentEngine
{
public:
    static constexpr int voiceCount = 16;
    static constexpr int tonewheelCount = 176;


    explicit InstrumentEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    int latency() const { return 0; }
    void noteOn (int note, float velocity);
    void noteOff (int note);
    void reset();
    void pitchBend (float semitones);

    const ProductDescriptor& getDescriptor() const { return descriptor; }
    const Voice& voice (int index) const { return voices[index]; }
    const float* wavetableRow (int family, int spectrum, int level) const noexcept
    {
        return wavetables[(std::size_t) ((family * 3 + spectrum) * 8 + level)].data();
    }
    static int drumKindFor (int note) noexcept;

private:
    static void freeVoice (Voice& v) noexcept { v = Voice {}; }
    float stateVariableLowPass (Voice& v, VoiceMemo& memo, float x, double cutoff, float resonance);
    float nextNoise() noexcept;

    VoiceOutput renderWavetableVoice (Voice& v, VoiceMemo& memo, const float* p, double f0);
    VoiceOutput renderTinePianoVoice (Voice& v, VoiceMemo& memo, const float* p, double f0);
    VoiceOutput renderOrganVoice (Voice& v, VoiceMemo& memo, const float* p, double f0);
    float renderDrumVoice (Voice& v, const float* p);
    void buildWavetables();

    std::int32_t productId;
    double sampleRate = 48000.0;
    double bendSemitones = 0.0;
    double lfoPhase = 0.0;
    bool prepared = false;
    std::uint64_t ageCounter = 0;
    std::uint32_t noiseState = 6464791u;
    Voice voices[voiceCount];
    ProductDescriptor descriptor;
    float defaults[maxParameters] {};
    std::vector<std::array<float, 1025>> wavetables;
    VoiceMemo memos[voiceCount];
    double tonewheelPhase[tonewheelCount] {};
    double noteFrequency[tonewheelCount] {};
    float tonewheelValue[tonewheelCount] {};
};

} // namespace vesksuite
