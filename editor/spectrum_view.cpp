/*
 * Draws an interactive equaliser plot for products 11 to 18 and turns mouse movements on it into
 * parameter changes. A 30 Hz timer takes stereo frames from the processor's FIFO, transforms them
 * into decaying levels per FFT bin and asks for a repaint. Painting designs the filter curves
 * again from the current parameter values, so a change from the host and one from a drag reach the
 * picture by the same path. Nodes tie a dot to up to three parameter positions, and an edit goes
 * through beginGesture, setParameter and endAllGestures in that order.
 */
#include "editor/spectrum_view.h"

#include "engines/dynamics/equaliser_bands.h"
#include "plugin/parameter_layout.h"

#include <algorithm>
#include <cmath>

namespace veskspectrum
{

namespace
{
using EqNode = View::EqNode;

// The axis code subtracts 84, twice this margin, from the width, so the two have to change
// together.
constexpr float left = 42.0f;  // plot edges inside the component
constexpr float top = 28.0f;
constexpr float lowestFrequency = 20.0f;
constexpr double gainSpan = 48.0;  // dB from the bottom to the top of the plot
// Idle levels rest at -100, just below this, so silence lies on the bottom edge of the plot.
constexpr double spectrumFloor = -96.0;
constexpr float sideNodeDrop = 7.0f; // id 18 draws its side nodes this much lower

// One node per band of fixed centre. Where the product has a frequency parameter,
// it multiplies every centre, so the centre is the node's frequency scale.
template <std::size_t count>
std::vector<EqNode> fixedCentreNodes (const double (&centres)[count], int frequencyParameter, int qParameter)
{
    std::vector<EqNode> nodes;
    for (int k = 0; k < (int) count; ++k)
    {
        const auto centre = (float) centres[k];
        // Without a frequency parameter the scale is unused, because nodeFrequency then returns
        // the fixed centre. With one, a centre of 1000 and a parameter value of 1.2 put the node
        // at 1200 Hz.
        nodes.push_back ({ k, frequencyParameter, qParameter, centre, frequencyParameter < 0 ? 1.0f : centre, 1.0f });
    }
    return nodes;
}

// The nodes of each product: gain, frequency and Q parameter positions (-1 for
// none), the frequency used without a frequency parameter, and the scales that
// turn parameter values into the node's frequency and gain.
std::vector<EqNode> nodesFor (int productId)
{
    // Nodes may share a parameter and then move together. In product 11 the first two share
    // position 2: at 60 they stand at 60 and 108 Hz. The gain scale of -1 makes a positive
    // parameter value a cut, so 5 is drawn at -5 dB. A node without a gain parameter stays on the
    // 0 dB line.
    switch (productId)
    {
        case 11: return { { 0, 2, -1, 80.0f, 1.0f, 1.0f },
                          { 1, 2, -1, 80.0f, 1.8f, -1.0f },
                          { 3, 5, 6, 8000.0f, 1.0f, 1.0f },
                          { 4, 5, -1, 8000.0f, 1.3f, -1.0f } };
        case 12: return { { -1, 0, -1, 20.0f, 1.0f, 1.0f },
                          { 1, -1, -1, 110.0f, 1.0f, 1.0f },
                          { 3, 2, 4, 1000.0f, 1.0f, 1.0f },
                          { 5, -1, -1, 9000.0f, 1.0f, 1.0f } };
        case 13: return { { 1, 0, 2, 10000.0f, 1.0f, 1.0f } };
        case 14: return { { -1, 0, 3, 25.0f, 1.0f, 1.0f }, { 2, 1, -1, 80.0f, 1.0f, 1.0f } };
        case 15: return fixedCentreNodes (vesksuite::sixBandCentres, 6, 7);
        case 16: return fixedCentreNodes (vesksuite::graphicCentres, -1, -1);
        case 17: return fixedCentreNodes (vesksuite::dynamicBellCentres, 4, 5);
        case 18: return { { 0, 4, -1, 180.0f, 1.0f, 1.0f },
                          { 1, 5, -1, 6000.0f, 1.0f, 1.0f },
                          { 2, 4, -1, 180.0f, 1.0f, 1.0f },
                          { 3, 5, -1, 6000.0f, 1.0f, 1.0f } };
        default: return {};
    }
}

// The division drops the remainder, so from 1000 up this suits whole thousands only, as in the
// grid's list: 2000 becomes 2k.
juce::String frequencyLabel (int frequency)
{
    return frequency < 1000 ? juce::String (frequency) : juce::String (frequency / 1000) + "k";
}
} // namespace

bool hasSpectrumView (int productId) noexcept
{
    // This range matches the cases in nodesFor; an id accepted here without a case there would get
    // a plot with no nodes.
    return productId >= 11 && productId <= 18;
}

//==============================================================================
struct View::Chain
{
    // The filter path as the plot models it: the bands in series, then the output gain as a linear
    // factor, then a blend with the dry signal, where a mix of 0 is all dry and 1 all filtered.
    std::array<vesksuite::BandCoefficients, vesksuite::maxEqualiserBands> bands;
    int count = 0;
    double outputGain = 1.0;
    double mix = 1.0;
    bool flat = false; // bypassed: the audio is the dry signal

