#include "instrument_engine.h"

#include "engines/maths/maths.h"

#include "engines/engine_rate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesksuite
{
namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;
// The seed must not be zero: nextNoise only shifts and XORs its state, so zero would produce zero
// forever.
constexpr std::uint32_t noiseSeed = 6464791u;
constexpr int firstInstrument = 55;
constexpr int lastInstrument = 62;
// Sized for three families of three spectra with eight levels each, which gives 72 rows;
// wavetableRow relies on the same layout.
constexpr int wavetableRows = 3 * 3 * 8;


// Drum kinds of the General MIDI percussion notes 35 to 59; -1 plays nothing.
constexpr std::int8_t drumKinds[] = {
    0, 0,                   // 35, 36 kick
    1, 1,                   // 37 side stick, 38 snare
    4,                      // 39 clap
    1,                      // 40 electric snare
    5,                      // 41 tom
    2,                      // 42 closed hi-hat
    5,                      // 43 tom
    2,                      // 44 pedal hi-hat
    5,                      // 45 tom
    3,                      // 46 open hi-hat
    5, 5,                   // 47, 48 toms
    6,                      // 49 crash
    5,                      // 50 tom
    6, 6, 6,                // 51 ride, 52 china, 53 ride bell
    -1,                     // 54 tambourine: none
    6,                      // 55 splash
    7,                      // 56 cowbell
    6,                      // 57 crash
    -1,                     // 58 vibraslap: none
    6,                      // 59 ride
};

bool finite (float x) noexcept { return std::isfinite (x); }

} // namespace

InstrumentEngine::InstrumentEngine (int id)
    : productId (id), descriptor (describeInstrumentProduct (id)), traits (traitsFor (id))
{
    for (int i = 0; i < descriptor.parameterCount; ++i)
        defaults[i] = descriptor.parameters[i].defaultValue;
    if (productId == 58)
        wavetables.assign (wavetableRows, {});
}

// A negative LFO index makes process skip the LFO. The other index is the glide parameter of a
// monophonic product, so both must agree with the parameter order in the product's descriptor.
InstrumentEngine::Traits InstrumentEngine::traitsFor (int id) noexcept
{
    switch (id)
    {
        case 55: return { 12, -1, false, 0.35 };
        case 56: return { -1, 11, false, 0.8 };
        case 57: return { -1, -1, true, 0.35 };
        case 58: return { 10, -1, false, 0.35 };
        case 59: return { 8, -1, false, 0.35 };
        case 60: return { 18, -1, false, 0.35 };
        case 62: return { -1, 8, true, 0.8 };
        default: return { -1, -1, false, 0.35 };
    }
}

// The result is the numeric value of a DrumKind enumerator in drum_kit.cpp, so reordering that
// enum would change which drum a note plays. Note 42 reads entry 7, which is 2, the closed hat.
// Notes outside the table, like the -1 entries, make noteOn drop the hit.
int InstrumentEngine::drumKindFor (int note) noexcept
{
    if (note < 35 || note > 59)
        return -1;
    return drumKinds[note - 35];
}

// Rows are ordered by family, then spectrum, then level: family 2, spectrum 1, level 5 is row (2 *
// 3 + 1) * 8 + 5 = 61. The indices are not checked, so callers must keep them below 3, 3 and 8.
// Products other than 58 have no rows and get a null pointer.
const float* InstrumentEngine::wavetableRow (int family, int spectrum, int level) const noexcept
{
    if (wavetables.empty())
        return nullptr;
    return wavetables[(size_t) ((family * 3 + spectrum) * 8 + level)].data();
}

int InstrumentEngine::fadingVoiceCount() const noexcept
{
    return (int) std::count_if (std::begin (fading), std::end (fading), [] (const Voice& v) { return v.note >= 0; });
}

//==============================================================================
void InstrumentEngine::freeAllVoices() noexcept
{
    for (int i = 0; i < voiceCount; ++i)
    {
        freeVoice (voices[i]);
        memos[i] = {};
    }
    for (int i = 0; i < fadingSlots; ++i)
    {
        freeVoice (fading[i]);
        fadingGain[i] = 0.0f;
        fadingMemos[i] = {};
        silenceFrame[i] = -1;
    }
    fadingInUse = 0;
}

