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

// A drag keeps the node under the pointer, moves only what its axis means and
// opens one gesture per parameter the node has. Nodes drawn beside a coinciding
// one (18's mid and side shelves) keep that offset while dragged.
TEST (SpectrumView, DraggedNodesFollowThePointerAlongTheirAxes)
{
    struct Case
    {
        int id, node;
        float dx, dy; // pointer travel in view units
        int frequencyParameter, gainParameter;
    };
    const Case cases[] {
        { 11, 1, 60.0f, 30.0f, 2, 1 },    // low cut: a shelf at 1.8 x the frequency, upside down
        { 11, 2, -80.0f, -40.0f, 5, 3 },  // high boost bell
        { 12, 0, 90.0f, 0.0f, 0, -1 },    // high-pass: sideways only
        { 15, 3, 30.0f, 25.0f, 6, 3 },    // the 1.6 kHz band moves the shared scale
        { 16, 5, 0.0f, -35.0f, -1, 5 },   // a graphic band: gain only
        { 17, 0, 30.0f, -30.0f, 4, 0 },   // range of bell 0
        { 18, 2, -40.0f, -30.0f, 4, 2 },  // a side shelf, drawn beside the mid one at the defaults
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "id " << c.id << " node " << c.node);
        Fixture f (c.id);
        GestureCounter gestures;
        f.processor.addListener (&gestures);
        const auto start = f.view->nodePosition (c.node);
        const auto to = start.translated (c.dx, c.dy);
        f.view->mouseDown (f.mouseAt (start));
        f.view->mouseDrag (f.mouseAt (start.translated (0.5f * c.dx, 0.5f * c.dy)));
        f.view->mouseDrag (f.mouseAt (to));
        EXPECT_NEAR (f.view->nodePosition (c.node).x, to.x, 0.6f);
        EXPECT_NEAR (f.view->nodePosition (c.node).y, to.y, 0.6f);
        f.view->mouseUp (f.mouseAt (to));
        f.processor.removeListener (&gestures);

        std::vector<int> expected;
        for (int position : { c.gainParameter, c.frequencyParameter })
            if (position >= 0)
                expected.push_back (position);
        EXPECT_EQ (gestures.begun, expected);
        EXPECT_EQ (gestures.ended.size(), expected.size());
    }
}

// A purely vertical drag leaves the frequency exactly as it was, a purely
// sideways one the gain; beyond the plot the node pins and the parameter clamps.
TEST (SpectrumView, ADragMovesOnlyWhatItsAxisMeans)
{
    for (int id : { 11, 13, 15, 17, 18 })
    {
        SCOPED_TRACE (id);
        Fixture f (id);
        const auto& node = f.view->getNodes()[0];
        const float frequency = plain (f.processor, node.frequencyParameter);
        f.drag (0, f.view->nodePosition (0).translated (0.0f, -37.0f));
        EXPECT_EQ (plain (f.processor, node.frequencyParameter), frequency);
        const float gain = plain (f.processor, node.gainParameter);
        EXPECT_NE (gain, f.processor.descriptor.parameters[node.gainParameter].defaultValue);
        f.drag (0, f.view->nodePosition (0).translated (53.0f, 0.0f));
        EXPECT_EQ (plain (f.processor, node.gainParameter), gain);
        EXPECT_NE (plain (f.processor, node.frequencyParameter), frequency);
    }

    Fixture f (13);
    f.drag (0, { 1e6f, -1e6f });
    EXPECT_EQ (plain (f.processor, 0), 20000.0f);
    EXPECT_EQ (plain (f.processor, 1), 18.0f);
}

// Shift slows a drag to a tenth: the same travel moves the gain a tenth as far.
TEST (SpectrumView, ShiftDragIsFine)
{
    Fixture f (16);
    const auto start = f.view->nodePosition (4);
    f.view->mouseDown (f.mouseAt (start));
    const auto event = f.mouseAt (start.translated (0.0f, -40.0f));
    const juce::MouseEvent shifted (event.source, event.position, juce::ModifierKeys::shiftModifier, 0.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, f.view.get(), f.view.get(), event.eventTime, event.mouseDownPosition,
                                    event.mouseDownTime, 1, false);
    f.view->mouseDrag (shifted);
    f.view->mouseUp (shifted);
    const double perUnit = 48.0 / f.view->plotArea().getHeight();
    EXPECT_NEAR (plain (f.processor, 4), 40.0 * perUnit * 0.1, 0.01);
}