    std::complex<double> response (double frequency, double rate) const noexcept
    {
        if (flat)
            return 1.0;
        std::complex<double> h = outputGain;
        for (int k = 0; k < count; ++k)
            h *= vesksuite::bandResponse (bands[(size_t) k], frequency, rate);
        // The blend works on complex values, so phase differences between dry and filtered sound
        // count. With h = 2 and a mix of 0.5 the result is 1.5, about +3.5 dB. The output gain is
        // already in h and does not touch the dry part.
        return (1.0 - mix) + mix * h;
    }
};

// The buffers get their full size here and are reused for each block, so a timer tick does not
// allocate them again.
View::View (int id, veskplugin::Processor& p)
    : productId (id),
      descriptor (p.descriptor),
      parameters (p.parameterTree),
      processor (p),
      nodes (nodesFor (id)),
      window ((size_t) fftSize),
      fftIn ((size_t) fftSize),
      fftOut ((size_t) fftSize),
      block ((size_t) fftSize),
      power ((size_t) binCount)
{
    setName ("Interactive spectrum EQ");
    spectrumDb.fill (-100.0f);
    // A Hann window: it fades both ends of a block to zero, which limits the leakage of a strong
    // tone into distant bins.
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (fftSize - 1)));
    updateSpectrum();
    startTimerHz (30);
}

View::~View()
{
    // The timer stops first so that no tick comes during destruction. Gestures still open are then
    // closed, or the host would go on treating those parameters as being touched.
    stopTimer();
    endAllGestures();
}

//==============================================================================
void View::updateSpectrum()
{
    // Handles the waiting blocks, up to a limit per tick that bounds the work done on the message
    // thread. Whatever remains stays in the FIFO for the next tick.
    int blocks = 0;
    for (; blocks < maxBlocksPerTick; ++blocks)
    {
        const auto read = processor.fifoRead.load (std::memory_order_relaxed);
        const auto written = processor.fifoWrite.load (std::memory_order_acquire);
        // The counters run on without being reduced to the buffer size; unsigned subtraction still
        // gives the number of waiting frames after the write counter has wrapped past zero.
        if (written - read < (std::uint32_t) fftSize)
            break;

        for (std::uint32_t k = 0; k < (std::uint32_t) fftSize; ++k)
        {
            const auto& frame = processor.analysisFifo[(read + k) % veskplugin::Processor::analysisCapacity];
            block[k] = { frame.left, frame.right };
        }
        // The frames are copied: the audio thread may now write over them.
        processor.fifoRead.store (read + (std::uint32_t) fftSize, std::memory_order_release);

        std::fill (power.begin(), power.end(), 0.0);
        for (int channel = 0; channel < 2; ++channel)
        {
            for (int i = 0; i < fftSize; ++i)
                fftIn[(size_t) i] = { block[(size_t) i][(size_t) channel] * window[(size_t) i], 0.0f };
            fft.perform (fftIn.data(), fftOut.data(), false);
            for (int k = 0; k < binCount; ++k)
            {
                const auto re = (double) fftOut[(size_t) k].real();
                const auto im = (double) fftOut[(size_t) k].imag();
                // Both channels add into the same bins, so a tone present in one channel reads
                // about 3 dB lower than the same tone in both.
                power[(size_t) k] += (re * re + im * im) * 8.0 / 4194304.0;
            }
        }
        for (int k = 0; k < binCount; ++k)
        {
            // The lower limit avoids the logarithm of zero and corresponds to -100 dB, the value
            // the levels start from.
            const auto level = (float) (10.0 * std::log10 (std::max (power[(size_t) k], 1e-10)));
            // A louder bin shows at once, while a quieter one sinks by at most 4 dB per block.
            spectrumDb[(size_t) k] = std::max (spectrumDb[(size_t) k] - 4.0f, level);
        }
    }

    // Without a full block the levels still sink, 1.5 dB per tick or 45 dB per second at 30 Hz, so
    // the picture fades out when the audio stops.
    if (blocks == 0)
        for (auto& level : spectrumDb)
            level = std::max (level - 1.5f, -100.0f);
}

