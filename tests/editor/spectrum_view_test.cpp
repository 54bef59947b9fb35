#include "editor/spectrum_view.h"

#include "editor/editor.h"
#include "engines/dynamics/busy_equaliser_settings.h"
#include "plugin/parameter_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using veskplugin::Processor;
using veskspectrum::View;
using vesktest::dynamics::busyEqualiserSetting;

namespace
{
constexpr double pi = 3.14159265358979323846;

void setPlain (Processor& processor, int position, float value)
{
    auto* parameter = processor.parameterTree.getParameter (processor.descriptor.parameters[position].id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float plain (Processor& processor, int position)
{
    return processor.parameterTree.getRawParameterValue (processor.descriptor.parameters[position].id)->load();
}

// Runs a sine (the right channel scaled by `rightScale`) through the processor and
// returns the output's gain in dB at that frequency, over whole periods of the
// last half.
double measuredGainDb (Processor& processor, double frequency, float rightScale = 1.0f, float amplitude = 0.01f)
{
    const double rate = processor.getSampleRate();
    const int total = (int) (0.5 * rate);
    juce::AudioBuffer<float> buffer (2, total);
    for (int i = 0; i < total; ++i)
    {
        const auto x = amplitude * (float) std::sin (2.0 * pi * frequency * i / rate);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x * rightScale);
    }
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += 512)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, juce::jmin (512, total - start));
        processor.processBlock (block, midi);
    }
    const int from = total / 2;
    const double periods = std::floor ((total - from) * frequency / rate);
    const int end = juce::jmin (total, from + (int) std::lround (periods * rate / frequency));
    double s = 0.0, c = 0.0;
    for (int i = from; i < end; ++i)
    {
        const double phase = 2.0 * pi * frequency * i / rate;
        s += buffer.getSample (0, i) * std::sin (phase);
        c += buffer.getSample (0, i) * std::cos (phase);
    }
    return 20.0 * std::log10 (2.0 * std::sqrt (s * s + c * c) / (end - from) / amplitude);
}

struct Fixture
{
    explicit Fixture (int id, double rate = 48000.0) : processor (id)
    {
        processor.setPlayConfigDetails (2, 2, rate, 512);
        processor.prepareToPlay (rate, 512);
        view = std::make_unique<View> (id, processor);
        view->setBounds (0, 0, 990, 240);
    }

    juce::MouseEvent mouseAt (juce::Point<float> position, int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, view.get(), view.get(), juce::Time::getCurrentTime(), position,
                                 juce::Time::getCurrentTime(), clicks, false);
    }

    void drag (int node, juce::Point<float> to)
    {
        view->mouseDown (mouseAt (view->nodePosition (node)));
        view->mouseDrag (mouseAt (to));
        view->mouseUp (mouseAt (to));
    }

    Processor processor;
    std::unique_ptr<View> view;
};

struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.push_back (index); }
    std::vector<int> begun, ended;
};

} // namespace

