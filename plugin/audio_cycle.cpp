#include "plugin/processor.h"

#include "plugin/impulse_response.h"

#include "engines/engine_rate.h"
#include "engines/maths/exponential.h"
#include "engines/smoothing_step.h"
#include "engines/vector_paths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veskplugin
{

namespace
{
bool feedsAnalysis (int productId) noexcept { return productId >= 11 && productId <= 18; }

// A host that hands over a rate that is not finite and positive would poison the
// smoothing coefficient and the published rate; such a rate counts as 48 kHz.
double usableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0 ? rate : vesksuite::defaultEngineRate;
}

// The larger of a running peak and a magnitude; a NaN magnitude never counts.
inline float larger (float peak, float magnitude) noexcept { return peak < magnitude ? magnitude : peak; }

#if VESK_VECTOR_SSE2
// The largest of four running maxima (none of them NaN).
inline float largestLane (__m128 running) noexcept
{
    float lanes[4];
    _mm_storeu_ps (lanes, running);
    return larger (larger (lanes[0], lanes[1]), larger (lanes[2], lanes[3]));
}
#endif

// The largest magnitude among `n` samples and `peak`. Where the processor has SSE2,
// four running maxima at a time: maxps hands back its second operand when the first
// is NaN, which is larger's rule, and a maximum is the same in any order.
float peakOf (const float* x, int n, float peak) noexcept
{
    int i = 0;
#if VESK_VECTOR_SSE2
    if (n >= 4)
    {
        const auto magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto running = _mm_set1_ps (peak);
        for (; i + 4 <= n; i += 4)
            running = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + i), magnitudeBits), running);
        peak = largestLane (running);
    }
#endif
    for (; i < n; ++i)
        peak = larger (peak, std::abs (x[i]));
    return peak;
}

// The input side of a stretch: each sample of both channels kept as the dry signal
// (the engine works in place) and its magnitude taken into the channel's running
// peak, in one pass.
void keepAndPeak (const float* l, const float* r, float* dryL, float* dryR, int n, std::array<float, 2>& peaks) noexcept
{
    int i = 0;
#if VESK_VECTOR_SSE2
    if (n >= 4)
    {
        const auto magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto runningL = _mm_set1_ps (peaks[0]), runningR = _mm_set1_ps (peaks[1]);
        for (; i + 4 <= n; i += 4)
        {
            const auto vl = _mm_loadu_ps (l + i), vr = _mm_loadu_ps (r + i);
            _mm_storeu_ps (dryL + i, vl);
            _mm_storeu_ps (dryR + i, vr);
            runningL = _mm_max_ps (_mm_and_ps (vl, magnitudeBits), runningL);
            runningR = _mm_max_ps (_mm_and_ps (vr, magnitudeBits), runningR);
        }
        peaks[0] = largestLane (runningL);
        peaks[1] = largestLane (runningR);
    }
#endif
    for (; i < n; ++i)
    {
        dryL[i] = l[i];
        dryR[i] = r[i];
        peaks[0] = larger (peaks[0], std::abs (l[i]));
        peaks[1] = larger (peaks[1], std::abs (r[i]));
    }
}

// The input of `ring.size() - 1` frames ago for each of `n` frames, the ring
// holding the frames before this stretch: what a write and a read a place further
// on give frame by frame, as copies of whole runs. Returns the ring's next write
// index.
std::size_t delayThroughRing (const float* x, float* dry, int n, std::vector<float>& ring, std::size_t index) noexcept
{
    const auto size = ring.size();
    const auto frames = (std::size_t) n;
    // The first frames' dry samples are still in the ring, the oldest just past the
    // write index; the rest are this stretch's own input, `size - 1` frames back.
    const auto fromRing = std::min (frames, size - 1);
    const auto oldest = index + 1 == size ? 0 : index + 1;
    const auto beforeWrap = std::min (fromRing, size - oldest);
    std::copy_n (ring.begin() + (std::ptrdiff_t) oldest, beforeWrap, dry);
    std::copy_n (ring.begin(), fromRing - beforeWrap, dry + beforeWrap);
    std::copy_n (x, frames - fromRing, dry + fromRing);

    // The ring keeps the newest frames, each where its write would have put it.
    const auto kept = std::min (frames, size);
    const auto first = (index + frames - kept) % size;
    const auto toEnd = std::min (kept, size - first);
    std::copy_n (x + (frames - kept), toEnd, ring.begin() + (std::ptrdiff_t) first);
    std::copy_n (x + (frames - kept) + toEnd, kept - toEnd, ring.begin());
    return (index + frames) % size;
}