void View::timerCallback()
{
    updateSpectrum();
    repaint();
}

//==============================================================================
float View::parameterValue (int position) const
{
    // Returns the value in the parameter's own units, not 0 to 1. Positions outside the table,
    // including the -1 of an absent parameter, read as 0.
    if (position < 0 || position >= descriptor.parameterCount)
        return 0.0f;
    const auto* value = parameters.getRawParameterValue (descriptor.parameters[position].id);
    return value != nullptr ? value->load() : descriptor.parameters[position].defaultValue;
}

double View::sampleRate() const
{
    const double rate = processor.currentSampleRate.load();
    // Callers divide by the rate and take logarithms of frequencies derived from it, so a rate
    // that is zero, negative or not finite is replaced.
    return std::isfinite (rate) && rate > 0.0 ? rate : 48000.0;
}

bool View::bypassed() const
{
    const auto* bypass = parameters.getRawParameterValue (veskplugin::bypassParameterId);
    return bypass != nullptr && bypass->load() > 0.5f;
}

double View::nodeFrequency (const EqNode& node) const
{
    return node.frequencyParameter >= 0 ? (double) (parameterValue (node.frequencyParameter) * node.frequencyScale)
                                        : (double) node.fixedFrequency;
}

double View::nodeGain (const EqNode& node) const
{
    if (node.gainParameter < 0)
        return 0.0;
    // Limited to the range of the plot so that the dot stays reachable; nodeReadout shows the
    // value without this limit.
    return juce::jlimit (-24.0, 24.0, (double) (parameterValue (node.gainParameter) * node.gainScale));
}

double View::topFrequency() const
{
    // Stays below half the sample rate, where digital filter responses end: 44100 Hz gives 19845
    // Hz, 48000 Hz gives the full 20000.
    return std::min (0.45 * sampleRate(), 20000.0);
}

float View::xForFrequency (double frequency) const
{
    // A logarithmic axis, on which equal ratios take equal widths. In a view 684 wide with a top
    // of 20 kHz, about 632 Hz, the geometric middle of 20 and 20000, lands at 42 + 300 = 342.
    const double fTop = topFrequency();
    const double r = juce::jlimit ((double) lowestFrequency, fTop, frequency) / lowestFrequency;
    return left + (float) ((getWidth() - 84) * std::log (r) / std::log (fTop / lowestFrequency));
}

double View::frequencyForX (float x) const
{
    // The inverse of xForFrequency. Limiting t makes a drag beyond the plot stop at the lowest or
    // highest frequency.
    const double t = juce::jlimit (0.0, 1.0, (double) (x - left) / (double) (getWidth() - 84));
    return lowestFrequency * std::pow (topFrequency() / lowestFrequency, t);
}

float View::yForGain (double gainDb) const
{
    const float h = plotHeight();
    // Puts 0 dB at half height. With h = 240 that is y = 148, and +12 dB lies a quarter of the
    // height above it, at 88. Nothing is limited here; callers pass gains already held within 24
    // dB either way.
    return 0.5f * h + top - (float) (h * gainDb / gainSpan);
}

