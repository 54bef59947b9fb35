/*
 * Draws an equaliser's live spectrum, response curves and draggable nodes, and turns mouse input
 * into parameter changes. On a timer tick, frames from the processor's queue become levels per
 * bin, then one edge height per unit of x, which is compared with what is shown so that little is
 * repainted. Painting stacks a cached backdrop, the spectrum and a cached picture of curves and
 * nodes. The mouse handlers write parameters inside host gestures, and node places are worked out
 * from those parameters again at each use. The list of open gestures also marks a drag in
 * progress.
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
// Lengths at the design size (the view 990 wide); each is multiplied by the scale.
constexpr float sideMargin = 42.0f;  // plot edge to the view's edge, left and right
constexpr float topMargin = 28.0f;   // room for the title
constexpr float bottomMargin = 40.0f; // room for the frequency labels, then the hint
constexpr float lowestFrequency = 20.0f;
// With 0 dB at the centre the edges are -24 and +24 dB, the same limits that gainOf clamps to;
// change them together.
constexpr double gainSpan = 48.0;  // dB from the bottom to the top of the plot
// The plot runs from this level at the bottom to 0 dB at the top, a span twice that of the gain
// axis, so both scales can share grid lines.
constexpr double spectrumFloor = -96.0;
constexpr float moveTolerance = 0.25f; // a spectrum edge that moved less is not repainted

juce::String frequencyLabel (int frequency)
{
    // Integer division, so this suits whole thousands: 5000 gives 5k, but 1500 would give 1k.
    return frequency < 1000 ? juce::String (frequency) : juce::String (frequency / 1000) + "k";
}

// How many dB a node's drawn height changes for each dB of its band's gain. A bell reaches its
// full gain at its centre, where the node sits. Zero stands for filters whose height a drag cannot
// set, and mouseDrag relies on it to skip the gain.
double slopeOf (vesksuite::dynamicsblocks::FilterType type)
{
    switch (type)
    {
        case vesksuite::dynamicsblocks::FilterType::peak: return 1.0;
        case vesksuite::dynamicsblocks::FilterType::lowShelf:
        case vesksuite::dynamicsblocks::FilterType::highShelf: return 0.5; // a shelf has half its gain at its turnover
        default: return 0.0;
    }
}
} // namespace

bool hasSpectrumView (int productId) noexcept
{
    // This range must cover the same ids as the cases in nodesFor.
    return productId >= 11 && productId <= 18;
}

//==============================================================================
struct View::Chain
{
    // Just the first count entries are filled; response reads no further.
    std::array<vesksuite::BandCoefficients, vesksuite::maxEqualiserBands> bands;
    int count = 0;
    double outputGain = 1.0;
    double mix = 1.0;
    bool flat = false; // bypassed: the audio is the dry signal

    std::complex<double> response (double frequency, double rate) const noexcept
    {
        if (flat)
            return 1.0;
        // The output gain belongs to the processed path, so it is applied before the mix. With no
        // bands, a gain of 2 and a mix of 0.5 the result is 0.5 + 0.5 * 2 = 1.5.
        std::complex<double> h = outputGain;
        for (int k = 0; k < count; ++k)
            h *= vesksuite::bandResponse (bands[(size_t) k], frequency, rate);
        // The sum is made on complex values, so a phase shift in the bands can cancel part of the
        // dry signal, which a sum of magnitudes would not show.
        return (1.0 - mix) + mix * h;
    }
};

bool View::CurveState::operator== (const CurveState& other) const noexcept
{
    // Whatever changes the picture of the curves has to be compared here, or refreshDisplay and
    // paint keep showing the old picture. The view's size is left out because resized drops the
    // pictures and paint compares their dimensions.
    return values == other.values && bands == other.bands && bypassed == other.bypassed && selected == other.selected
           && hovered == other.hovered && rate == other.rate;
}

// The work buffers get their sizes here, and updateSpectrum indexes them up to fftSize and
// binCount without resizing.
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
    // The same floor that updateSpectrum decays to, so an idle view starts at rest.
    spectrumDb.fill (-100.0f);
    // A Hann window: 0 at both ends and 1 in the middle, which keeps a tone from smearing over
    // distant bins when its period does not fit the block.
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (fftSize - 1)));
    updateSpectrum();
}

View::~View()
{
    // A view closed in the middle of a drag still has gestures open, and each begin needs its end.
    endAllGestures();
}

//==============================================================================
void View::updateSpectrum()
{
    // A block of digital silence has no power in any bin: its levels are the
    // floor, without a transform.
    static const auto silenceLevel = (float) (10.0 * std::log10 (1e-10));
    // Kept to tell at the end whether any level changed, whichever of the paths below changed it.
    const auto before = spectrumDb;
    int blocks = 0;
    // The limit bounds the work of one tick; whole blocks beyond it stay queued for the next.
    for (; blocks < maxBlocksPerTick; ++blocks)
    {
        const auto read = processor.fifoRead.load (std::memory_order_relaxed);
        const auto written = processor.fifoWrite.load (std::memory_order_acquire);
        // The counters run on and are reduced to a slot only when indexing, so their difference is
        // the number of frames waiting. Less than a full block is left in place until it has
        // filled up.
        if (written - read < (std::uint32_t) fftSize)
            break;

        bool silent = true;
        for (std::uint32_t k = 0; k < (std::uint32_t) fftSize; ++k)
        {
            const auto& frame = processor.analysisFifo[(read + k) % veskplugin::Processor::analysisCapacity];
            block[k] = { frame.left, frame.right };
            silent = silent && frame.left == 0.0f && frame.right == 0.0f;
        }
        // The frames are copied: the audio thread may now write over them.
        processor.fifoRead.store (read + (std::uint32_t) fftSize, std::memory_order_release);

        // Each bin falls by the same 4 dB a transform of silence would give, down to 10 * log10
        // (1e-10) = -100 dB.
        if (silent)
        {
            for (auto& level : spectrumDb)
                level = std::max (level - 4.0f, silenceLevel);
            // The loop still counts this block, so the slower decay for a tick without audio is
            // not added on top.
            continue;
        }

        // Both channels add their power into the same bins, so the sum must start from zero for
        // each block.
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
                // The factor is a constant and does not follow fftSize. A steady tone's bin power
                // grows with the square of the transform length, so another length needs another
                // factor.
                power[(size_t) k] += (re * re + im * im) * 8.0 / 4194304.0;
            }
        }
        for (int k = 0; k < binCount; ++k)
        {
            // The lower bound keeps the logarithm away from zero and puts the floor at -100 dB.
            const auto level = (float) (10.0 * std::log10 (std::max (power[(size_t) k], 1e-10)));
            // Rises at once and falls by at most 4 dB per block: from -30 dB, a new level of -50
            // shows as -34, while a new level of -10 shows as -10.
            spectrumDb[(size_t) k] = std::max (spectrumDb[(size_t) k] - 4.0f, level);
        }
    }

    // No full block came in this tick, as when the host has stopped. The picture then sinks by 1.5
    // dB a tick to the floor instead of freezing.
    if (blocks == 0)
        for (auto& level : spectrumDb)
            level = std::max (level - 1.5f, -100.0f);
    // Added to the flag rather than assigned, because a change not yet handled by refreshDisplay
    // must survive a later call that changes nothing.
    spectrumMoved = spectrumMoved || spectrumDb != before;
}

void View::timerCallback()
{
    if (! showing (*this))
    {
        // What arrives while hidden would be stale when the view shows again; the
        // audio thread only ever drops frames, so taking them all is safe.
        processor.fifoRead.store (processor.fifoWrite.load (std::memory_order_acquire), std::memory_order_release);
        // This tick repaints nothing, so the record of repainted areas must not keep the previous
        // tick's.
        lastRepaint.clear();
        return;
    }
    updateSpectrum();
    refreshDisplay();
}

void View::refreshDisplay()
{
    // Cleared before the early returns, so after a tick at rest the record is empty.
    lastRepaint.clear();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // At rest (nothing new in the spectrum, no value moved) there is nothing to
    // work out.
    const bool curvesMoved = ! curvesValid || ! (currentCurveState() == shownCurves);
    // The size differs after a resize, which empties the shown columns, and columnsBehind keeps
    // the work going for edges that the tolerance held back.
    if (! curvesMoved && ! spectrumMoved && ! columnsBehind && shownColumns.size() == (size_t) columnCount())
        return;
    computeSpectrumColumns (nextColumns);
    // While the spectrum moves, an edge that moved less than the tolerance waits;
    // once it rests, what is left is drawn where it belongs.
    const float tolerance = spectrumMoved ? moveTolerance : 0.0f;
    // Both flags are reset before the comparison below, which may set columnsBehind again for the
    // next tick.
    spectrumMoved = false;
    columnsBehind = false;
    // A curve or node may have moved anywhere, and columns of another count cannot be compared one
    // to one, so either case repaints the whole view.
    if (curvesMoved || shownColumns.size() != nextColumns.size())
    {
        shownColumns = nextColumns;
        lastRepaint.add (getLocalBounds());
        repaint();
        return;
    }

    // Only the band of the plot where the top edge moved, from its highest to its
    // lowest point before and after, as one rectangle: a clip of many small ones
    // costs the renderer more than the pixels it saves.
    const auto plot = plotArea();
    const int columns = (int) nextColumns.size();
    // Starts as an empty range: if no column moves, last stays below first and nothing is
    // repainted.
    int first = columns, last = -1;
    // y grows downwards, so the highest point is the smallest y. Each starts at the opposite edge
    // of the plot so that the first moved column replaces it.
    float high = plot.getBottom(), low = plot.getY();
    for (int j = 0; j < columns; ++j)
    {
        const float before = shownColumns[(size_t) j], after = nextColumns[(size_t) j];
        if (std::abs (before - after) <= tolerance)
        {
            // A held-back column may still lie between first and last and be copied below. The
            // flag then costs one more pass, which finds no difference and clears it.
            columnsBehind = columnsBehind || before != after;
            continue;
        }
        first = juce::jmin (first, j);
        last = j;
        high = juce::jmin (high, before, after);
        low = juce::jmax (low, before, after);
    }
    if (last >= first)
    {
        // The two extra units take in the thickness of the edge line and the segments that join a
        // moved column to its neighbours.
        const auto band = juce::Rectangle<float>::leftTopRightBottom (plot.getX() + (float) first - 2.0f, high - 2.0f,
                                                                      plot.getX() + (float) last + 2.0f, low + 2.0f)
                              .getSmallestIntegerContainer();
        lastRepaint.add (band);
        repaint (band);
        // Only the repainted columns show their new level; the others keep what
        // they show, so that a slow drift, less than the tolerance at each tick,
        // still adds up to a repaint.
        std::copy (nextColumns.begin() + first, nextColumns.begin() + last + 1, shownColumns.begin() + first);
    }
}

void View::resized()
{
    // The pictures and columns belong to the old size. Clearing curvesValid makes the next tick
    // repaint everything, and the empty columns are filled again by that tick or by paintSpectrum,
    // whichever comes first.
    backdrop = {};
    curves = {};
    curvesValid = false;
    shownColumns.clear();
}

//==============================================================================
float View::parameterValue (int position) const
{
    // Accepts -1, the mark for no parameter, and gives 0. mouseDown relies on this when a node has
    // no gain or no frequency.
    if (position < 0 || position >= descriptor.parameterCount)
        return 0.0f;
    const auto* value = parameters.getRawParameterValue (descriptor.parameters[position].id);
    return value != nullptr ? value->load() : descriptor.parameters[position].defaultValue;
}

double View::sampleRate() const
{
    const double rate = processor.currentSampleRate.load();
    // Filter designs and the frequency axis divide by the rate, so a zero, negative or non-finite
    // one is replaced before it can reach them.
    return std::isfinite (rate) && rate > 0.0 ? rate : 48000.0;
}

bool View::bypassed() const
{
    const auto* bypass = parameters.getRawParameterValue (veskplugin::bypassParameterId);
    return bypass != nullptr && bypass->load() > 0.5f;
}

View::CurveState View::currentCurveState() const
{
    CurveState state;
    // Bounded by the array as well as by the descriptor, since the state has room for
    // maxParameters values.
    for (int n = 0; n < descriptor.parameterCount && n < vesksuite::maxParameters; ++n)
        state.values[(size_t) n] = parameterValue (n);
    // The live gains of the dynamic bells move without any parameter moving. Comparing them too is
    // what makes the active curve redraw as the audio plays.
    if (productId == 17)
        for (int band = 0; band < 4; ++band)
            state.bands[(size_t) band] = processor.bandValues[(size_t) band].load();
    state.bypassed = bypassed();
    state.selected = selectedNode;
    state.hovered = hoveredNode;
    state.rate = sampleRate();
    return state;
}

//==============================================================================
juce::Rectangle<float> View::plotArea() const noexcept
{
    const float s = scale();
    // At scale 1 a view 990 wide has its plot from x = 42 to 948, which is 906 wide. The lower
    // bound on the bottom edge keeps the plot at least one unit high in a very low view, as
    // mouseDrag divides by the height.
    return juce::Rectangle<float>::leftTopRightBottom (sideMargin * s, topMargin * s, (float) getWidth() - sideMargin * s,
                                                       juce::jmax (topMargin * s + 1.0f, (float) getHeight() - bottomMargin * s));
}

juce::Rectangle<float> View::frequencyLabelRow() const noexcept
{
    const float s = scale();
    return { 0.0f, plotArea().getBottom() + 3.0f * s, (float) getWidth(), 15.0f * s };
}

juce::Rectangle<float> View::hintRow() const noexcept
{
    const float s = scale();
    return { 12.0f * s, (float) getHeight() - 20.0f * s, (float) getWidth() - 24.0f * s, 16.0f * s };
}

double View::topFrequency() const
{
    // Stays below half the sample rate: 44100 Hz gives 19845 Hz, while 48000 Hz would give 21600
    // and is held to 20000.
    return std::min (0.45 * sampleRate(), 20000.0);
}

float View::xForFrequency (double frequency) const
{
    const auto plot = plotArea();
    const double fTop = topFrequency();
    // Frequencies outside the axis are placed on its edge, so a node whose band lies beyond the
    // plot can still be seen and grabbed.
    const double r = juce::jlimit ((double) lowestFrequency, fTop, frequency) / lowestFrequency;
    // Equal ratios take equal widths. With the top at 20000 Hz, 632 Hz is about 31.6 times the
    // lowest and lands in the middle.
    return plot.getX() + (float) (plot.getWidth() * std::log (r) / std::log (fTop / lowestFrequency));
}

double View::frequencyForX (float x) const
{
    const auto plot = plotArea();
    // The inverse of xForFrequency, with positions outside the plot held to its ends: t = 0.5
    // gives 20 * sqrt (1000), about 632 Hz.
    const double t = juce::jlimit (0.0, 1.0, (double) (x - plot.getX()) / (double) plot.getWidth());
    return lowestFrequency * std::pow (topFrequency() / lowestFrequency, t);
}

float View::yForGain (double gainDb) const
{
    const auto plot = plotArea();
    // +12 dB lies a quarter of the height above the centre, as 12 / 48 = 0.25. Nothing is clamped
    // here; callers pass gains already limited by gainOf or the grid.
    return plot.getCentreY() - (float) (plot.getHeight() * gainDb / gainSpan);
}

//==============================================================================
int View::designBands (std::array<float, vesksuite::maxParameters>& values,
                       std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands>& designs) const
{
    // Positions the product does not use read as zero in the engine's design code.
    values.fill (0.0f);
    for (int n = 0; n < descriptor.parameterCount; ++n)
        values[(size_t) n] = parameterValue (n);
    if (productId != 17)
        return vesksuite::equaliserBands (productId, values.data(), designs.data());
    // The bell's index is also the position of its range parameter, so each bell is designed at
    // its full range. designCurve swaps in the live gains where the active response is wanted.
    for (int bell = 0; bell < 4; ++bell)
        designs[(size_t) bell] = vesksuite::dynamicBell (bell, values.data(), (double) values[(size_t) bell]);
    return 4;
}

View::Chain View::designCurve (int curve) const
{
    Chain chain;
    if (bypassed())
    {
        chain.flat = true;
        return chain;
    }

    std::array<float, vesksuite::maxParameters> values;
    std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands> designs;
    int count = designBands (values, designs);
    int first = 0;
    // The frequency and width of each bell stay as designed; its gain is the part that the audio
    // changes.
    if (productId == 17 && curve == 1) // the bells as the audio has them now
        for (int bell = 0; bell < 4; ++bell)
            designs[(size_t) bell].gainDb = (double) processor.bandValues[(size_t) bell].load();
    if (productId == 18) // mid shelves, then side shelves
    {
        // Curve 0 takes designs 0 and 1, any other curve designs 2 and 3. Both are stored from
        // index 0 of the chain, so that response can run from 0 to count.
        first = curve == 0 ? 0 : 2;
        count = 2;
    }

    const double rate = sampleRate();
    for (int k = 0; k < count; ++k)
        chain.bands[(size_t) k] = vesksuite::designBand (designs[(size_t) (first + k)], rate);
    chain.count = count;

    const auto output = vesksuite::equaliserOutput (productId);
    // A negative position means the product has no such control and leaves the factor at 1.
    // Otherwise dB become a linear factor: +6 dB gives 10^0.3, about 2.
    if (output.outputParameter >= 0)
        chain.outputGain = (double) std::pow (10.0f, 0.05f * values[(size_t) output.outputParameter]);
    // The parameter is a percentage, so 25 becomes 0.25.
    if (output.mixParameter >= 0)
        chain.mix = (double) values[(size_t) output.mixParameter] / 100.0;
    return chain;
}

double View::curveGainDb (int curve, double frequency) const
{
    // Designs the whole chain at each call. A loop over many frequencies should call designCurve
    // once and reuse the result, as paintCurves does.
    return gainOf (designCurve (curve).response (frequency, sampleRate()));
}

double View::gainOf (std::complex<double> response) noexcept
{
    const double magnitude = std::abs (response);
    // The test comes before the logarithm, which has no finite value at zero. The limits match the
    // plot's edges, so deep notches run along the bottom.
    return magnitude <= 1e-8 ? -24.0 : juce::jlimit (-24.0, 24.0, 20.0 * std::log10 (magnitude));
}

double View::gainSlope (int n) const
{
    std::array<float, vesksuite::maxParameters> values;
    std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands> designs;
    const int count = designBands (values, designs);
    if (n < 0 || n >= count)
        return 0.0;
    // The sign tells which way the parameter runs. A shelf with a gainScale of -1 gives -0.5:
    // raising its parameter by 2 dB lowers the node by 1 dB. The same n indexes designs and nodes,
    // so both lists must be in the same order.
    return slopeOf (designs[(size_t) n].type) * (double) nodes[(size_t) n].gainScale;
}

juce::Point<float> View::nodeTarget (int n) const
{
    std::array<float, vesksuite::maxParameters> values;
    std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands> designs;
    const int count = designBands (values, designs);
    if (n < 0 || n >= count)
        return {};
    // The band's own response at its own frequency, as the engine designs it.
    const double rate = sampleRate();
    const auto& design = designs[(size_t) n];
    // Held inside the range where the response is measured, since a band scaled by a shared
    // frequency parameter may be set above it.
    const double frequency = juce::jlimit (5.0, 0.45 * rate, design.frequency);
    const auto band = vesksuite::designBand (design, rate);
    // The height is measured, not read from the gain parameter: a shelf of +12 dB puts its node
    // near +6 dB, where its own curve passes.
    return { xForFrequency (frequency), yForGain (gainOf (vesksuite::bandResponse (band, frequency, rate))) };
}

std::vector<juce::Point<float>> View::placeNodes() const
{
    const int count = (int) nodes.size();
    std::vector<juce::Point<float>> placed ((size_t) count);
    for (int n = 0; n < count; ++n)
        placed[(size_t) n] = nodeTarget (n);

    // Nodes that would cover each other stand side by side around the first one's
    // place; the node being dragged keeps where it was grabbed and stands alone.
    const bool dragging = selectedNode >= 0 && ! gestureParameters.empty();
    // A little more than one diameter, so nodes standing side by side do not touch.
    const float apart = nodeDiameter * 1.2f * scale();
    std::vector<int> group;
    std::vector<bool> done ((size_t) count, false);
    for (int n = 0; n < count; ++n)
    {
        if (done[(size_t) n])
            continue;
        if (dragging && n == selectedNode)
        {
            // The offset was taken when the node was grabbed. Without it a node that stood beside
            // others would jump to its true place as soon as the drag began.
            placed[(size_t) n] += drag.drawnOffset;
            continue;
        }
        // Copied, because the loop below overwrites this entry. Nodes not yet done still hold
        // their true places, so the distance test never sees a shifted one.
        const auto anchor = placed[(size_t) n];
        group.clear();
        // Starts at n itself, whose distance is zero, so a node standing alone forms a group of
        // one. Members are compared with the first node and not with each other.
        for (int m = n; m < count; ++m)
            if (! done[(size_t) m] && ! (dragging && m == selectedNode)
                && placed[(size_t) m].getDistanceFrom (anchor) < nodeDiameter * scale())
            {
                group.push_back (m);
                done[(size_t) m] = true;
            }
        // Spread evenly about the anchor: one node stays put, two move half a step each way, three
        // take -1, 0 and +1 steps.
        for (int k = 0; k < (int) group.size(); ++k)
            placed[(size_t) group[(size_t) k]] = anchor.translated (((float) k - 0.5f * (float) (group.size() - 1)) * apart, 0.0f);
    }
    return placed;
}

juce::Point<float> View::nodePosition (int n) const
{
    if (n < 0 || n >= (int) nodes.size())
        return {};
    // All nodes are placed even for one, since a node's place depends on which others stand close
    // to it.
    return placeNodes()[(size_t) n];
}

int View::nodeAt (juce::Point<float> position) const
{
    // Uses the places as drawn, so a click hits the node the user sees rather than the point on
    // the curve it stands for.
    const auto placed = placeNodes();
    int best = -1;
    float bestDistance = 24.0f * scale();
    for (int n = 0; n < (int) placed.size(); ++n)
    {
        const float distance = placed[(size_t) n].getDistanceFrom (position);
        // The start value is the reach of the mouse: outside 24 design units there is no hit and
        // -1 is returned. At equal distance the lower number wins.
        if (distance < bestDistance)
        {
            best = n;
            bestDistance = distance;
        }
    }
    return best;
}

juce::Colour View::nodeColour (int node)
{
    float hue = 0.09f + 0.155f * (float) node;
    // Keeps the hue in 0 to 1 for any node number: node 6 comes to 1.02 and wraps to 0.02.
    hue -= std::floor (hue);
    return juce::Colour::fromHSV (hue, 0.65f, 0.98f, 1.0f);
}

//==============================================================================
float View::spectrumAt (double lowFrequency, double highFrequency, double rate) const
{
    // Where a unit of the axis spans several bins, the loudest of them (no peak
    // falls between two units); where a bin spans several units, the level
    // between its neighbours, so the low end is a line and not a staircase.
    const double lowBin = lowFrequency * fftSize / rate;
    const double highBin = highFrequency * fftSize / rate;
    if (highBin - lowBin >= 1.0)
    {
        // Rounded inwards, to bins that lie within the span: 3.4 to 5.1 takes bins 4 and 5. A span
        // of at least one bin holds at least one whole number. Bin 0, the constant part of the
        // signal, is left out by the clamp.
        const int first = juce::jlimit (1, binCount - 1, (int) std::ceil (lowBin));
        const int last = juce::jlimit (1, binCount - 1, (int) std::floor (highBin));
        float level = spectrumDb[(size_t) first];
        for (int k = first + 1; k <= last; ++k)
            level = std::max (level, spectrumDb[(size_t) k]);
        return level;
    }
    const double centre = juce::jlimit (1.0, (double) (binCount - 1), 0.5 * (lowBin + highBin));
    // Leaves room for the neighbour at below + 1, even when centre is the last bin; t is then 1
    // and gives that bin's level. Elsewhere 7.25 gives bin 7 plus a quarter of the step to bin 8.
    const int below = juce::jmin ((int) centre, binCount - 2);
    const auto t = (float) (centre - below);
    return spectrumDb[(size_t) below] + t * (spectrumDb[(size_t) below + 1] - spectrumDb[(size_t) below]);
}

int View::columnCount() const noexcept
{
    // One more than the units of width, as both ends need a point: a plot 906 wide has 907
    // columns. There are never fewer than two, so the span that computeSpectrumColumns divides by
    // is not zero.
    return juce::jmax (1, (int) plotArea().getWidth()) + 1;
}

void View::computeSpectrumColumns (std::vector<float>& columns) const
{
    const auto plot = plotArea();
    const int count = columnCount();
    const double rate = sampleRate();
    const double top = topFrequency();
    // Each column's span of frequencies depends only on the width and the rate.
    if (columnSpans.size() != (size_t) count || spansRate != rate || spansTop != top)
    {
        const int span = count - 1;
        const double ratio = top / lowestFrequency;
        columnSpans.resize ((size_t) count);
        // Each column covers half a unit on either side of its place, so neighbouring spans meet
        // and no frequency between them is skipped.
        for (int j = 0; j < count; ++j)
            columnSpans[(size_t) j] = { lowestFrequency * std::pow (ratio, (j - 0.5) / span),
                                        lowestFrequency * std::pow (ratio, (j + 0.5) / span) };
        spansRate = rate;
        spansTop = top;
    }
    columns.resize ((size_t) count);
    for (int j = 0; j < count; ++j)
    {
        const float level = spectrumAt (columnSpans[(size_t) j].first, columnSpans[(size_t) j].second, rate);
        // The level as a share of the height above the floor: -48 dB gives 0.5, the middle of the
        // plot, on the same line as 0 dB of gain.
        const float rise = (float) ((level - spectrumFloor) / -spectrumFloor) * plot.getHeight();
        columns[(size_t) j] = juce::jlimit (plot.getY(), plot.getBottom(), plot.getBottom() - rise);
    }
}

//==============================================================================
void View::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // Pictures at the screen's own pixels, so they stay sharp on dense screens.
    const float pixels = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int pictureWidth = juce::roundToInt ((float) getWidth() * pixels);
    const int pictureHeight = juce::roundToInt ((float) getHeight() * pixels);
    const auto fit = [&] (juce::Image& picture)
    { return picture.isValid() && picture.getWidth() == pictureWidth && picture.getHeight() == pictureHeight; };
    // The pictures are larger than the view by this factor, so drawing them back at its inverse
    // puts one picture pixel on one screen pixel.
    const auto toView = juce::AffineTransform::scale (1.0f / pixels);

    // The top frequency follows the sample rate and shifts the frequency grid, so a new rate needs
    // a new backdrop even at the same size.
    if (! fit (backdrop) || backdropTop != topFrequency() || pictureScale != pixels)
    {
        backdrop = juce::Image (juce::Image::ARGB, pictureWidth, pictureHeight, true);
        backdropTop = topFrequency();
        juce::Graphics bg (backdrop);
        bg.addTransform (juce::AffineTransform::scale (pixels));
        paintBackdrop (bg);
        // The curves share the backdrop's frequency axis, so they are drawn again with it.
        curvesValid = false;
    }
    // Taken before the curves are drawn. If a value moves while paintCurves runs, the stored state
    // is the older one, and the next tick sees a difference and draws again.
    const auto state = currentCurveState();
    if (! fit (curves) || ! curvesValid || ! (state == shownCurves) || pictureScale != pixels)
    {
        curves = juce::Image (juce::Image::ARGB, pictureWidth, pictureHeight, true);
        {
            // The inner scope ends this context before drawnBounds reads the pixels, so that the
            // drawing has reached the image.
            juce::Graphics layer (curves);
            layer.addTransform (juce::AffineTransform::scale (pixels));
            paintCurves (layer);
        }
        // From picture pixels to view units, rounded outwards so that no drawn edge is clipped
        // off.
        curvesBounds = drawnBounds (curves).toFloat().transformedBy (toView).getSmallestIntegerContainer();
        shownCurves = state;
        curvesValid = true;
        ++curveRenders;
    }
    // Set after both tests above, since each of them compares it with the present scale.
    pictureScale = pixels;

    g.drawImageTransformed (backdrop, toView);
    paintSpectrum (g);
    // The curves and nodes cover a small part of the plot: only that part of
    // their picture is drawn over the spectrum.
    if (g.clipRegionIntersects (curvesBounds))
    {
        // Restores the clip afterwards, so the narrower region does not reach later drawing.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (curvesBounds);
        g.drawImageTransformed (curves, toView);
    }
}

juce::RectangleList<int> View::opaqueArea() const
{
    // The backdrop is a rounded rectangle: all but its corners.
    const int corner = (int) std::ceil (cornerRadius * scale());
    // Two crossed rectangles leave out the four corner squares. With a corner of 8, a view of 100
    // by 50 gives 84 by 50 and 100 by 34. The corner is rounded up so that no transparent pixel is
    // claimed as opaque.
    juce::RectangleList<int> area (getLocalBounds().reduced (corner, 0));
    area.add (getLocalBounds().reduced (0, corner));
    return area;
}

juce::Rectangle<int> View::drawnBounds (const juce::Image& picture)
{
    // Other formats are not scanned, because the loop below reads an alpha byte at the offset used
    // by ARGB pixels; their whole area counts as drawn.
    if (! picture.isValid() || picture.getFormat() != juce::Image::ARGB)
        return picture.getBounds();
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    // Starts inside out, so the first visible pixel sets all four sides, and a picture with none
    // is recognised by right being less than left.
    int left = picture.getWidth(), right = -1, top = picture.getHeight(), bottom = -1;
    for (int y = 0; y < picture.getHeight(); ++y)
    {
        const auto* line = pixels.getLinePointer (y) + juce::PixelARGB::indexA;
        for (int x = 0; x < picture.getWidth(); ++x)
            if (line[x * pixels.pixelStride] != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    }
    // The right and bottom sides are exclusive, so a single pixel still gives a rectangle of 1 by
    // 1.
    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

void View::paintSpectrum (juce::Graphics& g) const
{
    const auto plot = plotArea();
    // Happens when a paint comes after a resize but before the next tick. The cast lets this const
    // method fill the member; it is valid as long as the view itself is not a const object.
    if (shownColumns.empty())
        computeSpectrumColumns (const_cast<std::vector<float>&> (shownColumns));
    const int columns = (int) shownColumns.size();

    // Only the part of the edge that the repaint needs.
    const auto clip = g.getClipBounds();
    // Two columns more than the clip on either side, so that a partial repaint joins the untouched
    // part of the edge without a gap.
    const int first = juce::jlimit (0, columns - 1, (int) std::floor ((float) clip.getX() - plot.getX()) - 2);
    const int last = juce::jlimit (0, columns - 1, (int) std::ceil ((float) clip.getRight() - plot.getX()) + 2);
    // A single column has no segment to draw, and a clip above or below the plot needs none.
    if (first >= last || (float) clip.getBottom() < plot.getY() || (float) clip.getY() > plot.getBottom())
        return;

    juce::Path area;
    area.startNewSubPath (plot.getX() + (float) first, shownColumns[(size_t) first]);
    for (int j = first + 1; j <= last; ++j)
        area.lineTo (plot.getX() + (float) j, shownColumns[(size_t) j]);
    area.lineTo (plot.getX() + (float) last, plot.getBottom());
    area.lineTo (plot.getX() + (float) first, plot.getBottom());
    area.closeSubPath();

    // The edge as a line one unit of x at a time: each step from one column's
    // level to the next, as wide as a line; what a stroked path would cover, at a
    // fraction of its cost (the spectrum is redrawn at every tick).
    const float width = juce::jmax (1.0f, scale());
    juce::RectangleList<float> edge;
    edge.ensureStorageAllocated (last - first);
    for (int j = first; j < last; ++j)
    {
        const float a = shownColumns[(size_t) j], b = shownColumns[(size_t) j + 1];
        // From 100 to 103 with a width of 1, the rectangle covers 99.5 to 103.5. Neighbours meet
        // in x without overlapping, so the half-transparent colour is not laid on twice and
        // merging has nothing to gain.
        edge.addWithoutMerging (juce::Rectangle<float>::leftTopRightBottom (plot.getX() + (float) j, juce::jmin (a, b) - 0.5f * width,
                                                                           plot.getX() + (float) j + 1.0f, juce::jmax (a, b) + 0.5f * width));
    }

    const juce::Colour spectrumColour (0xff69aab5);
    g.setColour (spectrumColour.withAlpha (0.28f));
    g.fillPath (area);
    g.setColour (spectrumColour.withAlpha (0.55f));
    g.fillRectList (edge);
}

void View::paintCurves (juce::Graphics& g) const
{
    const float s = scale();
    const auto plot = plotArea();
    const double rate = sampleRate();
    const float step = 2.0f * s;

    const auto tracePath = [&] (auto&& gainAt)
    {
        juce::Path path;
        // The small allowance keeps the point at the right edge when the repeated additions
        // overshoot it by a rounding error.
        for (float x = plot.getX(); x <= plot.getRight() + 0.01f; x += step)
        {
            const float y = yForGain (gainAt (frequencyForX (x)));
            // An exact comparison works here, since the loop starts from this very value.
            if (x == plot.getX())
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    };

    // Each band on its own, thin in its node's colour; the chosen band filled.
    if (! bypassed())
    {
        std::array<float, vesksuite::maxParameters> values;
        std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands> designs;
        // Limited to the nodes, whose numbers give the colours. The response curves below take
        // their bands from designCurve and are not limited by this.
        const int count = juce::jmin (designBands (values, designs), (int) nodes.size());
        const float zero = yForGain (0.0);
        for (int k = 0; k < count; ++k)
        {
            const auto band = vesksuite::designBand (designs[(size_t) k], rate);
            auto path = tracePath ([&] (double f) { return gainOf (vesksuite::bandResponse (band, f, rate)); });
            const auto colour = nodeColour (k);
            if (k == selectedNode || k == hoveredNode)
            {
                juce::Path area (path);
                // Runs back along the 0 dB line, so the filling lies between the curve and zero,
                // above it for a boost and below it for a cut.
                area.lineTo (plot.getRight(), zero);
                area.lineTo (plot.getX(), zero);
                area.closeSubPath();
                g.setColour (colour.withAlpha (0.16f));
                g.fillPath (area);
            }
            g.setColour (colour.withAlpha (0.45f));
            g.strokePath (path, juce::PathStrokeType (s));
        }
    }

    // Response curves: the sum of every band, output and mix included.
    for (int curve = 0; curve < curveCount(); ++curve)
    {
        // Designed once per curve and then evaluated at each x, as designing does not depend on
        // the frequency drawn.
        const auto chain = designCurve (curve);
        auto path = tracePath ([&] (double f) { return gainOf (chain.response (f, rate)); });
        g.setColour (curve == 0 ? juce::Colour (0xffefc478) : juce::Colour (0xff82d9cf));
        g.strokePath (path, juce::PathStrokeType ((curve == 0 ? 2.0f : 2.5f) * s));
    }

    // Nodes; one drawn apart from its place has a thin line back to it.
    const auto placed = placeNodes();
    const float d = nodeDiameter * s;
    g.setFont (juce::Font (10.0f * s, juce::Font::bold));
    for (int n = 0; n < (int) placed.size(); ++n)
    {
        const auto centre = placed[(size_t) n];
        const auto target = nodeTarget (n);
        // Below half a unit the node covers its own place and a line would not show. A node
        // dragged with an offset gets its line too.
        if (centre.getDistanceFrom (target) > 0.5f)
        {
            g.setColour (nodeColour (n).withAlpha (0.8f));
            g.drawLine ({ target, centre }, s);
            g.fillEllipse (juce::Rectangle<float> (3.0f * s, 3.0f * s).withCentre (target));
        }
        const auto dot = juce::Rectangle<float> (d, d).withCentre (centre);
        // The chosen node has a stronger ring of the same size below, so the faint one is skipped
        // for it.
        if (n == hoveredNode && n != selectedNode)
        {
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            g.drawEllipse (dot.expanded (3.0f * s), s);
        }
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillEllipse (dot.expanded (s));
        g.setColour (nodeColour (n));
        g.fillEllipse (dot);
        if (n == selectedNode)
        {
            g.setColour (juce::Colours::white);
            g.drawEllipse (dot.expanded (3.0f * s), 1.5f * s);
        }
        g.setColour (juce::Colours::black);
        g.drawText (juce::String (n + 1), dot, juce::Justification::centred);
    }

    // The values of the node under the mouse (or being dragged), top right.
    const int shown = hoveredNode >= 0 ? hoveredNode : selectedNode;
    if (shown >= 0)
    {
        g.setColour (nodeColour (shown));
        g.setFont (juce::Font (11.0f * s, juce::Font::bold));
        g.drawText (nodeReadout (shown), juce::Rectangle<float> (14.0f * s, 5.0f * s, (float) getWidth() - 56.0f * s, 18.0f * s),
                    juce::Justification::centredRight);
    }
}

void View::paintBackdrop (juce::Graphics& g) const
{
    const float s = scale();
    const float width = (float) getWidth();
    const auto plot = plotArea();
    const double fTop = topFrequency();
    const juce::Colour labelColour (0xffb0bec5);

    g.setColour (juce::Colour (0xff0d151b));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius * s);

    // Frequency grid, its labels in their own row under the plot.
    const auto labels = frequencyLabelRow();
    g.setFont (juce::Font (11.0f * s));
    for (int f : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        // xForFrequency would put a higher frequency on the right edge under a wrong label. At
        // 44100 Hz the axis ends at 19845 Hz, so the 20000 line is left out.
        if (f > fTop)
            continue;
        // Whole units keep the thin lines from blurring over two.
        const float x = std::floor (xForFrequency (f));
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.fillRect (x, plot.getY(), juce::jmax (1.0f, s), plot.getHeight());
        g.setColour (labelColour);
        g.drawText (frequencyLabel (f), juce::Rectangle<float> (x - 18.0f * s, labels.getY(), 36.0f * s, labels.getHeight()),
                    juce::Justification::centred);
    }

    // Gain grid with its scale on the left (kept clear of nodes at the plot's
    // edge), and the spectrum's dBFS scale on the right.
    for (int step = 0; step < 5; ++step)
    {
        const int gain = -24 + 12 * step;
        const float y = std::floor (yForGain (gain));
        g.setColour (juce::Colours::white.withAlpha (gain == 0 ? 0.25f : 0.08f));
        g.fillRect (plot.getX(), y, plot.getWidth(), juce::jmax (1.0f, s));
        g.setColour (labelColour);
        g.drawText (juce::String (gain), juce::Rectangle<float> (0.0f, y - 7.0f * s, plot.getX() - 10.0f * s, 14.0f * s),
                    juce::Justification::centredRight);
        // The same five lines serve both scales: step 2 is 0 dB of gain on the left and -48 dBFS
        // on the right.
        g.drawText (juce::String (-96 + 24 * step),
                    juce::Rectangle<float> (plot.getRight() + 5.0f * s, y - 7.0f * s, 35.0f * s, 14.0f * s),
                    juce::Justification::centredLeft);
    }

    g.setColour (juce::Colour (0xffd5e1e5));
    g.setFont (juce::Font (11.0f * s));
    const char* title = productId == 17   ? "DYNAMIC EQ  /  gold: range  |  teal: active response"
                        : productId == 18 ? "MID / SIDE EQ  /  gold: mid  |  teal: side"
                                          : "SPECTRUM EQ  /  gold: filter response";
    g.drawText (title, juce::Rectangle<float> (14.0f * s, 5.0f * s, width - 28.0f * s, 18.0f * s), juce::Justification::centredLeft);
    g.drawFittedText (nodeHint (productId), hintRow().toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}

juce::String View::nodeReadout (int n) const
{
    std::array<float, vesksuite::maxParameters> values;
    std::array<vesksuite::BandDesign, vesksuite::maxEqualiserBands> designs;
    // Just the upper end is checked, so callers must pass n of zero or more, as paintCurves does.
    if (n >= designBands (values, designs))
        return {};
    const auto& node = nodes[(size_t) n];
    const double frequency = designs[(size_t) n].frequency;
    juce::String text = juce::String (n + 1) + ":  "
                        + (frequency < 1000.0 ? juce::String (frequency, 0) + " Hz" : juce::String (frequency / 1000.0, 2) + " kHz");
    if (node.gainParameter >= 0)
    {
        // Shown as the curve moves: a cut parameter of 6 with a scale of -1 reads -6.0 dB.
        const double gain = parameterValue (node.gainParameter) * node.gainScale;
        text << "   " << (gain > 0.0 ? "+" : "") << juce::String (gain, 1) << " dB";
    }
    // Labelled with the parameter's own name, because its meaning differs between products, such
    // as a slope or a resonance.
    if (node.qParameter >= 0)
        text << "   " << descriptor.parameters[node.qParameter].name << " " << juce::String (parameterValue (node.qParameter), 2);
    return text;
}

void View::mouseMove (const juce::MouseEvent& event)
{
    const int hit = nodeAt (event.position);
    // Repaints just when the node under the mouse changes. The hovered node is part of the curve
    // state, so each such repaint also draws the curves picture anew.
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
    // The one range check for the writing methods: a position of -1 ends here as null, and
    // beginGesture, endAllGestures and setParameter all skip a null parameter.
    if (position < 0 || position >= descriptor.parameterCount)
        return nullptr;
    return parameters.getParameter (descriptor.parameters[position].id);
}

void View::beginGesture (int position)
{
    auto* parameter = parameterAt (position);
    // A parameter already in the list is not begun twice, so the single end in endAllGestures
    // matches it.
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
    // Emptying the list also ends the drag for placeNodes and mouseDrag, which both test it.
    gestureParameters.clear();
}

void View::setParameter (int position, double plainValue)
{
    auto* parameter = parameterAt (position);
    // A NaN would pass through the clamp below, so it is refused here. The parameter being found
    // also proves that position is a valid index for the descriptor.
    if (parameter == nullptr || ! std::isfinite (plainValue))
        return;
    const auto& spec = descriptor.parameters[position];
    const auto clamped = (float) juce::jlimit ((double) spec.minimum, (double) spec.maximum, plainValue);
    // Hosts take values from 0 to 1, so the plain value is converted by the parameter's own range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (clamped));
}

void View::mouseDown (const juce::MouseEvent& event)
{
    // Must come before the offset is measured below, as placeNodes takes an open gesture for a
    // drag.
    endAllGestures();
    // A press on empty ground gives -1 and so clears the choice.
    selectedNode = nodeAt (event.position);
    if (selectedNode >= 0)
    {
        const auto& node = nodes[(size_t) selectedNode];
        drag.start = drag.pointer = drag.last = event.position;
        drag.startFrequency = parameterValue (node.frequencyParameter);
        drag.startGain = parameterValue (node.gainParameter);
        // Taken while no gesture is open, so nodePosition still returns the place beside its
        // neighbours. Once the gestures begin, it would return the target plus the offset of an
        // earlier drag.
        drag.drawnOffset = nodePosition (selectedNode) - nodeTarget (selectedNode);
        beginGesture (node.gainParameter);
        beginGesture (node.frequencyParameter);
    }
    repaint();
}

void View::mouseDrag (const juce::MouseEvent& event)
{
    // The list is also empty when a wheel turn or a double-click has closed the gestures; the rest
    // of that drag is then ignored.
    if (selectedNode < 0 || gestureParameters.empty())
        return;
    const auto& node = nodes[(size_t) selectedNode];

    // The drag's own travel, a tenth of it with Shift: sideways only ever moves the
    // frequency and up and down only the gain, so the node follows the pointer.
    drag.pointer += (event.position - drag.last) * (event.mods.isShiftDown() ? fineFactor : 1.0f);
    drag.last = event.position;
    // Values are worked out from the start of the drag and not step by step, so one that was
    // clamped at its limit returns to its first value when the pointer does.
    const auto travel = drag.pointer - drag.start;
    const auto plot = plotArea();

    if (node.frequencyParameter >= 0 && travel.x != 0.0f)
    {
        // A few widths of the plot reach past every range; further only clamps.
        const double widths = juce::jlimit (-4.0, 4.0, (double) travel.x / plot.getWidth());
        // A full width is the axis's whole ratio. With the top at 20000 Hz, half a width to the
        // right multiplies 100 Hz by about 31.6, to 3162 Hz. As a factor it works just as well for
        // a parameter that scales all the bands.
        setParameter (node.frequencyParameter, drag.startFrequency * std::pow (topFrequency() / lowestFrequency, widths));
    }
    const double slope = gainSlope (selectedNode);
    // Moving up is negative y. On a plot 480 high, 50 units up are 5 dB on the axis. A shelf with
    // a slope of 0.5 then needs 10 dB more, and with -0.5 it needs 10 dB less. A slope of zero
    // must not reach the division.
    if (node.gainParameter >= 0 && travel.y != 0.0f && slope != 0.0)
        setParameter (node.gainParameter, drag.startGain - (double) travel.y * gainSpan / plot.getHeight() / slope);
    repaint();
}

void View::mouseUp (const juce::MouseEvent&)
{
    // With the list empty the node is placed like the others again and may step aside from a
    // neighbour. It stays chosen.
    endAllGestures();
    repaint();
}

void View::mouseDoubleClick (const juce::MouseEvent& event)
{
    const int hit = nodeAt (event.position);
    if (hit < 0)
        return;
    // The press that belongs to the double-click has already opened gestures through mouseDown.
    endAllGestures();
    const auto& node = nodes[(size_t) hit];
    for (int position : { node.gainParameter, node.frequencyParameter, node.qParameter })
    {
        // Also refuses -1, so the index into the descriptor below is valid. For product 11, a
        // double-click on the second node resets its gain but leaves the frequency it shares with
        // the first.
        if (! ownsParameter (nodes, hit, position))
            continue;
        beginGesture (position);
        setParameter (position, descriptor.parameters[position].defaultValue);
    }
    endAllGestures();
    repaint();
}

void View::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    int target = nodeAt (event.position);
    // Away from the nodes the wheel still acts on the chosen one.
    if (target < 0)
        target = selectedNode;
    if (target < 0 || nodes[(size_t) target].qParameter < 0)
        return;
    const int q = nodes[(size_t) target].qParameter;
    endAllGestures();
    beginGesture (q);
    // Works by ratio: a delta of 1 doubles the value, 0.5 multiplies it by about 1.41 and -1
    // halves it, so equal turns up and down cancel out unless the range clamps.
    setParameter (q, parameterValue (q) * std::pow (2.0, (double) wheel.deltaY));
    // Each wheel event is a gesture of its own, since no event tells when the turning has stopped.
    endAllGestures();
    repaint();
}

} // namespace veskspectrum