void InstrumentEngine::prepare (double rate)
{
    sampleRate = engineRate (rate);
    freeAllVoices();
    std::fill (std::begin (noteStamps), std::end (noteStamps), 0u);
    std::fill (std::begin (noteVelocities), std::end (noteVelocities), 0.0f);
    ageCounter = 0;
    bendSemitones = 0.0;
    lfoPhase = 0.0;
    std::fill (std::begin (tonewheelValue), std::end (tonewheelValue), 0.0f);
    std::fill (std::begin (outputFilter), std::end (outputFilter), 0.0f);
    noiseState = noiseSeed;
    for (int i = 0; i < tableNotes; ++i)
        noteFrequency[i] = 440.0 * maths::exp2 ((i - 12 - 69) / 12.0);
    wheels.prepare (noteFrequency, sampleRate);
    std::fill (std::begin (organNotes), std::end (organNotes), -2);
    if (productId == 58)
        buildWavetables();
    fadeCoefficient = maths::exp (-9.0 / (stealFadeSeconds * sampleRate));
    silenceFrames = std::max (1, (int) (silenceSeconds * sampleRate));
    frame = {};
    played = {};
    snapshotTaken = false;
    prepared = true;
}

// The global oscillator, the noise and the organ's wheels; the voices and the
// output filter go on as they are.
void InstrumentEngine::restartModulators() noexcept
{
    lfoPhase = 0.0;
    noiseState = noiseSeed;
    wheels.restart();
}

// Silences the voices and forgets held notes, but unlike prepare leaves the pitch bend, LFO phase,
// tonewheel phases, noise state and rate-dependent tables as they are.
void InstrumentEngine::reset()
{
    freeAllVoices();
    std::fill (std::begin (noteStamps), std::end (noteStamps), 0u);
    std::fill (std::begin (noteVelocities), std::end (noteVelocities), 0.0f);
    ageCounter = 0;
    std::fill (std::begin (outputFilter), std::end (outputFilter), 0.0f);
}

void InstrumentEngine::pitchBend (float semitones)
{
    bendSemitones = finite (semitones) ? std::clamp ((double) semitones, -48.0, 48.0) : 0.0;
}

//==============================================================================
// Note handling.

void InstrumentEngine::noteOn (int note, float velocity)
{
    // A negative note would index the per-note tables out of range: ignored like a
    // note above 127.
    if (note < 0 || note > 127 || ! finite (velocity))
        return;

    // A note-on without velocity counts as a note-off, the usual MIDI convention. Drums ignore it,
    // since their hits run to their own end.
    if (velocity <= 0.0f)
    {
        if (productId != 61)
            noteOff (note);
        return;
    }
    velocity = std::min (velocity, 1.0f);

    if (monophonic())
    {
        monophonicNoteOn (note, velocity);
        return;
    }

    int kind = 0;
    if (productId == 61)
    {
        kind = drumKindFor (note);
        if (kind < 0)
            return;
        // A closed or pedal hi-hat chokes a ringing open one, kind 3. The voice is freed at once,
        // without going through the fade slots.
        if (note == 42 || note == 44)
            for (auto& v : voices)
                if (v.note >= 0 && v.kind == 3)
                    freeVoice (v);
    }

    const int index = chooseVoice (note);
    // The order matters: fadeOut copies the old voice and its memo before startVoice and the memo
    // reset overwrite them. For a free slot fadeOut does nothing.
    fadeOut (index);
    startVoice (voices[index], note, velocity, kind);
    memos[index] = {};
}

// A slot already playing the same note comes first, even if it is in release, so repeated strikes
// do not pile up copies of one note. Free slots come next, and only then is a voice stolen.
int InstrumentEngine::chooseVoice (int note) const noexcept
{
    for (int i = 0; i < voiceCount; ++i)
        if (voices[i].note == note)
            return i;
    for (int i = 0; i < voiceCount; ++i)
        if (voices[i].note < 0)
            return i;

    // Steal: a released voice before a held one, then the oldest.
    int best = 0;
    for (int i = 1; i < voiceCount; ++i)
    {
        const auto& v = voices[i];
        const auto& b = voices[best];
        if (v.gate != b.gate ? ! v.gate : v.stamp < b.stamp)
            best = i;
    }
    return best;
}

void InstrumentEngine::startVoice (Voice& v, int note, float velocity, int kind)
{
    v = Voice {};
    v.note = note;
    v.gate = true;
    v.stage = 1;
    v.velocity = velocity;
    v.pitch = note;
    v.stamp = ++ageCounter;
    v.kind = kind;
}

