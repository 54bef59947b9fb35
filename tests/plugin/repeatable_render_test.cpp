#include "plugin/processor.h"
#include "support/transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using veskplugin::Processor;

// A render must not depend on how long the host ran the module before it: a host
// runs its modules while the transport stands, and two bounces of one session
// should null. A transport start and a switch to offline rendering restart every
// free-running modulator; lines and filters keep what they hold.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// The material a render plays: a chord with some grit for the effects, a chord
// held for a third of a second for the instruments.
float materialAt (int frame, int channel)
{
    const double t = frame / rate;
    const double chord = std::sin (2.0 * 3.14159265358979 * 220.0 * t) + 0.6 * std::sin (2.0 * 3.14159265358979 * 331.0 * t + channel)
                       + 0.3 * std::sin (2.0 * 3.14159265358979 * 1763.0 * t);
    return (float) (0.3 * chord * (frame < 12000 ? 1.0 : 0.25));
}

struct Module
{
    explicit Module (int id) : productId (id), processor (id)
    {
        processor.setPlayHead (&transport);
        processor.prepareToPlay (rate, block);
    }

    // `frames` of silence (the transport standing) or of the material (playing,
    // from its first frame); the left and right outputs of a playing run.
    std::vector<float> run (int frames, bool material)
    {
        std::vector<float> out;
        for (int start = 0; start < frames; start += block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, material ? materialAt (start + i, c) : 0.0f);
            if (material && vesksuite::isInstrumentProduct (productId))
            {
                for (int note : { 48, 60, 64, 67 })
                {
                    if (start == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                    if (start == 15872)
                        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                }
            }
            processor.processBlock (buffer, midi);
            if (material)
                for (int c = 0; c < 2; ++c)
                    out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + block);
        }
        return out;
    }

    // Silence while the transport stands, then the material from a transport start.
    std::vector<float> renderAfter (int standingFrames)
    {
        transport.playing = false;
        run (standingFrames, false);
        transport.playing = true;
        return run (materialFrames, true);
    }

    static constexpr int materialFrames = 24064;
    int productId;
    vesktest::Transport transport { false };
    Processor processor;
};

int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && ! (std::isnan (a[i]) && std::isnan (b[i])))
            return (int) i;
    return -1;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}
} // namespace

TEST (RepeatableRender, ATransportStartRendersTheSameWhateverRanBefore)
{
    for (int id = 2; id <= 62; ++id)
    {
        SCOPED_TRACE ("product " + std::to_string (id));
        Module shortWait (id), longWait (id);
        const auto first = shortWait.renderAfter (12288);
        const auto second = longWait.renderAfter (31232);
        ASSERT_EQ (first.size(), second.size());
        // The cassette's hiss runs on while the host stands and its DC blocker
        // keeps what it heard, 100 dB down; everything else is the same to the bit.
        if (id == 23)
            EXPECT_LT (largestDifference (first, second), 2e-5f);
        else
            EXPECT_EQ (firstDifference (first, second), -1);
    }
}

TEST (RepeatableRender, ASecondTakeAfterAStopMatchesTheFirst)
{
    // The modulated products whose lines and followers are empty again after two
    // seconds of silence: the same module, stopped and started again, plays the
    // material exactly as it did the first time.
    for (int id : { 7, 20, 21, 30, 41, 42, 43, 44, 45, 47, 48, 50, 51, 60 })
    {
        SCOPED_TRACE ("product " + std::to_string (id));
        Module module (id);
        const auto first = module.renderAfter (12288);
        EXPECT_EQ (firstDifference (module.renderAfter (96256), first), -1);
    }
}

TEST (RepeatableRender, ASwitchToOfflineRenderingRestartsTheModulators)
{
    for (int id : { 21, 30, 36, 41, 44, 48, 51, 60 })
    {
        SCOPED_TRACE ("product " + std::to_string (id));
        Module playing (id);
        const auto reference = playing.renderAfter (12288);

        // A host without a transport that switches to offline rendering.
        Module offline (id);
        offline.processor.setPlayHead (nullptr);
        offline.run (31232, false);
        offline.processor.setNonRealtime (true);
        EXPECT_EQ (firstDifference (offline.run (Module::materialFrames, true), reference), -1);
    }
}

TEST (RepeatableRender, LinesKeepTheirContentsAcrossAStart)
{
    // A reverb's and an echo's tail go on through a stop and a start.
    for (int id : { 31, 36, 41 })
    {
        SCOPED_TRACE ("product " + std::to_string (id));
        Module module (id);
        module.renderAfter (0);
        module.transport.playing = false;
        module.run (block, false);
        module.transport.playing = true;
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        module.processor.processBlock (buffer, midi);
        EXPECT_GT (buffer.getMagnitude (0, block), 1e-4f);
    }
}
