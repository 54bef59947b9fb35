#pragma once

#include "catalog/product_descriptor.h"
#include "plugin/engine.h"
#include "plugin/keyboard_queue.h"
#include "plugin/response_handover.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace veskplugin
{

// The module's audio processor: one per plug-in instance, built for one product id.
// It owns the engine, the parameters, the stored state and the values published
// for the editor.
class Processor final : public juce::AudioProcessor,
                        public juce::VST3ClientExtensions
{
public:
    static constexpr int waveformSize = 256;
    static constexpr std::uint32_t analysisCapacity = 16384;

    explicit Processor (int productId);
    // Lets tests drive the audio cycle with an engine of their own.
    Processor (int productId, std::unique_ptr<Engine> engineToUse);
    ~Processor() override;

    //==========================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    // Hosts call it when they stop processing: every voice fades out within a few
    // milliseconds.
    void reset() override;
    // A switch to offline rendering starts the next block's modulators afresh, as a
    // transport start does, so that two renders of one session are the same.
    void setNonRealtime (bool isNonRealtime) noexcept override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    // The programs a host lists: "Default" (the catalogue's defaults), then the
    // product's factory presets. Choosing one loads it as a preset file would be.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // The same, telling whether the state was applied: false for data that is not a
    // state of this product, which changes nothing.
    bool restoreState (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    // Instruments offer VST3 hosts a map of the pitch wheel and sustain pedal, from
    // the edit controller as the format asks, and from the component as well: the
    // controller reaches this processor only once the host has connected the two,
    // and some hosts ask for the map before that.
    juce::int32 queryIEditController (const Steinberg::TUID iid, void** obj) override;
    juce::int32 queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override;

    //==========================================================================
    // Preset files and impulse responses, called on the message thread. They report
    // their outcome so that the editor can show the matching message.
    struct SaveResult
    {
        bool written = false;
        juce::File file; // the file actually written: the chosen one with the preset extension
    };
    enum class LoadResult { loaded, unreadable, wrongPreset };

    static constexpr const char* presetExtension = ".veskpreset";
    static juce::File presetFileFor (const juce::File& chosen);
    SaveResult savePreset (const juce::File& chosen);
    LoadResult loadPreset (const juce::File& file);
    // The bytes of a preset file, checked and applied as loadPreset does.
    LoadResult loadPresetBytes (const juce::MemoryBlock& bytes);

    // The name of the preset the current setting started from: a factory preset's,
    // or a preset file's (without its extension); empty for the defaults. It
    // travels in the stored state, so a reopened session shows it again.
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);
    // Whether a parameter has moved since the preset (or the restored state) was
    // applied: the editor marks the preset's name then.
    bool movedFromPreset() const;
    bool importImpulseResponse (const juce::File& file);
    void installResponse (std::vector<float> samples, double rate, const juce::String& name);

    // The stored response, its rate and the cabinet's name, safe from any thread.
    // A restore or an import may replace them between two of the single reads, so a
    // caller that needs them to belong together takes them at once.
    struct StoredResponse
    {
        std::vector<float> samples;
        double rate = 0.0;
        juce::String name;
    };
    StoredResponse storedResponse() const;
    std::vector<float> storedImpulseResponse() const;
    double storedImpulseRate() const;
    juce::String getCabinetName() const;
    double preparedSampleRate() const noexcept { return sampleRate; }
    // False after a prepare at a rate outside 8 kHz to 768 kHz: the audio then passes through.
    bool runsAtPreparedRate() const noexcept { return rateSupported; }
    Engine& getEngine() noexcept { return *engine; }
    // Brings the smoothed parameters and the bypass mix to their targets at once, as
    // prepare does: for a host that can set parameters only after it has prepared the
    // processor (LV2 ports are read in the first block), so that no ramp follows.
    void settleOnTargets() noexcept;

private:
    void runAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    // The two sides of a stretch of frames around the engine: the input peak and the
    // dry pairs before it, the bypass mix, the clean-up and the feeds after it.
    using ChannelPeaks = std::array<float, 2>;
    void takeInputs (const float* left, const float* right, int count, bool undelayed, ChannelPeaks& inPeaks) noexcept;
    void finishStretch (float* left, float* right, int count, float wetTarget, bool analysis, ChannelPeaks& outPeaks) noexcept;
    // One short MIDI message as its raw bytes; anything else is ignored.
    void handleMidi (const std::uint8_t* data, int size) noexcept;
    void forgetNotes() noexcept;
    void releaseAllNotes();
    void followTransport();
    void deliverHostControllers();
    float targetValue (int index) const noexcept;
    bool applyState (const juce::XmlElement& xml);
    juce::ValueTree stateForWriting();
    void writeCabinet (juce::ValueTree& tree) const;
    void restoreCabinet (const juce::XmlElement& xml, juce::ValueTree& tree);
    juce::MemoryBlock stateBytes();
    static BusesProperties busesFor (int productId);

    std::unique_ptr<Engine> engine;
    std::array<std::atomic<float>*, vesksuite::maxParameters> parameterValues {};
    std::atomic<float>* bypassValue = nullptr;
    float smoothingCoefficient = 0.001f;
    float wetMix = 1.0f;
    // One sample from construction, so an audio call before the first prepare
    // never indexes an empty ring.
    std::vector<float> dryLeft = std::vector<float> (1, 0.0f);
    std::vector<float> dryRight = std::vector<float> (1, 0.0f);
    std::size_t dryIndex = 0;
    std::array<float, vesksuite::maxParameters> smoothedValues {};
    // Frames run in stretches of up to this many; each frame's dry pair, its bypass
    // mix and, for a mono layout, the copied right channel wait here meanwhile.
    static constexpr int engineStretch = 256;
    std::array<float, engineStretch> stretchDryLeft {};
    std::array<float, engineStretch> stretchDryRight {};
    std::array<float, engineStretch> stretchMix {};
    std::array<float, engineStretch> stretchRight {};
    std::array<bool, 128> noteHeld {};
    std::array<bool, 128> noteSustained {};
    bool sustainPedal = false;
    // Whether the host's transport ran in the block before, and whether the next
    // block restarts the engine's modulators (set by a switch to offline rendering,
    // on the host's thread).
    bool transportPlaying = false;
    std::atomic<bool> modulatorRestartDue { false };
    // Instruments: the pitch wheel and sustain pedal as a VST3 host delivers them,
    // and the values last turned into MIDI.
    juce::AudioParameterFloat* pitchWheelParameter = nullptr;
    juce::AudioParameterFloat* sustainPedalParameter = nullptr;
    int lastPitchWheel = 8192;
    int lastSustainPedal = 0;
    double sampleRate = 48000.0;
    bool rateSupported = true;
    // The engine's next cabinet response, prepared off the audio thread.
    ResponseHandover cabinetHandover;
    // The stored cabinet response. A restore on the host's thread or an import on
    // the message thread replaces it while prepare, a state save or the editor may
    // read it: all of them hold responseLock.
    juce::CriticalSection responseLock;
    double impulseRate = 48000.0;
    std::vector<float> impulseResponse;
    juce::String cabinetName { "Original procedural cabinet" };
    // Set from the host's thread (a restore or a program change) and the message
    // thread (the editor's presets), read by both.
    juce::CriticalSection presetNameLock;
    juce::String presetName;
    std::array<float, vesksuite::maxParameters> presetValues {};
    void rememberPresetValues();

public:
    //==========================================================================
    // Published for the editor: written by the audio thread, read without locks.
    struct Frame
    {
        float left, right;
    };
    std::array<Frame, analysisCapacity> analysisFifo {};
    std::atomic<std::uint32_t> fifoWrite { 0 };
    std::atomic<std::uint32_t> fifoRead { 0 };
    std::atomic<double> currentSampleRate { 48000.0 };
    std::array<std::atomic<float>, 4> bandValues {};

    const int productId;
    const vesksuite::ProductDescriptor descriptor;
    // Records the parameter changes made in the editor, for its undo and redo.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameterTree;
    juce::MidiKeyboardState keyboardState;

    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    // The same block peaks per channel (left, right), for the editor's stereo meters.
    std::array<std::atomic<float>, 2> inputChannelPeaks {};
    std::array<std::atomic<float>, 2> outputChannelPeaks {};
    // The engine's reduction, and its band values; while bypassed the audio gets no
    // reduction, so both read 0 (the engine runs on and picks up where it is).
    std::atomic<float> gainReduction { 0.0f };
    // Each value is an atomic of its own: the editor may read while the audio thread
    // writes, and a value it reads is always one the audio thread wrote whole.
    std::array<std::atomic<float>, waveformSize> waveform {};
    std::atomic<std::uint32_t> waveformWrite { 0 };

    // Copies the 256 waveform values, oldest first.
    void readWaveform (float* destination) const noexcept;

private:
    // The on-screen keyboard's notes, listened for on keyboardState.
    KeyboardQueue keyboardQueue;
    // Every eighth frame feeds the waveform; the count runs on across blocks.
    static constexpr std::uint32_t waveformStride = 8;
    std::uint32_t sampleCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

// The factory routine: one processor for any product id.
std::unique_ptr<Processor> createProcessor (int productId);

// Creates the engine that serves a product id.
std::unique_ptr<Engine> createEngine (int productId);

// Creates the editor for a processor (the editor's own translation unit defines it).
juce::AudioProcessorEditor* createEditorFor (Processor& processor);

} // namespace veskplugin