// The bypass mix of one stretch: one value for all of it while the mix holds
// still, one per frame while it glides.
struct HeldMix
{
    float value;
    float at (int) const noexcept { return value; }
#if VESK_VECTOR_SSE2
    __m128 four (int) const noexcept { return _mm_set1_ps (value); }
#endif
};

struct GlidingMix
{
    const float* values;
    float at (int i) const noexcept { return values[i]; }
#if VESK_VECTOR_SSE2
    __m128 four (int i) const noexcept { return _mm_loadu_ps (values + i); }
#endif
};

// The bypass mix of the engine's output with the dry signal, frame by frame, both
// channels in one pass; a sample that is not finite leaves as silence, and what
// leaves is taken into the channel's running peak. Four frames at a time where the
// processor has SSE2, the same floats.
template <typename Mix>
void mixCleanAndPeak (float* l, float* r, const float* dryL, const float* dryR, Mix mix, int n,
                      std::array<float, 2>& peaks) noexcept
{
    int i = 0;
#if VESK_VECTOR_SSE2
    if (n >= 4)
    {
        const auto magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const auto largest = _mm_set1_ps (std::numeric_limits<float>::max());
        const auto mixOne = [&] (float* wet, const float* dry, __m128 m, __m128& running)
        {
            const auto d = _mm_loadu_ps (dry + i);
            const auto y = _mm_add_ps (d, _mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (wet + i), d), m));
            const auto magnitude = _mm_and_ps (y, magnitudeBits);
            const auto finite = _mm_cmple_ps (magnitude, largest);
            _mm_storeu_ps (wet + i, _mm_and_ps (finite, y));
            running = _mm_max_ps (_mm_and_ps (finite, magnitude), running);
        };
        auto runningL = _mm_set1_ps (peaks[0]), runningR = _mm_set1_ps (peaks[1]);
        for (; i + 4 <= n; i += 4)
        {
            const auto m = mix.four (i);
            mixOne (l, dryL, m, runningL);
            mixOne (r, dryR, m, runningR);
        }
        peaks[0] = largestLane (runningL);
        peaks[1] = largestLane (runningR);
    }
#endif
    const auto mixOne = [&] (float* wet, const float* dry, float& peak)
    {
        const auto y = dry[i] + (wet[i] - dry[i]) * mix.at (i);
        wet[i] = std::abs (y) <= std::numeric_limits<float>::max() ? y : 0.0f;
        peak = larger (peak, std::abs (wet[i]));
    };
    for (; i < n; ++i)
    {
        mixOne (l, dryL, peaks[0]);
        mixOne (r, dryR, peaks[1]);
    }
}

} // namespace

float Processor::targetValue (int index) const noexcept
{
    // A restored state or preset can carry "nan"; it must never stick in the
    // smoothed values, so the default stands in for it.
    const float v = parameterValues[(size_t) index]->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : descriptor.parameters[index].defaultValue;
}

void Processor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = usableRate (newSampleRate);
    currentSampleRate.store (sampleRate);
    // Outside the supported rates every engine would run mis-tuned at the nearest
    // supported one; the audio passes through unchanged instead.
    rateSupported = vesksuite::isSupportedRate (newSampleRate);

    engine->prepare (sampleRate);

    if (productId == 53)
    {
        // An offer made for the old rate is of no use; the stored response, read
        // after the new rate was published, is what the engine gets.
        cabinetHandover.discardOffer();
        const auto stored = storedResponse();
        if (! stored.samples.empty())
        {
            const auto resampled = resampleResponse (stored.samples, stored.rate, sampleRate);
            if (! resampled.empty())
                engine->setImpulseResponse (resampled);
        }
    }

    const int latency = rateSupported ? engine->latency() : 0;
    setLatencySamples (latency);

    const auto ringSize = (size_t) juce::jmax (1, latency + 1);
    dryLeft.assign (ringSize, 0.0f);
    dryRight = dryLeft;
    dryIndex = 0;

    settleOnTargets();
    smoothingCoefficient = (float) (1.0 - vesksuite::maths::exp (-1.0 / (0.015 * sampleRate)));

    forgetNotes();
    // The engine starts unbent and the pedal up: host controller values that
    // differ from these are delivered with the first block.
    lastPitchWheel = 8192;
    lastSustainPedal = 0;

    engine->reset();
    keyboardState.reset();
    keyboardQueue.clear();
}

void Processor::settleOnTargets() noexcept
{
    for (int n = 0; n < descriptor.parameterCount; ++n)
        smoothedValues[(size_t) n] = targetValue (n);
    wetMix = bypassValue->load() > 0.5f ? 0.0f : 1.0f;
}

void Processor::releaseResources()
{
    engine->reset();
}

void Processor::reset()
{
    engine->allSoundOff();
    forgetNotes();
}

void Processor::forgetNotes() noexcept
{
    noteHeld.fill (false);
    noteSustained.fill (false);
    sustainPedal = false;
}