// Double-click resets what belongs to that node alone, one gesture each: 12's bell
// its gain, frequency and Q; one band of 15 only its gain, never the scale and Q
// that all bands share. On empty space it does nothing. The wheel scales Q by 2 to
// the wheel's travel.
TEST (SpectrumView, DoubleClickResetsOnlyTheNodesOwnValuesAndWheelSetsQ)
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

    Fixture hex (15);
    setPlain (hex.processor, 2, 6.0f);
    setPlain (hex.processor, 6, 1.3f);
    setPlain (hex.processor, 7, 3.0f);
    hex.view->mouseDoubleClick (hex.mouseAt (hex.view->nodePosition (2), 2));
    EXPECT_EQ (plain (hex.processor, 2), 0.0f);
    EXPECT_NEAR (plain (hex.processor, 6), 1.3f, 1e-3f);
    EXPECT_NEAR (plain (hex.processor, 7), 3.0f, 1e-3f);
}

// Every node sits where its band has its frequency and its own gain: on the band's
// own curve. Nodes that would cover each other (18's mid and side shelves at the
// defaults) are drawn apart, and each can still be hit.
TEST (SpectrumView, NodesSitOnTheirBandsAndNeverCoverEachOther)
{
    for (int id = 11; id <= 18; ++id)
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

        std::array<float, vesksuite::maxParameters> plainValues {};
        for (int n = 0; n < processor.descriptor.parameterCount; ++n)
            plainValues[(size_t) n] = plain (processor, n);
        std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands> designs;
        if (id == 17)
            for (int bell = 0; bell < 4; ++bell)
                designs[(size_t) bell] = vesksuite::dynamicBell (bell, plainValues.data(), plainValues[(size_t) bell]);
        else
            vesksuite::equaliserBands (id, plainValues.data(), designs.data());

        for (int n = 0; n < (int) view.getNodes().size(); ++n)
        {
            const auto& design = designs[(size_t) n];
            const auto band = vesksuite::designBand (design, 48000.0);
            const double ownGain = 20.0 * std::log10 (std::abs (vesksuite::bandResponse (band, design.frequency, 48000.0)));
            EXPECT_NEAR (view.nodeTarget (n).x, view.xForFrequency (design.frequency), 1e-3f) << n;
            EXPECT_NEAR (view.nodeTarget (n).y, view.yForGain (juce::jlimit (-24.0, 24.0, ownGain)), 1e-3f) << n;
        }
    }

    Fixture f (18);
    for (int a = 0; a < 4; ++a)
    {
        EXPECT_EQ (f.view->nodeAt (f.view->nodePosition (a)), a);
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GE (f.view->nodePosition (a).getDistanceFrom (f.view->nodePosition (b)), View::nodeDiameter) << a << " " << b;
    }
}

// The hint under the plot offers what the nodes do and nothing else: the wheel
// only where a node has a Q, a sideways drag only where one has a frequency.
TEST (SpectrumView, HintSaysWhatTheNodesDo)
{
    for (int id = 11; id <= 18; ++id)
    {
        SCOPED_TRACE (id);
        const juce::String hint (veskspectrum::nodeHint (id));
        const auto nodes = veskspectrum::nodesFor (id);
        const bool q = std::any_of (nodes.begin(), nodes.end(), [] (const auto& n) { return n.qParameter >= 0; });
        const bool frequency = std::any_of (nodes.begin(), nodes.end(), [] (const auto& n) { return n.frequencyParameter >= 0; });
        EXPECT_EQ (hint.contains ("wheel"), q);
        EXPECT_EQ (hint.contains ("sideways"), frequency);
        EXPECT_TRUE (hint.contains ("double-click"));
    }
}

