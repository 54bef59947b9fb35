#pragma once

#include "editor/showing_check.h"
#include "editor/spectrum_nodes.h"
#include "engines/dynamics/equaliser_bands.h"
#include "plugin/processor.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <complex>
#include <vector>

namespace veskspectrum
{

// The equalisers' interactive display (ids 11 to 18): the live spectrum of the
// processor's output, the response of the product's filter chain worked out from
// the same band list and biquad design the engine filters with, and one numbered
// node per band, drawn where its band has its frequency and its own gain. A drag
// moves what its axis means (gain up and down, frequency sideways) and keeps the
// node under the pointer; the wheel sets Q; a double-click resets what is the
// node's own. Message thread only: it takes what the audio thread left in the
// analysis queue and writes parameters only through the parameter tree, each
// change inside a host gesture so that automation records it.
//
// It paints only what changed: the grid and texts are a picture made once per
// size, the curves and nodes another made again only when a value they show moved,
// and of the spectrum only the band where its edge moved is repainted. Nothing is
// analysed or painted while the view is not showing. It has no clock of its own:
// the editor's display tick calls its tick, at 30 Hz.
class View final : public juce::Component
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder; // frames per analysis block
    static constexpr int binCount = fftSize / 2;
    static constexpr int maxBlocksPerTick = 8;
    static constexpr float designWidth = 990.0f; // the view's width at the editor's design size
    static constexpr float nodeDiameter = 14.0f; // at the design size, as every length below
    static constexpr float fineFactor = 0.1f;    // Shift-drag speed
    static constexpr float cornerRadius = 8.0f;  // of the view's face

    using EqNode = veskspectrum::EqNode;

    View (int productId, veskplugin::Processor& processor);
    ~View() override;

    // One tick of the display. While showing: takes new analysis blocks and
    // repaints what moved. While hidden it drops what the queue holds and paints
    // nothing.
    void timerCallback();
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // Takes up to eight analysis blocks from the queue into the held spectrum, or
    // lets it fall when none is waiting.
    void updateSpectrum();
    // Compares what the view shows with what it should show and repaints the
    // difference: strips of the spectrum, or everything when a curve moved.
    void refreshDisplay();

    // The response curves at `frequency` as gains in dB: the filter (or range, or
    // mid) curve first, then, for ids 17 and 18, the active (or side) curve.
    int curveCount() const noexcept { return productId == 17 || productId == 18 ? 2 : 1; }
    double curveGainDb (int curve, double frequency) const;

    // Plot geometry in component coordinates; every length grows with the width.
    float scale() const noexcept { return juce::jmax (0.25f, (float) getWidth() / designWidth); }
    juce::Rectangle<float> plotArea() const noexcept;
    double topFrequency() const;
    float xForFrequency (double frequency) const;
    double frequencyForX (float x) const;
    float yForGain (double gainDb) const;
    // Where node k's band has its frequency and its own gain (before drawing apart).
    juce::Point<float> nodeTarget (int node) const;
    // Where node k is drawn and hit: nodes that would cover each other sit side by side.
    juce::Point<float> nodePosition (int node) const;
    int nodeAt (juce::Point<float> position) const;
    // The y of the frequency labels' row and of the hint line, for checks of the layout.
    juce::Rectangle<float> frequencyLabelRow() const noexcept;
    juce::Rectangle<float> hintRow() const noexcept;

    const std::vector<EqNode>& getNodes() const noexcept { return nodes; }
    int getSelectedNode() const noexcept { return selectedNode; }
    float spectrumLevel (int bin) const noexcept { return spectrumDb[(size_t) bin]; }
    // The area the last refresh asked to repaint (empty when nothing moved).
    const juce::RectangleList<int>& getLastRepaint() const noexcept { return lastRepaint; }
    int getCurvePictureRenders() const noexcept { return curveRenders; }
    // Where the view paints every pixel itself, so the panel behind need not be
    // painted there.
    juce::RectangleList<int> opaqueArea() const;

private:
    struct Chain; // the designed sections of one curve
    Chain designCurve (int curve) const;
    // The current parameter values and every band of the product in node order
    // (the dynamic bells at their ranges); returns the number of bands.
    int designBands (std::array<float, vesksuite::maxParameters>& values,
                     std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands>& designs) const;
    static double gainOf (std::complex<double> response) noexcept; // dB, held to the plot's +-24
    static juce::Colour nodeColour (int node);
    float spectrumAt (double lowFrequency, double highFrequency, double rate) const;
    int columnCount() const noexcept; // one column of the spectrum per unit of the plot's width
    void computeSpectrumColumns (std::vector<float>& columns) const;
    juce::String nodeReadout (int node) const;
    void paintBackdrop (juce::Graphics&) const;
    void paintCurves (juce::Graphics&) const;
    void paintSpectrum (juce::Graphics&) const;
    // How far node k's shown gain moves for one dB of its parameter (a bell's own
    // gain shows at its centre, a shelf's half of it there, a high-pass none).
    double gainSlope (int node) const;
    std::vector<juce::Point<float>> placeNodes() const;
    // The smallest rectangle holding every pixel of a picture that is not clear.
    static juce::Rectangle<int> drawnBounds (const juce::Image&);

    // Everything the curves and nodes picture shows, to tell when it is out of date.
    struct CurveState
    {
        std::array<float, vesksuite::maxParameters> values {};
        std::array<float, 4> bands {};
        bool bypassed = false;
        int selected = -1, hovered = -1;
        double rate = 0.0;
        bool operator== (const CurveState&) const noexcept;
    };
    CurveState currentCurveState() const;

    float parameterValue (int position) const;
    double sampleRate() const;
    bool bypassed() const;

    juce::RangedAudioParameter* parameterAt (int position) const;
    void beginGesture (int position);
    void endAllGestures();
    void setParameter (int position, double plainValue);

    const int productId;
    const vesksuite::ProductDescriptor descriptor;
    juce::AudioProcessorValueTreeState& parameters;
    veskplugin::Processor& processor;
    std::array<float, binCount> spectrumDb;
    std::vector<EqNode> nodes;
    int selectedNode = -1;
    int hoveredNode = -1;
    std::vector<int> gestureParameters;

    // A drag works from where it started: the press, the node's values then, and
    // a pointer that Shift slows down.
    struct Drag
    {
        juce::Point<float> start, pointer, last;
        float startFrequency = 0.0f, startGain = 0.0f;
        juce::Point<float> drawnOffset; // where the node was drawn, from its target
    } drag;

    juce::Image backdrop, curves;
    juce::Rectangle<int> curvesBounds; // what the curves picture covers, in the view's units
    double backdropTop = 0.0; // the axis' top frequency the backdrop was drawn for
    float pictureScale = 0.0f;
    CurveState shownCurves;
    bool curvesValid = false;
    int curveRenders = 0;
    std::vector<float> shownColumns, nextColumns; // the spectrum's top edge per unit of x
    bool spectrumMoved = true; // the levels changed since the columns were worked out
    bool columnsBehind = false; // some columns show a level a little off, left while the spectrum moved
    mutable std::vector<std::pair<double, double>> columnSpans; // each column's lowest and highest frequency
    mutable double spansRate = 0.0, spansTop = 0.0;
    juce::RectangleList<int> lastRepaint;
    veskplugin::ShowingCheck showing;

    juce::dsp::FFT fft { fftOrder };
    std::vector<float> window;
    std::vector<std::complex<float>> fftIn, fftOut;
    std::vector<std::array<float, 2>> block;
    std::vector<double> power;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (View)
};

// True for the products that show the view.
bool hasSpectrumView (int productId) noexcept;

} // namespace veskspectrum
