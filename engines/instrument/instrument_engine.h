#pragma once

#include "catalog/product_descriptor.h"
#include "played_voice_memo.h"
#include "recursions.h"
#include "tonewheels.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace vesksuite
{

// One voice of the pool. A free voice has note -1; every field but the note and
// the pitch is 0 then.
struct Voice
{
    std::int32_t note = -1;      // MIDI note 0..127, -1 when free
    std::uint32_t stage = 0;     // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    std::int32_t kind = 0;       // drum kind 0..7 (id 61), else 0
    bool gate = false;           // the key is held
    std::uint64_t stamp = 0;     // age counter at note-on; larger is younger
    double pitch = 60.0;         // MIDI note number, glides on ids 56 and 62
    double time = 0.0;           // seconds since note-on
    float velocity = 0.0f;       // 0 < velocity <= 1
    float level = 0.0f;          // amplitude envelope
    float feedbackSample = 0.0f; // last output of operator 4 (id 57)
    float filterState[2] {};     // state-variable filter s1, s2 (ids 55, 56, 58)
    float noiseFilter = 0.0f;    // drum noise low-pass (id 61)
    double phase[6] {};          // oscillator phases in cycles, [0, 1)
};

// What a voice algorithm gives back for one frame: the sample before envelope and
// velocity, and its place between the channels (-1 left, +1 right).
struct VoiceOutput
{
    float sample = 0.0f;
    float pan = 0.0f;
};

// Values a voice derives from slowly moving inputs, kept beside the voice so that
// powers and tangents run again only when their inputs move. Each entry is worked
// out with the same expression whenever it is refreshed, so the output does not
// change by a bit. A voice start forgets them.
struct VoiceMemo
{
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    double pitch = unset, bend = unset, frequency = 0.0; // f0 from pitch and bend
    double cutoff = unset;                               // state-variable filter: cut-off in Hz ...
    float filterGain = 0.0f;                             // ... and its G
    float sweepLevel = 0.0f, sweepInputs[3] {};          // cut-off sweep: level, cutoff, tracking, amount ...
    double sweptCutoff = unset;                          // ... and the swept cut-off
    float panSpread = std::numeric_limits<float>::quiet_NaN(), notePan = 0.0f; // 55: the note's place for a spread
    float pan = 0.0f;                                    // pan position ...
    float panLeft = std::numeric_limits<float>::quiet_NaN(), panRight = 0.0f; // ... and its channel gains
    double tableFrequency = unset;                       // wavetable: f0 its band-limit levels are for ...
    int tableLevel = 1, tableNext = 2;                   // ... the two levels it reads ...
    float tableBlend = 0.0f;                             // ... and the blend between them
    recursion::Sine operatorTwo;                         // 57: operator 2 alone, for the pairs
    recursion::SineBank<6> bank;                         // a voice's steady oscillators (59, 61)
    recursion::Decay decays[5];                          // ... and decays (57, 59, 61, 62)
    double operatorInputs[5] = { unset, unset, unset, unset, unset }; // 57: f0 and the ratios ...
    double operatorStep[4] {};                           // ... and the operators' phase steps
};

// The engine of the MIDI-played instruments, ids 55 to 62: a pool of sixteen voices
// with note allocation, stealing, monophonic legato and glide, the amplitude
// envelope, a global low-frequency oscillator and the shared tonewheels. The
// product id picks the voice algorithm. It renders one stereo frame at a time;
// nothing is allocated after construction.
class InstrumentEngine
{
public:
    static constexpr int voiceCount = 16;
    static constexpr int tableNotes = 176; // MIDI notes -12 to 163
    static constexpr int wavetableLength = 1024;
    static constexpr int operatorLanes = 4; // id 57's voices side by side

    explicit InstrumentEngine (int productId);

    void prepare (double sampleRate);
    void process (float& left, float& right, const float* values);
    int latency() const noexcept { return 0; }
    void noteOn (int note, float velocity);
    void noteOff (int note);
    void reset();
    void pitchBend (float semitones);
    // Free-running modulators start again as a fresh prepare starts them; lines
    // and filters keep their contents.
    void restartModulators() noexcept;
    // MIDI all-notes-off: every held note is released as its note-off would release
    // it (the drums play out). The sustain pedal belongs to the caller: it calls
    // this only for the notes the pedal does not hold.
    void allNotesOff();
    // MIDI all-sound-off and the host's reset: every sounding voice fades out within
    // silenceSeconds instead of stopping dead, and the note memory starts afresh as
    // after reset. Notes played meanwhile start on free voices.
    void allSoundOff();
    static constexpr double silenceSeconds = 0.005;

    // Read-only views, for checks from outside.
    const ProductDescriptor& getDescriptor() const noexcept { return descriptor; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getBendSemitones() const noexcept { return bendSemitones; }
    const Voice& voice (int index) const noexcept { return voices[index]; }
    int fadingVoiceCount() const noexcept;
    const float* wavetableRow (int family, int spectrum, int level) const noexcept;

    // The drum kind 0..7 a note plays on id 61, -1 for a note with no drum.
    static int drumKindFor (int note) noexcept;

private:
    // Per-product differences of the frame, as data.
    struct Traits
    {
        int lfoRateIndex;   // parameter that drives the global LFO, -1 for none
        int glideIndex;     // monophonic products: the glide time; -1 polyphonic
        bool outputLowPass; // the fixed one-pole after the voices (2x-sampled voices)
        double outputScale; // output gain besides the "output" parameter
    };
    static Traits traitsFor (int productId) noexcept;

    bool monophonic() const noexcept { return traits.glideIndex >= 0; }
    void freeAllVoices() noexcept;
    void startVoice (Voice& v, int note, float velocity, int kind);
    void releaseNote (int note);
    void monophonicNoteOn (int note, float velocity);
    void monophonicNoteOff (int note);
    int chooseVoice (int note) const noexcept;
    int fadeOut (int index, bool silencing = false); // the fading slot taken, -1 for a free voice
    int fadingSlot (int first, int last) const noexcept;
    float stepFade (int slot) noexcept;

    // The frame around the voice algorithms.
    bool renderVoice (Voice& v, VoiceMemo& memo, const float* p, float& left, float& right);
    bool beginVoiceFrame (Voice& v, VoiceMemo& memo, const float* p, double& f0);
    void endVoiceFrame (Voice& v, VoiceMemo& memo, VoiceOutput out, float& left, float& right);
    double voiceFrequency (const Voice& v, VoiceMemo& memo) const;
    void stepEnvelope (Voice& v, const float* p);
    // A voice held at a sustain of 0 adds exactly nothing until the sustain rises;
    // meanwhile it only moves on what the sound would hear later. True when the
    // product takes this shortcut and the voice's frame is done.
    bool idleVoiceFrame (Voice& v, VoiceMemo& memo, const float* p, double f0);

    // Voice algorithms: one frame of one voice with its frequency f0.
    VoiceOutput renderSubtractive (Voice& v, VoiceMemo& memo, const float* p, double f0);     // 55
    VoiceOutput renderSoloLine (Voice& v, VoiceMemo& memo, const float* p, double f0);        // 56
    // 57: `count` voices (up to operatorLanes) at once, their samples into `samples`.
    void renderOperatorVoices (Voice* const* v, VoiceMemo* const* memo, const double* f0, int count, const float* p,
                               float* samples);
    // 57 and 59: the sounding voices (their indices) side by side.
    void renderPool (const int* sounding, int soundingCount, const float* p, float& left, float& right);
    VoiceOutput renderPitchDropBass (Voice& v, VoiceMemo& memo, const float* p, double f0);  // 62
    double pitchDropFrequency (Voice& v, VoiceMemo& memo, const float* p, double f0);
    void advancePitchDropBass (Voice& v, VoiceMemo& memo, const float* p, double f0);       // 62 held silent
    float stateVariableLowPass (Voice& v, VoiceMemo& memo, float x, double cutoff, float resonance);
    float nextNoise() noexcept;

    // Voice algorithms of ids 58 to 61, defined in their own files
    // (wavetable_voice.cpp, keys_and_organ.cpp, drum_kit.cpp).
    void buildWavetables();                                                                   // 58, in prepare
    VoiceOutput renderWavetableVoice (Voice& v, VoiceMemo& memo, const float* p, double f0);  // 58
    void prepareWavetableFrame (const float* p); // 58: the blends every voice of the frame reads
    // 59: `count` voices at once, into `out`.
    struct PianoModes
    {
        float fundamentalArgument = 0.0f, fundamentalAmplitude = 0.0f;
        float upper[3] {};
    };
    PianoModes pianoModes (Voice& v, VoiceMemo& memo, const float* p, double f0);
    void pianoModeSteps (const float* p, double f0, double (&frequency)[4], double (&step)[4]) const noexcept;
    void advancePianoPhases (Voice& v, const float* p, double f0) const noexcept; // 59 held silent
    void renderPianoVoices (Voice* const* v, VoiceMemo* const* memo, const double* f0, int count, const float* p,
                            VoiceOutput* out);
    VoiceOutput renderOrganVoice (Voice& v, VoiceMemo& memo, const float* p, double f0);      // 60
    // Id 61: the drum sample before velocity; frees the voice (freeVoice) when its
    // sound has run out. The frame scales it by the velocity and advances the time.
    float renderDrumVoice (Voice& v, VoiceMemo& memo, const float* p);
    float lfoSine() noexcept; // sin (2 pi lfoPhase), once per frame
    void prepareOrganFrame (const float* p); // the bars that sound and the wheels the organ reads
    static void freeVoice (Voice& v) noexcept { v = Voice {}; }

    std::int32_t productId;
    double sampleRate = 48000.0;
    double bendSemitones = 0.0;
    double lfoPhase = 0.0;
    bool prepared = false;
    std::uint64_t ageCounter = 0;
    std::uint32_t noiseState = 6464791u;
    Voice voices[voiceCount];
    std::uint64_t noteStamps[128] {};
    float noteVelocities[128] {};
    ProductDescriptor descriptor;
    float defaults[maxParameters] {};
    // The values of the last frame as given, and as clamped.
    float snapshotSource[maxParameters] {};
    float snapshot[maxParameters] {};
    bool snapshotTaken = false;
    // Spectral tables of id 58, [family][spectrum][level] rows of 1025 samples
    // (a guard sample equal to the first); empty for the other products.
    std::vector<std::array<float, wavetableLength + 1>> wavetables;
    double noteFrequency[tableNotes] {};
    Tonewheels wheels;                     // id 60, with their phases
    float tonewheelValue[tableNotes] {};   // the wheels' outputs this frame
    float outputFilter[2] {};

    Traits traits;
    VoiceMemo memos[voiceCount];

    // A voice that is stolen or restarted while it still sounds does not stop dead:
    // its record moves here and fades out over a few milliseconds, so the steal
    // does not click. All-sound-off moves every voice here at once, beside the
    // steals still fading: twice the pool.
    static constexpr int fadingSlots = 2 * voiceCount;
    static constexpr double stealFadeSeconds = 0.01; // a steal fades with the release law over this time
    static constexpr float fadeFloor = 1e-4f;        // a fade is over below this gain
    Voice fading[fadingSlots];
    VoiceMemo fadingMemos[fadingSlots];
    float fadingGain[fadingSlots] {};
    double fadeCoefficient = 0.0;
    // A silenced slot falls from silenceFrom to 0 along half a cosine over
    // silenceFrames frames, so the fade starts and ends without a kink; the frame
    // count of the fade so far, -1 for a steal's exponential fade.
    int silenceFrame[fadingSlots] {};
    float silenceFrom[fadingSlots] {};
    int silenceFrames = 1;
    int fadingInUse = 0; // every slot from here on is free

    // Per-frame values derived from the parameters, refreshed when they move.
    struct FrameMemo
    {
        double attack = VoiceMemo::unset, attackStep = 0.0;
        double decay = VoiceMemo::unset, decayCoefficient = 0.0;
        double release = VoiceMemo::unset, releaseCoefficient = 0.0;
        double glide = VoiceMemo::unset, glideCoefficient = 0.0;
        double output = VoiceMemo::unset, outputGain = 0.0;
        double depth = VoiceMemo::unset, lfoPhase = VoiceMemo::unset, vibrato = 1.0; // id 55
        double detune = VoiceMemo::unset, detuneFactor = 1.0;                          // id 55
    };
    FrameMemo frame;
    PlayedVoiceMemo played;

    // 60: the notes of every voice slot and the settings the wheels heard were
    // chosen for, and this frame's drawbars that sound: their wheel offsets and gains.
    int organNotes[voiceCount + fadingSlots] {};
    std::uint32_t organSettings = 0;
    int organBarCount = 0;
    int organBarWheel[9] {};
    float organBarGain[9] {};
};

} // namespace vesksuite