juce::Point<float> View::nodePosition (int n) const
{
    const auto& node = nodes[(size_t) n];
    // The mid and side nodes of a pair share a frequency parameter, so at equal gains they would
    // cover each other exactly without the offset.
    const float drop = productId == 18 && n >= 2 ? sideNodeDrop : 0.0f;
    return { xForFrequency (nodeFrequency (node)), yForGain (nodeGain (node)) + drop };
}

int View::nodeAt (juce::Point<float> position) const
{
    int best = -1;
    // A node has to be closer than 24 units to count. The comparison is strict, so at equal
    // distances the lower index wins; -1 means no node was hit.
    float bestDistance = 24.0f;
    for (int n = 0; n < (int) nodes.size(); ++n)
    {
        const float distance = nodePosition (n).getDistanceFrom (position);
        if (distance < bestDistance)
        {
            best = n;
            bestDistance = distance;
        }
    }
    return best;
}

//==============================================================================
int View::designBands (std::array<float, vesksuite::maxParameters>& values,
                       std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands>& designs) const
{
    // Fills both arrays and returns the number of designs. The values go back as well because
    // designCurve reads the output gain and the mix from them.
    values.fill (0.0f);
    for (int n = 0; n < descriptor.parameterCount; ++n)
        values[(size_t) n] = parameterValue (n);
    if (productId != 17)
        return vesksuite::equaliserBands (productId, values.data(), designs.data());
    // For product 17 the gain handed to each bell is its range parameter, so these designs show
    // the full range and not what the dynamics are doing at the moment.
    for (int bell = 0; bell < 4; ++bell)
        designs[(size_t) bell] = vesksuite::dynamicBell (bell, values.data(), (double) values[(size_t) bell]);
    return 4;
}

View::Chain View::designCurve (int curve) const
{
    Chain chain;
    if (bypassed())
    {
        // A bypassed chain needs no bands: its response is 1 at each frequency, which draws as a
        // line at 0 dB.
        chain.flat = true;
        return chain;
    }

    std::array<float, vesksuite::maxParameters> values;
    std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands> designs;
    int count = designBands (values, designs);
    int first = 0;
    // Curve 0 keeps the ranges from designBands; curve 1 replaces only the gains with the
    // processor's live values and leaves the rest of each design alone.
    if (productId == 17 && curve == 1) // the bells as the audio has them now
        for (int bell = 0; bell < 4; ++bell)
            designs[(size_t) bell].gainDb = (double) processor.bandValues[(size_t) bell].load();
    if (productId == 18) // mid shelves, then side shelves
    {
        // The four designs come as two pairs, so curve 0 takes designs 0 and 1 and the other curve
        // takes 2 and 3, copied to the start of the chain.
        first = curve == 0 ? 0 : 2;
        count = 2;
    }

    const double rate = sampleRate();
    for (int k = 0; k < count; ++k)
        chain.bands[(size_t) k] = vesksuite::designBand (designs[(size_t) (first + k)], rate);
    chain.count = count;

    const auto output = vesksuite::equaliserOutput (productId);
    // Turns decibels into a linear factor: 6 dB gives 10 to the power 0.3, about 2.0.
    if (output.outputParameter >= 0)
        chain.outputGain = (double) std::pow (10.0f, 0.05f * values[(size_t) output.outputParameter]);
    // The parameter is a percentage and the chain expects a fraction.
    if (output.mixParameter >= 0)
        chain.mix = (double) values[(size_t) output.mixParameter] / 100.0;
    return chain;
}

double View::curveGainDb (int curve, double frequency) const
{
    // Designs the whole chain for a single frequency. Code that needs many points, such as paint,
    // designs it once and asks it repeatedly.
    return gainOf (designCurve (curve).response (frequency, sampleRate()));
}

double View::gainOf (std::complex<double> response) noexcept
{
    const double magnitude = std::abs (response);
    // Tiny magnitudes skip the logarithm, which has no finite value at zero, and go straight to
    // the bottom of the plot.
    return magnitude <= 1e-8 ? -24.0 : juce::jlimit (-24.0, 24.0, 20.0 * std::log10 (magnitude));
}