void InstrumentEngine::monophonicNoteOn (int note, float velocity)
{
    // A nonzero stamp means the key is held, and a larger one means it was pressed later;
    // monophonicNoteOff uses this to find the note to return to.
    noteStamps[note] = ++ageCounter;
    noteVelocities[note] = velocity;

    auto& v = voices[0];
    if (v.note >= 0 && v.gate)
    {
        // Legato: glide on without touching the envelope or the phases.
        v.note = note;
        v.stamp = ageCounter;
    }
    else
    {
        // The voice is free or in release: any remaining tail moves to a fade slot, and the new
        // note starts at its own pitch instead of gliding from the old one.
        fadeOut (0);
        v = Voice {};
        v.note = note;
        v.gate = true;
        v.stage = 1;
        v.pitch = note;
        v.stamp = ++ageCounter;
        memos[0] = {};
    }
    v.velocity = velocity;
}

void InstrumentEngine::noteOff (int note)
{
    if (note < 0 || note > 127 || productId == 61)
        return;
    if (monophonic())
        monophonicNoteOff (note);
    else
        releaseNote (note);
}

void InstrumentEngine::releaseNote (int note)
{
    for (auto& v : voices)
    {
        if (v.note == note)
        {
            v.gate = false;
            v.stage = 4;
        }
    }
}

void InstrumentEngine::monophonicNoteOff (int note)
{
    noteStamps[note] = 0;
    auto& v = voices[0];
    // Releasing a key that is held but not the one sounding only removes it from the held notes.
    if (v.note != note)
        return;

    int latest = -1;
    for (int n = 0; n < 128; ++n)
        if (noteStamps[n] != 0 && (latest < 0 || noteStamps[n] > noteStamps[latest]))
            latest = n;

    // Falls back to the most recently pressed key still held. With 60, 64 and 67 held in that
    // order, releasing 67 returns to 64; the gate stays on, so the pitch glides there without a
    // new attack.
    if (latest >= 0)
    {
        v.note = latest;
        v.velocity = noteVelocities[latest];
    }
    else
    {
        v.gate = false;
        v.stage = 4;
    }
}

//==============================================================================
// The frame.

void InstrumentEngine::process (float& left, float& right, const float* values)
{
    left = 0.0f;
    right = 0.0f;
    if (! prepared || descriptor.parameterCount <= 0)
        return;

    // Between moves of the controls the values come again bit for bit: the snapshot
    // of the frame before stands.
    const float* source = values != nullptr ? values : defaults;
    const auto bytes = sizeof (float) * static_cast<std::size_t> (descriptor.parameterCount);
    if (! snapshotTaken || std::memcmp (source, snapshotSource, bytes) != 0)
    {
        std::memcpy (snapshotSource, source, bytes);
        for (int i = 0; i < descriptor.parameterCount; ++i)
        {
            const auto& spec = descriptor.parameters[i];
            const float v = source[i];
            snapshot[i] = finite (v) ? std::min (spec.maximum, std::max (spec.minimum, v)) : spec.defaultValue;
        }
        snapshotTaken = true;
    }
    const float* p = snapshot;

    if (traits.lfoRateIndex >= 0)
    {
        // lfoPhase - floor (lfoPhase): the step is far below a cycle.
        lfoPhase += p[traits.lfoRateIndex] / sampleRate;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
    }

    // Envelope and glide coefficients shared by every voice of the frame.
    if (p[1] != frame.attack)
    {
        frame.attack = p[1];
        frame.attackStep = 1.0 / (p[1] * sampleRate);
    }
    if (p[2] != frame.decay)
    {
        frame.decay = p[2];
        frame.decayCoefficient = 1.0 - maths::exp (-6.0 / (p[2] * sampleRate));
    }
    if (p[4] != frame.release)
    {
        frame.release = p[4];
        frame.releaseCoefficient = maths::exp (-9.0 / (p[4] * sampleRate));
    }
    if (monophonic() && p[traits.glideIndex] != frame.glide)
    {
        frame.glide = p[traits.glideIndex];
        frame.glideCoefficient = 1.0 - maths::exp (-1.0 / (p[traits.glideIndex] * sampleRate));
    }

    int sounding[voiceCount];
    int soundingCount = 0;
    for (int i = 0; i < voiceCount; ++i)
        if (voices[i].note >= 0)
            sounding[soundingCount++] = i;

    if (productId == 60)
    {
        wheels.bend (bendSemitones);
        prepareOrganFrame (p);
        wheels.step (tonewheelValue);
    }

    float l = 0.0f, r = 0.0f;
    if (soundingCount > 0 || fadingInUse > 0)
    {
        if (productId == 58)
            prepareWavetableFrame (p);
        if (productId == 57 || productId == 59)
            renderPool (sounding, soundingCount, p, l, r);
        else
            for (int j = 0; j < soundingCount; ++j)
                renderVoice (voices[sounding[j]], memos[sounding[j]], p, l, r);

        int inUse = 0;
        for (int i = 0; i < fadingInUse; ++i)
        {
            if (fading[i].note < 0)
                continue;
            inUse = i + 1;
            float fl = 0.0f, fr = 0.0f;
            const float gain = stepFade (i);
            if (renderVoice (fading[i], fadingMemos[i], p, fl, fr))
            {
                l += fl * gain;
                r += fr * gain;
            }
            if (gain < fadeFloor)
                freeVoice (fading[i]);
        }
        fadingInUse = inUse;
    }

    if (traits.outputLowPass)
    {
        outputFilter[0] = (float) (outputFilter[0] + (l - outputFilter[0]) * 0.89585245);
        outputFilter[1] = (float) (outputFilter[1] + (r - outputFilter[1]) * 0.89585245);
        l = outputFilter[0];
        r = outputFilter[1];
    }

    if (p[0] != frame.output)
    {
        frame.output = p[0];
        frame.outputGain = maths::decibelsToGain ((double) p[0]) * traits.outputScale;
    }
    left = (float) (l * frame.outputGain);
    right = (float) (r * frame.outputGain);
}