void Processor::deliverHostControllers()
{
    if (pitchWheelParameter == nullptr)
        return;
    const int wheel = juce::jlimit (0, 16383, juce::roundToInt (pitchWheelParameter->get() * 16383.0f));
    if (wheel != lastPitchWheel)
    {
        lastPitchWheel = wheel;
        const std::uint8_t bytes[] { 0xe0, (std::uint8_t) (wheel & 0x7f), (std::uint8_t) (wheel >> 7) };
        handleMidi (bytes, 3);
    }
    const int pedal = juce::jlimit (0, 127, juce::roundToInt (sustainPedalParameter->get() * 127.0f));
    if (pedal != lastSustainPedal)
    {
        lastSustainPedal = pedal;
        const std::uint8_t bytes[] { 0xb0, 64, (std::uint8_t) pedal };
        handleMidi (bytes, 3);
    }
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runAudio (buffer, midi, bypassValue->load() > 0.5f);
}

void Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runAudio (buffer, midi, true);
}

void Processor::runAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    // A new cabinet response comes in between two blocks, whole; one made for
    // another rate than the prepared one is passed over (a prepare has since
    // installed the stored response at its own rate).
    if (productId == 53)
        cabinetHandover.adoptOffer ([this] (PreparedResponse& next) {
            if (next.rate == sampleRate)
                engine->adoptResponse (next);
        });

    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (channels == 0)
    {
        midi.clear();
        return;
    }

    const bool instrument = vesksuite::isInstrumentProduct (productId);
    if (instrument)
    {
        buffer.clear();
        // The on-screen keyboard's notes play at the start of the block.
        keyboardQueue.drain ([this] (const std::uint8_t* data, int size) { handleMidi (data, size); });
        deliverHostControllers();
    }
    followTransport();

    if (! rateSupported)
    {
        const float peak = numSamples > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
        inputPeak.exchange (peak);
        outputPeak.exchange (peak);
        for (int channel = 0; channel < 2; ++channel)
        {
            const float channelPeak = numSamples > 0 ? buffer.getMagnitude (juce::jmin (channel, channels - 1), 0, numSamples) : 0.0f;
            inputChannelPeaks[(size_t) channel].exchange (channelPeak);
            outputChannelPeaks[(size_t) channel].exchange (channelPeak);
        }
        midi.clear();
        return;
    }

    const int count = descriptor.parameterCount;
    std::array<float, vesksuite::maxParameters> targets {};
    for (int n = 0; n < count; ++n)
        targets[(size_t) n] = targetValue (n);

    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    const float wetTarget = bypassed ? 0.0f : 1.0f;
    const bool analysis = feedsAnalysis (productId);

    auto nextEvent = midi.cbegin();
    const auto endEvent = midi.cend();

    ChannelPeaks inPeaks {}, outPeaks {};
    // The latency is fixed between prepares.
    const bool undelayed = engine->latency() == 0;

    // The frames run in stretches: the input side for the whole stretch, the engine
    // over it, then the output side. Only the engine's work depends on the frame
    // before, so the two sides run as plain loops over the stretch.
    for (int start = 0; start < numSamples; start += engineStretch)
    {
        const int n = juce::jmin (engineStretch, numSamples - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : stretchRight.data();
        if (right == nullptr)
            std::copy (l, l + n, r);
        takeInputs (l, r, n, undelayed, inPeaks);

        if (! instrument)
        {
            // Effects take no events between frames: the engine smooths the values
            // itself before each frame exactly as below.
            engine->processBlock (l, r, n, targets.data(), smoothedValues.data(), count, smoothingCoefficient);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                for (; nextEvent != endEvent && (*nextEvent).samplePosition <= start + i; ++nextEvent)
                    handleMidi ((*nextEvent).data, (*nextEvent).numBytes);

                for (int k = 0; k < count; ++k)
                    smoothedValues[(size_t) k] = vesksuite::smoothToward (smoothedValues[(size_t) k], targets[(size_t) k],
                                                                          smoothingCoefficient);
                engine->process (l[i], r[i], smoothedValues.data());
            }
        }

        finishStretch (l, r, n, wetTarget, analysis, outPeaks);
    }

    // Events stamped at or past the block's end (hosts flush events in blocks of 0
    // samples) are delivered too, so a note-off is never lost and no note hangs.
    if (instrument)
        for (; nextEvent != endEvent; ++nextEvent)
            handleMidi ((*nextEvent).data, (*nextEvent).numBytes);

    inputPeak.exchange (std::max (inPeaks[0], inPeaks[1]));
    outputPeak.exchange (std::max (outPeaks[0], outPeaks[1]));
    for (size_t channel = 0; channel < 2; ++channel)
    {
        inputChannelPeaks[channel].exchange (inPeaks[channel]);
        outputChannelPeaks[channel].exchange (outPeaks[channel]);
    }
    gainReduction.exchange (bypassed ? 0.0f : engine->gainReduction());
    for (int band = 0; band < 4; ++band)
        bandValues[(size_t) band].exchange (bypassed ? 0.0f : engine->bandValue (band));

    midi.clear();
}