juce::Colour View::nodeColour (int node)
{
    float hue = 0.09f + 0.155f * (float) node;
    // Keeps only the fraction, as hue is a circle: node 6 gives 0.09 + 0.93 = 1.02, which becomes
    // 0.02.
    hue -= std::floor (hue);
    return juce::Colour::fromHSV (hue, 0.65f, 0.98f, 1.0f);
}

float View::spectrumAt (double lowFrequency, double highFrequency, double rate) const
{
    // Where a unit of the axis spans several bins, the loudest of them (no peak
    // falls between two units); where a bin spans several units, the level
    // between its neighbours, so the low end is a line and not a staircase.
    const double lowBin = lowFrequency * fftSize / rate;
    const double highBin = highFrequency * fftSize / rate;
    if (highBin - lowBin >= 1.0)
    {
        // Bins 10.2 to 12.6 give 11 and 12. A span of at least one bin contains a whole bin
        // number, and the lower limit of 1 leaves out the constant component in bin 0.
        const int first = juce::jlimit (1, binCount - 1, (int) std::ceil (lowBin));
        const int last = juce::jlimit (1, binCount - 1, (int) std::floor (highBin));
        float level = spectrumDb[(size_t) first];
        for (int k = first + 1; k <= last; ++k)
            level = std::max (level, spectrumDb[(size_t) k]);
        return level;
    }
    const double centre = juce::jlimit (1.0, (double) (binCount - 1), 0.5 * (lowBin + highBin));
    // Stops one short of the last bin so that the neighbour above exists. At the very last bin t
    // becomes 1, which yields that bin's own level.
    const int below = juce::jmin ((int) centre, binCount - 2);
    const auto t = (float) (centre - below);
    return spectrumDb[(size_t) below] + t * (spectrumDb[(size_t) below + 1] - spectrumDb[(size_t) below]);
}

