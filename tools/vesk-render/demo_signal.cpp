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

juce::MidiMessageSequence makeDemoPhrase()
{
    juce::MidiMessageSequence seq;
    struct Note { int number; double start, length; int velocity; };
    const Note notes[] = {
        { 48, 0.0, 0.45, 100 }, { 55, 0.5, 0.45, 90 }, { 60, 1.0, 0.45, 96 }, { 64, 1.5, 0.45, 90 },
        { 67, 2.0, 0.9, 100 }, { 60, 2.0, 0.9, 80 }, { 64, 2.0, 0.9, 80 }, { 36, 3.0, 1.0, 110 },
    };
    for (const auto& n : notes)
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, n.number, (juce::uint8) n.velocity), n.start);
        seq.addEvent (juce::MidiMessage::noteOff (1, n.number), n.start + n.length);
    }
    seq.sort();
    seq.updateMatchedPairs();
    return seq;
}

} // namespace veskhost