void Processor::takeInputs (const float* l, const float* r, int n, bool undelayed, ChannelPeaks& inPeaks) noexcept
{
    // Each frame's dry pair is the input of `latency` frames ago, or the frame's own
    // without latency.
    if (undelayed)
    {
        keepAndPeak (l, r, stretchDryLeft.data(), stretchDryRight.data(), n, inPeaks);
        return;
    }
    inPeaks[0] = peakOf (l, n, inPeaks[0]);
    inPeaks[1] = peakOf (r, n, inPeaks[1]);
    delayThroughRing (r, stretchDryRight.data(), n, dryRight, dryIndex);
    dryIndex = delayThroughRing (l, stretchDryLeft.data(), n, dryLeft, dryIndex);
}

void Processor::finishStretch (float* l, float* r, int n, float wetTarget, bool analysis, ChannelPeaks& outPeaks) noexcept
{
    // The bypass mix glides frame by frame while it moves and holds still otherwise.
    if (wetMix == wetTarget)
    {
        mixCleanAndPeak (l, r, stretchDryLeft.data(), stretchDryRight.data(), HeldMix { wetMix }, n, outPeaks);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            stretchMix[(size_t) i] = wetMix = vesksuite::smoothToward (wetMix, wetTarget, smoothingCoefficient);
        mixCleanAndPeak (l, r, stretchDryLeft.data(), stretchDryRight.data(), GlidingMix { stretchMix.data() }, n, outPeaks);
    }

    if (analysis)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto write = fifoWrite.load (std::memory_order_relaxed);
            if (write - fifoRead.load (std::memory_order_acquire) <= analysisCapacity - 1)
            {
                analysisFifo[write % analysisCapacity] = { l[i], r[i] };
                fifoWrite.store (write + 1, std::memory_order_release);
            }
        }
    }

    // Every eighth frame of the left channel feeds the waveform, counted across blocks.
    for (auto i = (int) (waveformStride - 1 - sampleCounter % waveformStride); i < n; i += (int) waveformStride)
    {
        const auto write = waveformWrite.load (std::memory_order_relaxed);
        waveform[write % waveformSize].store (l[i], std::memory_order_relaxed);
        waveformWrite.store (write + 1, std::memory_order_release);
    }
    sampleCounter += (std::uint32_t) n;
}

void Processor::handleMidi (const std::uint8_t* data, int size) noexcept
{
    // Channel messages of three bytes only; system messages (exclusive ones among
    // them) and anything cut short are ignored. MIDI channels are not distinguished.
    if (size < 3 || (data[0] & 0x80) == 0)
        return;
    const int status = data[0] & 0xf0;
    const int first = data[1] & 0x7f;
    const int second = data[2] & 0x7f;

    if (status == 0x90 && second > 0)
    {
        noteHeld[(size_t) first] = true;
        noteSustained[(size_t) first] = false;
        engine->noteOn (first, (float) second / 127.0f);
    }
    else if (status == 0x80 || status == 0x90)
    {
        noteHeld[(size_t) first] = false;
        if (sustainPedal)
            noteSustained[(size_t) first] = true;
        else
            engine->noteOff (first);
    }
    else if (status == 0xb0 && first == 123) // all notes off
    {
        releaseAllNotes();
    }
    else if (status == 0xb0 && first == 120) // all sound off
    {
        engine->allSoundOff();
        forgetNotes();
    }
    else if (status == 0xe0)
    {
        const int wheel = first | (second << 7);
        engine->pitchBend ((float) (wheel - 8192) / 8192.0f * 2.0f);
    }
    else if (status == 0xb0 && first == 64)
    {
        sustainPedal = second > 63;
        if (! sustainPedal)
        {
            for (int note = 0; note < 128; ++note)
            {
                if (noteSustained[(size_t) note] && ! noteHeld[(size_t) note])
                {
                    engine->noteOff (note);
                    noteSustained[(size_t) note] = false;
                }
            }
        }
    }
}

void Processor::readWaveform (float* destination) const noexcept
{
    const auto write = waveformWrite.load (std::memory_order_acquire);
    for (std::uint32_t k = 0; k < (std::uint32_t) waveformSize; ++k)
        destination[k] = waveform[(write + k) % waveformSize].load (std::memory_order_relaxed);
}

} // namespace veskplugin