// Text, nodes and margins grow with the view: at 1.5 times the design width every
// length is 1.5 times as long, and the frequency labels keep clear of the hint.
TEST (SpectrumView, ScalesWithTheWindow)
{
    Fixture f (15);
    const auto small = f.view->plotArea();
    const auto smallNode = f.view->nodePosition (2);
    f.view->setBounds (0, 0, 1485, 360);
    const auto large = f.view->plotArea();
    EXPECT_FLOAT_EQ (large.getX(), 1.5f * small.getX());
    EXPECT_FLOAT_EQ (large.getY(), 1.5f * small.getY());
    EXPECT_FLOAT_EQ (large.getBottom(), 1.5f * small.getBottom());
    EXPECT_NEAR (f.view->nodePosition (2).x, 1.5f * smallNode.x, 0.01f);
    EXPECT_NEAR (f.view->nodePosition (2).y, 1.5f * smallNode.y, 0.01f);
    for (const auto& size : { std::pair { 990, 240 }, std::pair { 1485, 360 }, std::pair { 891, 216 } })
    {
        f.view->setBounds (0, 0, size.first, size.second);
        EXPECT_LE (f.view->frequencyLabelRow().getBottom(), f.view->hintRow().getY());
        EXPECT_LE (f.view->plotArea().getBottom(), f.view->frequencyLabelRow().getY());
    }
}

// Nothing moving, nothing painted; a tone repaints strips of the spectrum, not the
// view, and leaves the picture of the curves alone; a parameter change repaints
// it all once. While hidden the view paints nothing and keeps no stale frames.
TEST (SpectrumView, RepaintsOnlyWhatChanged)
{
    Fixture f (13);
    juce::Component window;
    window.setBounds (0, 0, 990, 240);
    window.addAndMakeVisible (*f.view);
    window.setVisible (true);
    (void) f.view->createComponentSnapshot (f.view->getLocalBounds());
    const int renders = f.view->getCurvePictureRenders();

    for (int tick = 0; tick < 80; ++tick) // the empty display settles at the floor
        f.view->refreshDisplay();
    f.view->refreshDisplay();
    EXPECT_TRUE (f.view->getLastRepaint().isEmpty());

    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4096; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * pi * 1000.0 * i / 48000.0));
    f.processor.processBlock (buffer, midi);
    f.view->updateSpectrum();
    f.view->refreshDisplay();
    const auto area = f.view->getLastRepaint();
    EXPECT_FALSE (area.isEmpty());
    juce::RectangleList<int> whole (f.view->getLocalBounds());
    whole.subtract (area);
    EXPECT_GT (whole.getBounds().getWidth() * whole.getBounds().getHeight(), 0);
    int repainted = 0;
    for (const auto& r : area)
        repainted += r.getWidth() * r.getHeight();
    EXPECT_LT (repainted, f.view->getWidth() * f.view->getHeight() / 2);
    (void) f.view->createComponentSnapshot (area.getBounds());
    EXPECT_EQ (f.view->getCurvePictureRenders(), renders);

    setPlain (f.processor, 1, 6.0f);
    f.view->refreshDisplay();
    EXPECT_EQ (f.view->getLastRepaint().getBounds(), f.view->getLocalBounds());
    (void) f.view->createComponentSnapshot (f.view->getLocalBounds());
    EXPECT_EQ (f.view->getCurvePictureRenders(), renders + 1);

    window.setVisible (false);
    f.processor.processBlock (buffer, midi);
    f.view->timerCallback();
    EXPECT_TRUE (f.view->getLastRepaint().isEmpty());
    EXPECT_EQ (f.processor.fifoRead.load(), f.processor.fifoWrite.load());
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

    // Blocks of digital silence fall like any analysed block, 4 dB each, to the
    // floor of an empty bin.
    const auto pushSilence = [&f] (int blocks)
    {
        auto write = f.processor.fifoWrite.load();
        for (int i = 0; i < blocks * View::fftSize; ++i, ++write)
            f.processor.analysisFifo[write % Processor::analysisCapacity] = {};
        f.processor.fifoWrite.store (write);
    };
    pushSilence (3);
    f.view->updateSpectrum();
    EXPECT_FLOAT_EQ (f.view->spectrumLevel (bin), held - 1.5f - 12.0f);
    for (int tick = 0; tick < 8; ++tick)
    {
        pushSilence (4);
        f.view->updateSpectrum();
    }
    for (const int k : { 1, bin, bin + 40, View::binCount - 1 })
        EXPECT_EQ (f.view->spectrumLevel (k), -100.0f) << k;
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
            // Above the strip of level meters, which sits over the sections.
            EXPECT_EQ (found->getBounds(), juce::Rectangle<int> (55, 120, 990, 234));
            EXPECT_TRUE (found->isVisible());
        }
    }
}
