#pragma once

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
// node per band that drags its gain and frequency, scrolls its Q and resets on a
// double-click. Message thread only: it takes what the audio thread left in the
// analysis queue and writes parameters only through the parameter tree, each
// change inside a host gesture so that automation records it.
class View final : public juce::Component, public juce::Timer
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder; // frames per analysis block
    static constexpr int binCount = fftSize / 2;
    static constexpr int maxBlocksPerTick = 8;

    struct EqNode
    {
        int gainParameter = -1;
        int frequencyParameter = -1;
        int qParameter = -1;
        float fixedFrequency = 1000.0f; // Hz, when there is no frequency parameter
        float frequencyScale = 1.0f;
        float gainScale = 1.0f;
    };

    View (int productId, veskplugin::Processor& processor);
    ~View() override;

    void timerCallback() override;
    void paint (juce::Graphics&) override;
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

    // The response curves at `frequency` as gains in dB: the filter (or range, or
    // mid) curve first, then, for ids 17 and 18, the active (or side) curve.
    int curveCount() const noexcept { return productId == 17 || productId == 18 ? 2 : 1; }
    double curveGainDb (int curve, double frequency) const;

    // Plot geometry in component coordinates.
    double topFrequency() const;
    float xForFrequency (double frequency) const;
    double frequencyForX (float x) const;
    float yForGain (double gainDb) const;
    juce::Point<float> nodePosition (int node) const;
    int nodeAt (juce::Point<float> position) const;

    const std::vector<EqNode>& getNodes() const noexcept { return nodes; }
    int getSelectedNode() const noexcept { return selectedNode; }
    float spectrumLevel (int bin) const noexcept { return spectrumDb[(size_t) bin]; }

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
    juce::String nodeReadout (int node) const;
    void paintBackdrop (juce::Graphics&) const;

    float parameterValue (int position) const;
    double nodeFrequency (const EqNode& node) const;
    double nodeGain (const EqNode& node) const;
    double sampleRate() const;
    float plotHeight() const noexcept { return (float) getHeight() - 60.0f; }
    // Text grows with the window (the view is 990 wide at the design size), within
    // what its margins hold.
    float fontScale() const noexcept { return juce::jlimit (0.9f, 1.3f, (float) getWidth() / 990.0f); }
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

    juce::Image backdrop;
    double backdropTop = 0.0; // the axis' top frequency the backdrop was drawn for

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
