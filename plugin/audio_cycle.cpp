#include "plugin/processor.h"

#include "plugin/impulse_response.h"

#include "engines/engine_rate.h"
#include "engines/smoothing_step.h"

#include <cmath>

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
    // A state restore may install a cabinet response from another thread; it holds
    // this lock while it hands the response to the engine.
    const juce::ScopedLock lock (getCallbackLock());

    sampleRate = usableRate (newSampleRate);
    currentSampleRate.store (sampleRate);
    // Outside the supported rates every engine would run mis-tuned at the nearest
    // supported one; the audio passes through unchanged instead.
    rateSupported = vesksuite::isSupportedRate (newSampleRate);

    engine->prepare (sampleRate);

    if (productId == 53)
    {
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

    for (int n = 0; n < descriptor.parameterCount; ++n)
        smoothedValues[(size_t) n] = targetValue (n);

    smoothingCoefficient = (float) (1.0 - std::exp (-1.0 / (0.015 * sampleRate)));
    wetMix = bypassValue->load() > 0.5f ? 0.0f : 1.0f;

    forgetNotes();
    // The engine starts unbent and the pedal up: host controller values that
    // differ from these are delivered with the first block.
    lastPitchWheel = 8192;
    lastSustainPedal = 0;

    engine->reset();
    keyboardState.reset();
}

void Processor::releaseResources()
{
    engine->reset();
}

void Processor::reset()
{
    engine->reset();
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
        handleMidi (juce::MidiMessage::pitchWheel (1, wheel));
    }
    const int pedal = juce::jlimit (0, 127, juce::roundToInt (sustainPedalParameter->get() * 127.0f));
    if (pedal != lastSustainPedal)
    {
        lastSustainPedal = pedal;
        handleMidi (juce::MidiMessage::controllerEvent (1, 64, pedal));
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
        keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
        deliverHostControllers();
    }

    if (! rateSupported)
    {
        const float peak = numSamples > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
        inputPeak.exchange (peak);
        outputPeak.exchange (peak);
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

    float inPeak = 0.0f, outPeak = 0.0f;
    // The latency is fixed between prepares.
    const bool undelayed = engine->latency() == 0;

    if (! instrument)
    {
        // Effects take no events between frames: the engine runs stretches of frames,
        // smoothing the values itself before each frame exactly as below.
        for (int start = 0; start < numSamples; start += engineStretch)
        {
            const int n = juce::jmin (engineStretch, numSamples - start);
            float* l = left + start;
            float* r = right != nullptr ? right + start : stretchRight.data();
            for (int i = 0; i < n; ++i)
            {
                if (right == nullptr)
                    r[i] = l[i];
                stretchDry[(size_t) i] = takeInput (l[i], r[i], undelayed, inPeak);
            }
            engine->processBlock (l, r, n, targets.data(), smoothedValues.data(), count, smoothingCoefficient);
            for (int i = 0; i < n; ++i)
                finishFrame (l[i], r[i], stretchDry[(size_t) i], wetTarget, analysis, outPeak);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            for (; nextEvent != endEvent && (*nextEvent).samplePosition <= i; ++nextEvent)
                handleMidi ((*nextEvent).getMessage());

            for (int n = 0; n < count; ++n)
                smoothedValues[(size_t) n] = vesksuite::smoothToward (smoothedValues[(size_t) n], targets[(size_t) n],
                                                                      smoothingCoefficient);

            float l = left[i];
            float r = right != nullptr ? right[i] : l;
            const auto dry = takeInput (l, r, undelayed, inPeak);
            engine->process (l, r, smoothedValues.data());
            finishFrame (l, r, dry, wetTarget, analysis, outPeak);
            left[i] = l;
            if (right != nullptr)
                right[i] = r;
        }
    }

    // Events stamped at or past the block's end (hosts flush events in blocks of 0
    // samples) are delivered too, so a note-off is never lost and no note hangs.
    if (instrument)
        for (; nextEvent != endEvent; ++nextEvent)
            handleMidi ((*nextEvent).getMessage());

    inputPeak.exchange (inPeak);
    outputPeak.exchange (outPeak);
    gainReduction.exchange (engine->gainReduction());
    for (int band = 0; band < 4; ++band)
        bandValues[(size_t) band].exchange (engine->bandValue (band));

    midi.clear();
}

Processor::DryPair Processor::takeInput (float l, float r, bool undelayed, float& inPeak) noexcept
{
    inPeak = juce::jmax (inPeak, std::abs (l), std::abs (r));

    // The dry pair is the input of `latency` frames ago, or this frame's without latency.
    dryLeft[dryIndex] = l;
    dryRight[dryIndex] = r;
    const size_t next = dryIndex + 1 == dryLeft.size() ? 0 : dryIndex + 1;
    const DryPair dry = undelayed ? DryPair { l, r } : DryPair { dryLeft[next], dryRight[next] };
    dryIndex = next;
    return dry;
}

void Processor::finishFrame (float& l, float& r, DryPair dry, float wetTarget, bool analysis, float& outPeak) noexcept
{
    wetMix = vesksuite::smoothToward (wetMix, wetTarget, smoothingCoefficient);
    l = dry.left + (l - dry.left) * wetMix;
    r = dry.right + (r - dry.right) * wetMix;
    if (! std::isfinite (l)) l = 0.0f;
    if (! std::isfinite (r)) r = 0.0f;

    if (analysis)
    {
        const auto write = fifoWrite.load (std::memory_order_relaxed);
        if (write - fifoRead.load (std::memory_order_acquire) <= analysisCapacity - 1)
        {
            analysisFifo[write % analysisCapacity] = { l, r };
            fifoWrite.store (write + 1, std::memory_order_release);
        }
    }

    if (++sampleCounter % 8 == 0)
    {
        const auto write = waveformWrite.load (std::memory_order_relaxed);
        waveform[write % waveformSize] = l;
        waveformWrite.store (write + 1, std::memory_order_release);
    }

    outPeak = juce::jmax (outPeak, std::abs (l), std::abs (r));
}

void Processor::handleMidi (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
    {
        const int note = message.getNoteNumber();
        noteHeld[(size_t) note] = true;
        noteSustained[(size_t) note] = false;
        engine->noteOn (note, message.getVelocity() / 127.0f);
    }
    else if (message.isNoteOff())
    {
        const int note = message.getNoteNumber();
        noteHeld[(size_t) note] = false;
        if (sustainPedal)
            noteSustained[(size_t) note] = true;
        else
            engine->noteOff (note);
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        engine->reset();
        forgetNotes();
    }
    else if (message.isPitchWheel())
    {
        engine->pitchBend ((float) (message.getPitchWheelValue() - 8192) / 8192.0f * 2.0f);
    }
    else if (message.isController() && message.getControllerNumber() == 64)
    {
        sustainPedal = message.getControllerValue() > 63;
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
        destination[k] = waveform[(write + k) % waveformSize];
}

} // namespace veskplugin