// The curve the view draws is the response the audio gets: measured through the
// processor with a quiet sine, mix and output gain included. For id 18 the mid
// curve meets a centred signal and the side curve a signal in opposite phase.
TEST (SpectrumView, CurveIsTheMeasuredResponse)
{
    for (int id : { 11, 12, 13, 14, 15, 16, 17, 18 })
    {
        SCOPED_TRACE (id);
        Processor processor (id);
        const auto values = busyEqualiserSetting (id);
        for (int n = 0; n < (int) values.size(); ++n)
            setPlain (processor, n, values[(size_t) n]);
        processor.setPlayConfigDetails (2, 2, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        View view (id, processor);
        view.setBounds (0, 0, 990, 240);

        for (double frequency : { 40.0, 150.0, 600.0, 2500.0, 8000.0, 15000.0 })
        {
            // A quiet signal leaves the dynamic bells at 0 dB: the active curve is flat.
            const int activeCurve = id == 17 ? 1 : 0;
            EXPECT_NEAR (measuredGainDb (processor, frequency), view.curveGainDb (activeCurve, frequency), 0.03)
                << frequency << " Hz";
            if (id == 18)
            {
                EXPECT_NEAR (measuredGainDb (processor, frequency, -1.0f), view.curveGainDb (1, frequency), 0.03)
                    << frequency << " Hz, side";
            }
        }
    }
}

// The dynamic equaliser's active curve follows the published band gains: after a
// loud tone in bell 1's band the curve shows the cut the audio got.
TEST (SpectrumView, ActiveCurveOfTheDynamicEqualiserFollowsTheBands)
{
    Fixture f (17);
    setPlain (f.processor, 1, -12.0f); // bell 1 may cut up to 12 dB
    const double rangeAt600 = f.view->curveGainDb (0, 600.0);
    const double measured = measuredGainDb (f.processor, 600.0, 1.0f, 0.5f);
    EXPECT_LT (f.processor.bandValues[1].load(), -3.0f);
    EXPECT_NEAR (f.view->curveGainDb (1, 600.0), measured, 0.25);
    EXPECT_NEAR (f.view->curveGainDb (0, 600.0), rangeAt600, 1e-9); // the range curve does not move with the music
}

// Dragging a node moves exactly its parameters by the plot's scales, inside one
// gesture per parameter; scaled nodes divide the scale back out.
TEST (SpectrumView, DraggingANodeSetsItsParameters)
{
    struct Case
    {
        int id, node;
        double toFrequency, toGain;
        int frequencyParameter;
        float expectedFrequency;
        int gainParameter;
        float expectedGain;
    };
    const Case cases[] {
        { 11, 1, 360.0, -6.0, 2, 200.0f, 1, 6.0f },      // low cut: 1.8 x the frequency, gain upside down
        { 11, 2, 5000.0, 10.0, 5, 5000.0f, 3, 10.0f },   // high boost bell
        { 15, 3, 2000.0, -4.0, 6, 1.25f, 3, -4.0f },     // 1.6 kHz band moves the shared scale
        { 17, 0, 90.0, 12.0, 4, 0.75f, 0, 12.0f },       // range of bell 0
        { 18, 2, 400.0, -6.0, 4, 400.0f, 2, -6.0f },     // a side node, drawn 7 units low
        { 13, 0, 1e6, 100.0, 0, 20000.0f, 1, 18.0f },    // beyond the plot: pinned, then clamped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "id " << c.id << " node " << c.node);
        Fixture f (c.id);
        GestureCounter gestures;
        f.processor.addListener (&gestures);
        const float drop = c.id == 18 && c.node >= 2 ? 7.0f : 0.0f;
        f.drag (c.node, { f.view->xForFrequency (c.toFrequency), f.view->yForGain (c.toGain) + drop });
        f.processor.removeListener (&gestures);

        EXPECT_NEAR (plain (f.processor, c.frequencyParameter), c.expectedFrequency, c.expectedFrequency * 2e-3f);
        EXPECT_NEAR (plain (f.processor, c.gainParameter), c.expectedGain, 0.05f);
        const std::vector<int> expectedGestures { c.gainParameter, c.frequencyParameter };
        EXPECT_EQ (gestures.begun, expectedGestures);
        EXPECT_EQ (gestures.ended.size(), 2u);
    }
}

// Double-click resets gain, frequency and Q, one gesture each; on empty space it
// does nothing. The wheel scales Q by 2 to the wheel's travel.
TEST (SpectrumView, DoubleClickResetsAndWheelSetsQ)
{
    Fixture f (12);
    setPlain (f.processor, 2, 3000.0f);
    setPlain (f.processor, 3, 9.0f);
    setPlain (f.processor, 4, 2.0f);
    GestureCounter gestures;
    f.processor.addListener (&gestures);

    f.view->mouseDoubleClick (f.mouseAt ({ 5.0f, 5.0f }, 2));
    EXPECT_TRUE (gestures.begun.empty());

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    f.view->mouseWheelMove (f.mouseAt (f.view->nodePosition (2)), wheel);
    EXPECT_NEAR (plain (f.processor, 4), 2.0f * std::sqrt (2.0f), 0.01f);
    wheel.deltaY = -8.0f; // far below the range: clamped to its minimum
    f.view->mouseWheelMove (f.mouseAt (f.view->nodePosition (2)), wheel);
    EXPECT_NEAR (plain (f.processor, 4), 0.3f, 1e-4f);

    gestures.begun.clear();
    gestures.ended.clear();
    f.view->mouseDoubleClick (f.mouseAt (f.view->nodePosition (2), 2));
    EXPECT_NEAR (plain (f.processor, 2), 1000.0f, 0.5f);
    EXPECT_NEAR (plain (f.processor, 3), 0.0f, 1e-4f);
    EXPECT_NEAR (plain (f.processor, 4), 0.8f, 1e-4f);
    EXPECT_EQ (gestures.begun, (std::vector<int> { 3, 2, 4 }));
    EXPECT_EQ (gestures.ended.size(), 3u);
    f.processor.removeListener (&gestures);
}

// Closing the editor in the middle of a drag ends the open gestures.
TEST (SpectrumView, ClosingDuringADragEndsItsGestures)
{
    Fixture f (15);
    GestureCounter gestures;
    f.processor.addListener (&gestures);
    f.view->mouseDown (f.mouseAt (f.view->nodePosition (0)));
    EXPECT_EQ (gestures.begun, (std::vector<int> { 0, 6 }));
    EXPECT_TRUE (gestures.ended.empty());
    f.view.reset();
    EXPECT_EQ (gestures.ended.size(), 2u);
    f.processor.removeListener (&gestures);
}

// Bypass lays the curves flat; at 32 kHz the axis ends at 14.4 kHz.
TEST (SpectrumView, BypassFlattensTheCurvesAndTheAxisEndsBelowNyquist)
{
    Fixture f (18);
    setPlain (f.processor, 0, 12.0f);
    setPlain (f.processor, 3, -12.0f);
    EXPECT_GT (f.view->curveGainDb (0, 50.0), 6.0);
    f.processor.parameterTree.getParameter (veskplugin::bypassParameterId)->setValueNotifyingHost (1.0f);
    for (int curve : { 0, 1 })
        for (double frequency : { 50.0, 1000.0, 15000.0 })
            EXPECT_EQ (f.view->curveGainDb (curve, frequency), 0.0);

    Fixture slow (11, 32000.0);
    EXPECT_DOUBLE_EQ (slow.view->topFrequency(), 14400.0);
    EXPECT_FLOAT_EQ (slow.view->xForFrequency (20000.0), 990.0f - 42.0f);
    EXPECT_FLOAT_EQ (slow.view->xForFrequency (14400.0), 990.0f - 42.0f);
    EXPECT_FLOAT_EQ (slow.view->xForFrequency (5.0), 42.0f);
}

// The view takes whole 2048-frame blocks of the processor's output from the feed
// (a full-scale sine in both channels reads about 0 dB at its bin) and lets the
// display fall by 1.5 dB per tick when nothing new arrived.
TEST (SpectrumView, ReadsTheAnalysisFeedAndFallsWhenItIsEmpty)
{
    Fixture f (13); // flat at its defaults
    const double rate = 48000.0;
    const int bin = 64;
    const double frequency = bin * rate / View::fftSize;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int sample = 0;
    for (int block = 0; block < 12; ++block)
    {
        for (int i = 0; i < 512; ++i, ++sample)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) std::sin (2.0 * pi * frequency * sample / rate));
        f.processor.processBlock (buffer, midi);
    }
    const auto readBefore = f.processor.fifoRead.load();
    f.view->updateSpectrum();
    EXPECT_EQ (f.processor.fifoRead.load() - readBefore, 3u * View::fftSize);
    EXPECT_NEAR (f.view->spectrumLevel (bin), 0.0f, 0.2f);
    EXPECT_LT (f.view->spectrumLevel (bin + 40), -60.0f);

    const float held = f.view->spectrumLevel (bin);
    f.view->updateSpectrum();
    EXPECT_FLOAT_EQ (f.view->spectrumLevel (bin), held - 1.5f);
}

// The editor embeds the view for the equalisers only, where the panel leaves room.
TEST (SpectrumView, EditorEmbedsItForTheEqualisersOnly)
{
    for (int id : { 10, 11, 14, 18, 19 })
    {
        Processor processor (id);
        veskplugin::Editor editor (processor);
        View* found = nullptr;
        for (auto* child : editor.getChildren())
            if (auto* view = dynamic_cast<View*> (child))
                found = view;
        EXPECT_EQ (found != nullptr, id >= 11 && id <= 18) << id;
        if (found != nullptr)
        {
            EXPECT_EQ (found->getName(), "Interactive spectrum EQ");
            EXPECT_EQ (found->getBounds(), juce::Rectangle<int> (55, 120, 990, 240));
            EXPECT_TRUE (found->isVisible());
        }
    }
}