double InstrumentEngine::voiceFrequency (const Voice& v, VoiceMemo& memo) const
{
    if (v.pitch != memo.pitch || bendSemitones != memo.bend)
    {
        memo.pitch = v.pitch;
        memo.bend = bendSemitones;
        memo.frequency = std::min (0.44 * sampleRate, 440.0 * maths::exp2 ((v.pitch + bendSemitones - 69.0) / 12.0));
    }
    return memo.frequency;
}

// Stages are 1 attack, 2 decay, 3 sustain and 4 release. Sustain copies the parameter each frame,
// so moving it is heard on held notes. Release starts from whatever level was reached; renderVoice
// ends the voice.
void InstrumentEngine::stepEnvelope (Voice& v, const float* p)
{
    const float sustain = p[3];
    switch (v.stage)
    {
        case 1:
            v.level = (float) (v.level + frame.attackStep);
            if (v.level >= 1.0f)
            {
                v.level = 1.0f;
                v.stage = 2;
            }
            break;
        case 2:
        {
            const float before = v.level;
            v.level = (float) (v.level + (sustain - v.level) * frame.decayCoefficient);
            // Near the sustain level a long decay's step falls below the float
            // resolution and the level would stall short of it, never reaching the
            // sustain stage; it then creeps on by one step of resolution per frame.
            if (v.level == before && before != sustain)
                v.level = std::nextafter (before, sustain);
            if (std::abs (v.level - sustain) < 1e-5f)
            {
                v.level = sustain;
                v.stage = 3;
            }
            break;
        }
        case 3:
            v.level = sustain;
            break;
        case 4:
            v.level = (float) (v.level * frame.releaseCoefficient);
            break;
        default:
            break;
    }
}

// The steps of a voice's frame before its algorithm: the pitch (and f0) and the
// envelope. False when the voice ended in this frame (it is then free).
bool InstrumentEngine::beginVoiceFrame (Voice& v, VoiceMemo& memo, const float* p, double& f0)
{
    if (monophonic())
    {
        const double glide = p[traits.glideIndex];
        if (glide > 0.0)
            v.pitch = v.pitch + (v.note - v.pitch) * frame.glideCoefficient;
        else
            v.pitch = v.note;
    }
    else
    {
        v.pitch = v.note;
    }
    f0 = voiceFrequency (v, memo);
    if (productId == 61)
        return true;

    stepEnvelope (v, p);
    if (v.stage == 4 && v.level < 1e-5f)
    {
        freeVoice (v);
        return false;
    }
    return true;
}

// The steps after the algorithm: the time moves on, the sample takes the envelope
// and the velocity and is added to the channels at its place.
void InstrumentEngine::endVoiceFrame (Voice& v, VoiceMemo& memo, VoiceOutput out, float& left, float& right)
{
    v.time += 1.0 / sampleRate;
    float s = out.sample;
    s *= v.level * v.velocity;
    if (out.pan != memo.pan || ! (memo.panLeft == memo.panLeft))
    {
        memo.pan = out.pan;
        memo.panLeft = std::sqrt ((1.0f - out.pan) / 2.0f);
        memo.panRight = std::sqrt ((1.0f + out.pan) / 2.0f);
    }
    left += memo.panLeft * s;
    right += memo.panRight * s;
}