//==============================================================================
void View::paint (juce::Graphics& g)
{
    // Paints from back to front: backdrop, spectrum, single bands, summed curves, nodes, readout.
    // The order keeps the nodes visible on top of the curves they control.
    const float width = (float) getWidth();
    const float h = plotHeight();
    const float bottom = h + top;
    const float right = width - left;
    const double rate = sampleRate();
    const double fTop = topFrequency();

    // The backdrop (grid, scales, title and help) only changes with the size and
    // the rate, so it is drawn once for them and copied on every other paint.
    if (backdrop.getWidth() != getWidth() || backdrop.getHeight() != getHeight() || backdropTop != fTop)
    {
        backdrop = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
        backdropTop = fTop;
        juce::Graphics bg (backdrop);
        paintBackdrop (bg);
    }
    g.drawImageAt (backdrop, 0, 0);

    // Live spectrum: a filled area under a thin outline.
    {
        const juce::Colour spectrumColour (0xff69aab5);
        juce::Path outline;
        const int span = getWidth() - 84;
        const double ratio = fTop / lowestFrequency;
        for (int j = 0; j <= span; ++j)
        {
            // Each unit covers half a step to either side, so neighbouring units meet without a
            // gap and no bin between them is skipped.
            const double lowFrequency = lowestFrequency * std::pow (ratio, (j - 0.5) / span);
            const double highFrequency = lowestFrequency * std::pow (ratio, (j + 0.5) / span);
            const float level = spectrumAt (lowFrequency, highFrequency, rate);
            // Maps -96 dBFS to the bottom and 0 to the top, so -48 rises to half the height.
            // Levels outside that range are held at the edges.
            const float rise = (float) ((level - spectrumFloor) / -spectrumFloor) * h;
            const float y = juce::jlimit (top, bottom, bottom - rise);
            if (j == 0)
                outline.startNewSubPath (left, y);
            else
                outline.lineTo (left + (float) j, y);
        }
        juce::Path area (outline);
        area.lineTo (right, bottom);
        area.lineTo (left, bottom);
        area.closeSubPath();
        g.setColour (spectrumColour.withAlpha (0.28f));
        g.fillPath (area);
        g.setColour (spectrumColour.withAlpha (0.55f));
        g.strokePath (outline, juce::PathStrokeType (1.0f));
    }

    const bool flat = bypassed();

    // Each band on its own, thin in its node's colour; the chosen band filled.
    if (! flat)
    {
        std::array<float, vesksuite::maxParameters> values;
        std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands> designs;
        // The index k stands for a band and for its node at once, in the colour and in the
        // selection test, so the loop stops where either runs out.
        const int count = juce::jmin (designBands (values, designs), (int) nodes.size());
        const float zero = yForGain (0.0);
        for (int k = 0; k < count; ++k)
        {
            const auto band = vesksuite::designBand (designs[(size_t) k], rate);
            juce::Path path;
            // The axis runs in screen units, and frequencyForX supplies the frequency of each
            // point, so the points are evenly spaced on the logarithmic scale.
            for (float x = left; x <= right; x += 2.0f)
            {
                const float y = yForGain (gainOf (vesksuite::bandResponse (band, frequencyForX (x), rate)));
                if (x == left)
                    path.startNewSubPath (x, y);
                else
                    path.lineTo (x, y);
            }
            const auto colour = nodeColour (k);
            if (k == selectedNode || k == hoveredNode)
            {
                juce::Path area (path);
                // Closes the shape along the 0 dB line, so the fill lies between the band's curve
                // and no change: above the line for a boost, below it for a cut.
                area.lineTo (right, zero);
                area.lineTo (left, zero);
                area.closeSubPath();
                g.setColour (colour.withAlpha (0.16f));
                g.fillPath (area);
            }
            g.setColour (colour.withAlpha (0.45f));
            g.strokePath (path, juce::PathStrokeType (1.0f));
        }
    }

    // Response curves: the sum of every band, output and mix included.
    for (int curve = 0; curve < curveCount(); ++curve)
    {
        // Designed once per curve, outside the loop over the points.
        const auto chain = designCurve (curve);
        juce::Path path;
        for (float x = left; x <= right; x += 2.0f)
        {
            const float y = yForGain (gainOf (chain.response (frequencyForX (x), rate)));
            if (x == left)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        g.setColour (curve == 0 ? juce::Colour (0xffefc478) : juce::Colour (0xff82d9cf));
        g.strokePath (path, juce::PathStrokeType (curve == 0 ? 2.0f : 2.5f));
    }

    // Nodes.
    g.setFont (juce::Font (10.0f * fontScale(), juce::Font::bold));
    for (int n = 0; n < (int) nodes.size(); ++n)
    {
        const auto centre = nodePosition (n);
        const juce::Rectangle<float> dot (centre.x - 7.0f, centre.y - 7.0f, 14.0f, 14.0f);
        if (n == hoveredNode && n != selectedNode)
        {
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            g.drawEllipse (dot.expanded (3.0f), 1.0f);
        }
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillEllipse (dot.expanded (1.0f));
        g.setColour (nodeColour (n));
        g.fillEllipse (dot);
        if (n == selectedNode)
        {
            g.setColour (juce::Colours::white);
            g.drawEllipse (centre.x - 10.0f, centre.y - 10.0f, 20.0f, 20.0f, 1.5f);
        }
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (n + 1), dot, juce::Justification::centred);
    }

    // The values of the node under the mouse (or being dragged), top right.
    const int shown = hoveredNode >= 0 ? hoveredNode : selectedNode;
    if (shown >= 0)
    {
        g.setColour (nodeColour (shown));
        g.drawText (nodeReadout (shown), 14, 5, (int) width - 56, 18, juce::Justification::centredRight);
    }
}

