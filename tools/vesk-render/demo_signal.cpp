#include "vesk-render/demo_signal.h"

#include <cmath>

namespace veskhost
{

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    const int n = juce::jmax (1, (int) std::lround (sampleRate * seconds));
    juce::AudioBuffer<float> buffer (2, n);
    juce::Random noise (48);

    // A minor chord with a little stereo spread, plus a burst of noise at one second.
    const double freqs[] = { 220.0, 261.63, 329.63, 440.0, 1000.0 };
    const float levels[] = { 0.12f, 0.1f, 0.09f, 0.07f, 0.05f };
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const float swell = (float) (0.6 + 0.4 * std::sin (twoPi * 0.25 * t));
        float l = 0.0f, r = 0.0f;
        for (int k = 0; k < 5; ++k)
        {
            const auto s = (float) std::sin (twoPi * freqs[k] * t) * levels[k] * swell;
            l += s * (k % 2 == 0 ? 1.0f : 0.7f);
            r += s * (k % 2 == 0 ? 0.7f : 1.0f);
        }
        if (t >= 1.0 && t < 1.15)
        {
            const auto env = (float) (1.0 - (t - 1.0) / 0.15);
            l += (noise.nextFloat() * 2.0f - 1.0f) * 0.3f * env;
            r += (noise.nextFloat() * 2.0f - 1.0f) * 0.3f * env;
        }
        buffer.setSample (0, i, l);
        buffer.setSample (1, i, r);
    }
    return buffer;
}

namespace
{
struct PhraseNote
{
    int number;
    double start, length;
    int velocity;
};

// Chords and an arpeggio in C major, for the polyphonic instruments.
const PhraseNote chordPhrase[] = {
    { 48, 0.0, 0.45, 100 }, { 55, 0.5, 0.45, 90 }, { 60, 1.0, 0.45, 96 }, { 64, 1.5, 0.45, 90 },
    { 67, 2.0, 0.9, 100 }, { 60, 2.0, 0.9, 80 }, { 64, 2.0, 0.9, 80 },
    { 57, 3.0, 0.9, 90 }, { 60, 3.0, 0.9, 80 }, { 65, 3.0, 0.9, 80 }, { 36, 3.0, 1.0, 110 },
};

// A line for the monophonic instruments, in semitones above its root: the
// overlapping notes are played legato and glide, the others start afresh.
const PhraseNote linePhrase[] = {
    { 0, 0.0, 0.4, 110 }, { 0, 0.5, 0.2, 90 }, { 7, 0.75, 0.3, 100 }, { 10, 1.0, 0.55, 100 },
    { 12, 1.5, 0.55, 105 }, { 7, 2.0, 0.45, 95 }, { 5, 2.5, 0.3, 100 }, { 3, 2.75, 0.5, 100 },
    { 0, 3.25, 0.75, 115 },
};

// Two bars of a beat at 120 beats per minute: kick, snare, hats, a tom fill and a crash.
const PhraseNote beatPhrase[] = {
    { 36, 0.0, 0.1, 120 }, { 42, 0.0, 0.1, 80 }, { 42, 0.25, 0.1, 60 }, { 38, 0.5, 0.1, 110 },
    { 42, 0.5, 0.1, 80 }, { 42, 0.75, 0.1, 60 }, { 36, 1.0, 0.1, 120 }, { 36, 1.25, 0.1, 90 },
    { 42, 1.0, 0.1, 80 }, { 46, 1.25, 0.1, 70 }, { 38, 1.5, 0.1, 110 }, { 42, 1.5, 0.1, 80 },
    { 39, 1.75, 0.1, 90 }, { 36, 2.0, 0.1, 120 }, { 42, 2.0, 0.1, 80 }, { 42, 2.25, 0.1, 60 },
    { 38, 2.5, 0.1, 110 }, { 42, 2.5, 0.1, 80 }, { 36, 3.0, 0.1, 120 }, { 48, 3.0, 0.1, 100 },
    { 45, 3.25, 0.1, 100 }, { 41, 3.5, 0.1, 100 }, { 38, 3.75, 0.1, 90 }, { 36, 4.0, 0.1, 127 },
    { 49, 4.0, 0.1, 110 },
};

template <size_t N>
juce::MidiMessageSequence sequenceOf (const PhraseNote (&notes)[N], int transpose)
{
    juce::MidiMessageSequence seq;
    for (const auto& n : notes)
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, n.number + transpose, (juce::uint8) n.velocity), n.start);
        seq.addEvent (juce::MidiMessage::noteOff (1, n.number + transpose), n.start + n.length);
    }
    seq.sort();
    seq.updateMatchedPairs();
    return seq;
}
} // namespace

juce::MidiMessageSequence makeDemoPhrase (int productId)
{
    switch (productId)
    {
        case 56: return sequenceOf (linePhrase, 45); // a lead from A2
        case 62: return sequenceOf (linePhrase, 33); // a bass from A1
        case 61: return sequenceOf (beatPhrase, 0);
        default: return sequenceOf (chordPhrase, 0);
    }
}

} // namespace veskhost