bool InstrumentEngine::idleVoiceFrame (Voice& v, VoiceMemo& memo, const float* p, double f0)
{
    // Held at a level of exactly 0, the voice's sample (always finite) times the
    // level adds nothing to either channel. The voices with a filter or a feedback
    // loop keep that state moving with their sound, so they render on.
    if (v.stage != 3 || v.level != 0.0f)
        return false;
    switch (productId)
    {
        case 59: advancePianoPhases (v, p, f0); break;
        case 60: break; // the wheels belong to the engine; the percussion follows the time
        case 62: advancePitchDropBass (v, memo, p, f0); break;
        default: return false;
    }
    v.time += 1.0 / sampleRate;
    return true;
}

// One frame of one sounding voice, added to left and right. False when the voice
// ended in this frame (it is then free and added nothing).
bool InstrumentEngine::renderVoice (Voice& v, VoiceMemo& memo, const float* p, float& left, float& right)
{
    double f0 = 0.0;
    if (! beginVoiceFrame (v, memo, p, f0))
        return false;

    if (productId == 61)
    {
        const float velocity = v.velocity;
        float s = renderDrumVoice (v, memo, p);
        s *= velocity;
        if (v.note >= 0)
            v.time += 1.0 / sampleRate;
        const float share = std::sqrt (0.5f);
        left += s * share;
        right += s * share;
        return true;
    }

    if (idleVoiceFrame (v, memo, p, f0))
        return true;

    VoiceOutput out;
    switch (productId)
    {
        case 55: out = renderSubtractive (v, memo, p, f0); break;
        case 56: out = renderSoloLine (v, memo, p, f0); break;
        case 57:
        {
            Voice* one[] = { &v };
            VoiceMemo* itsMemo[] = { &memo };
            renderOperatorVoices (one, itsMemo, &f0, 1, p, &out.sample);
            break;
        }
        case 58: out = renderWavetableVoice (v, memo, p, f0); break;
        case 59:
        {
            Voice* one[] = { &v };
            VoiceMemo* itsMemo[] = { &memo };
            renderPianoVoices (one, itsMemo, &f0, 1, p, &out);
            break;
        }
        case 60: out = renderOrganVoice (v, memo, p, f0); break;
        case 62: out = renderPitchDropBass (v, memo, p, f0); break;
        default: break;
    }
    endVoiceFrame (v, memo, out, left, right);
    return true;
}

// The pools of 57 and 59: the voices' chains of sines side by side, so that they
// overlap; each voice adds its sample in pool order as it would alone.
void InstrumentEngine::renderPool (const int* sounding, int soundingCount, const float* p, float& left, float& right)
{
    Voice* live[voiceCount];
    VoiceMemo* liveMemos[voiceCount];
    double f0[voiceCount];
    int count = 0;
    for (int j = 0; j < soundingCount; ++j)
    {
        const int i = sounding[j];
        if (beginVoiceFrame (voices[i], memos[i], p, f0[count])
            && ! idleVoiceFrame (voices[i], memos[i], p, f0[count]))
        {
            live[count] = &voices[i];
            liveMemos[count++] = &memos[i];
        }
    }
    VoiceOutput out[voiceCount];
    if (productId == 59)
    {
        renderPianoVoices (live, liveMemos, f0, count, p, out);
    }
    else
    {
        float samples[voiceCount];
        for (int first = 0; first < count; first += operatorLanes)
            renderOperatorVoices (live + first, liveMemos + first, f0 + first, std::min (operatorLanes, count - first), p,
                                  samples + first);
        for (int j = 0; j < count; ++j)
            out[j] = { samples[j], 0.0f };
    }
    for (int j = 0; j < count; ++j)
        endVoiceFrame (*live[j], *liveMemos[j], out[j], left, right);
}

float InstrumentEngine::nextNoise() noexcept
{
    auto n = noiseState;
    n ^= n << 13;
    n ^= n >> 17;
    n ^= n << 5;
    noiseState = n;
    // The top 24 bits fit a float exactly, and scaling by 2^-23 maps them to -1 up to just below
    // 1.
    return (float) (n >> 8) * 0x1p-23f - 1.0f;
}

} // namespace vesksuite