// The result is kept as an image until the size or the top frequency changes, so nothing drawn
// here may depend on parameter values; it would go stale.
void View::paintBackdrop (juce::Graphics& g) const
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();
    const float bottom = plotHeight() + top;
    const float right = width - left;
    const double fTop = topFrequency();
    const juce::Colour labelColour (0xffb0bec5);

    g.setColour (juce::Colour (0xff0d151b));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    // Frequency grid.
    g.setFont (11.0f * fontScale());
    for (int f : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        // At 44100 Hz the axis ends at 19845 Hz, so the 20 kHz line is left out instead of being
        // pushed onto the right edge.
        if (f > fTop)
            continue;
        const int x = (int) xForFrequency (f);
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.drawVerticalLine (x, top, bottom);
        g.setColour (labelColour);
        g.drawText (frequencyLabel (f), x - 18, (int) bottom + 3, 36, 16, juce::Justification::centred);
    }

    // Gain grid, with the spectrum's dBFS scale on the right.
    for (int step = 0; step < 5; ++step)
    {
        // The five lines serve two scales: one step is 12 dB of gain on the left but 24 dB of
        // level on the right, so the 0 dB gain line is also -48 dBFS.
        const int gain = -24 + 12 * step;
        const int y = (int) yForGain (gain);
        g.setColour (juce::Colours::white.withAlpha (gain == 0 ? 0.25f : 0.08f));
        g.drawHorizontalLine (y, left, right);
        g.setColour (labelColour);
        g.drawText (juce::String (gain), 0, y - 7, 37, 14, juce::Justification::centredRight);
        g.drawText (juce::String (-96 + 24 * step), (int) width - 38, y - 7, 35, 14, juce::Justification::centredLeft);
    }

    g.setColour (juce::Colour (0xffd5e1e5));
    g.setFont (11.0f * fontScale());
    const char* title = productId == 17   ? "DYNAMIC EQ  /  gold: range  |  teal: active response"
                        : productId == 18 ? "MID / SIDE EQ  /  gold: mid  |  teal: side"
                                          : "SPECTRUM EQ  /  gold: filter response";
    g.drawText (title, 14, 5, (int) width - 28, 18, juce::Justification::centredLeft);
    const juce::String help = productId == 15 || productId == 17
                                  ? juce::String ("Frequency and Q are linked across bands  |  vertical drag: individual ")
                                        + (productId == 15 ? "gain" : "range") + "  |  FFT: output"
                                  : juce::String ("Drag nodes: gain / frequency  |  wheel: Q  |  double-click: reset   |   FFT: stereo output, dBFS");
    g.drawText (help, 12, (int) height - 19, (int) width - 24, 16, juce::Justification::centredLeft);

}

juce::String View::nodeReadout (int n) const
{
    const auto& node = nodes[(size_t) n];
    const double frequency = nodeFrequency (node);
    // Switches units at 1000: 950 reads as 950 Hz, 1234 as 1.23 kHz.
    juce::String text = juce::String (n + 1) + ":  "
                        + (frequency < 1000.0 ? juce::String (frequency, 0) + " Hz" : juce::String (frequency / 1000.0, 2) + " kHz");
    if (node.gainParameter >= 0)
    {
        // The scale gives cut parameters their minus sign, so the text agrees with the side of the
        // 0 dB line on which the node lies.
        const double gain = parameterValue (node.gainParameter) * node.gainScale;
        text << "   " << (gain > 0.0 ? "+" : "") << juce::String (gain, 1) << " dB";
    }
    if (node.qParameter >= 0)
        text << "   Q " << juce::String (parameterValue (node.qParameter), 2);
    return text;
}

void View::mouseMove (const juce::MouseEvent& event)
{
    const int hit = nodeAt (event.position);
    // Repaints and sets the cursor only when the node under the mouse changes, not on each
    // movement.
    if (hit != hoveredNode)
    {
        hoveredNode = hit;
        setMouseCursor (hit >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void View::mouseExit (const juce::MouseEvent&)
{
    if (hoveredNode >= 0)
    {
        hoveredNode = -1;
        repaint();
    }
}

//==============================================================================
juce::RangedAudioParameter* View::parameterAt (int position) const
{
    if (position < 0 || position >= descriptor.parameterCount)
        return nullptr;
    return parameters.getParameter (descriptor.parameters[position].id);
}

void View::beginGesture (int position)
{
    // Ignores absent parameters and positions already open, so callers may pass -1 or a shared
    // position, and each recorded begin gets exactly one end in endAllGestures.
    auto* parameter = parameterAt (position);
    if (parameter == nullptr
        || std::find (gestureParameters.begin(), gestureParameters.end(), position) != gestureParameters.end())
        return;
    parameter->beginChangeGesture();
    gestureParameters.push_back (position);
}

void View::endAllGestures()
{
    for (int position : gestureParameters)
        if (auto* parameter = parameterAt (position))
            parameter->endChangeGesture();
    gestureParameters.clear();
}

void View::setParameter (int position, double plainValue)
{
    auto* parameter = parameterAt (position);
    // Takes a value in the parameter's own units, holds it within the descriptor's limits and only
    // then converts it to the 0 to 1 scale the host expects. A value that is not finite is
    // dropped.
    if (parameter == nullptr || ! std::isfinite (plainValue))
        return;
    const auto& spec = descriptor.parameters[position];
    const auto clamped = (float) juce::jlimit ((double) spec.minimum, (double) spec.maximum, plainValue);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (clamped));
}

void View::mouseDown (const juce::MouseEvent& event)
{
    // Closes anything left open before a new drag begins. A click away from the nodes sets the
    // selection to -1, which makes mouseDrag do nothing.
    endAllGestures();
    selectedNode = nodeAt (event.position);
    if (selectedNode >= 0)
    {
        beginGesture (nodes[(size_t) selectedNode].gainParameter);
        beginGesture (nodes[(size_t) selectedNode].frequencyParameter);
    }
    repaint();
}

void View::mouseDrag (const juce::MouseEvent& event)
{
    if (selectedNode < 0)
        return;
    const auto& node = nodes[(size_t) selectedNode];
    // Dividing by the scale undoes nodeFrequency: dragging product 11's second node to 180 Hz sets
    // the shared parameter to 100, and the first node follows to 100 Hz.
    if (node.frequencyParameter >= 0)
        setParameter (node.frequencyParameter, frequencyForX (event.position.x) / node.frequencyScale);
    if (node.gainParameter >= 0)
    {
        const float h = plotHeight();
        const float drop = productId == 18 && selectedNode >= 2 ? sideNodeDrop : 0.0f;
        // The inverse of yForGain, with the side offset added back so that the node does not jump
        // when grabbed. With h = 240 and no offset, y = 88 gives 12 dB. With a scale of -1,
        // dragging down to y = 172 gives -4.8 dB and sets the parameter to +4.8.
        setParameter (node.gainParameter,
                      (0.5 * h + top + drop - event.position.y) * gainSpan / h / node.gainScale);
    }
    repaint();
}

void View::mouseUp (const juce::MouseEvent&)
{
    endAllGestures();
}

void View::mouseDoubleClick (const juce::MouseEvent& event)
{
    const int hit = nodeAt (event.position);
    if (hit < 0)
        return;
    endAllGestures();
    const auto& node = nodes[(size_t) hit];
    // Resets the parameters the node has. Where frequency or Q is shared, as in products 15 and
    // 17, the other nodes on it are reset too.
    for (int position : { node.gainParameter, node.frequencyParameter, node.qParameter })
    {
        if (position < 0)
            continue;
        beginGesture (position);
        setParameter (position, descriptor.parameters[position].defaultValue);
    }
    endAllGestures();
    repaint();
}

void View::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Away from the nodes the wheel acts on the selected one, so the mouse need not stay on the
    // dot.
    int target = nodeAt (event.position);
    if (target < 0)
        target = selectedNode;
    if (target < 0 || nodes[(size_t) target].qParameter < 0)
        return;
    const int q = nodes[(size_t) target].qParameter;
    endAllGestures();
    beginGesture (q);
    // Scales Q by a ratio, so equal turns up and down cancel out unless a limit is reached: a Q of
    // 2 with deltaY 0.5 becomes about 2.83. Each wheel event forms a complete gesture of its own.
    setParameter (q, parameterValue (q) * std::pow (2.0, (double) wheel.deltaY));
    endAllGestures();
    repaint();
}

} // namespace veskspectrum
