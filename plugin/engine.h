#pragma once

#include "engines/smoothing_step.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace veskplugin
{

// A cabinet response made ready for an engine away from the audio thread, at the
// sample rate it was made for. The audio thread adopts it between two blocks
// (Engine::adoptResponse), after which the object holds what it replaced.
struct PreparedResponse
{
    virtual ~PreparedResponse() = default;
    double rate = 0.0;
    std::vector<float> samples;
};

// The one seam between the processor and its signal-processing engine. The
// processor drives exactly one engine through these operations.
class Engine
{
public:
    virtual ~Engine() = default;
    virtual void prepare (double sampleRate) = 0;
    virtual void process (float& left, float& right, const float* values) = 0;
    // `count` frames in place: before each frame every one of the `valueCount`
    // values takes one step of the processor's smoothing toward its target
    // (vesksuite::smoothToward), and the frame is then processed with
    // them, as `process` would frame by frame. An engine may work the frames as one
    // stretch while the values stand still.
    virtual void processBlock (float* left, float* right, int count, const float* targets, float* values, int valueCount,
                               float coefficient)
    {
        for (int i = 0; i < count; ++i)
        {
            for (int n = 0; n < valueCount; ++n)
                values[n] = vesksuite::smoothToward (values[n], targets[n], coefficient);
            process (left[i], right[i], values);
        }
    }
    virtual float bandValue (int band) = 0;
    virtual int latency() = 0;
    virtual float gainReduction() = 0;
    virtual void noteOn (int note, float velocity) = 0;
    virtual void noteOff (int note) = 0;
    virtual void reset() = 0;
    // MIDI all-notes-off (the notes the sustain pedal does not hold) and
    // all-sound-off; an engine without them does nothing, or resets.
    virtual void allNotesOff() = 0;
    virtual void allSoundOff() = 0;
    // Free-running modulators (oscillator phases, wow and flutter, carriers, noise
    // generators) start again from where a fresh prepare puts them; delay lines and
    // filters keep what they hold. A render that starts this way does not depend on
    // how long the engine ran before it.
    virtual void restartModulators() = 0;
    virtual void pitchBend (float semitones) = 0;
    virtual void setImpulseResponse (const std::vector<float>& samples) = 0;

    // The two halves of a response change that never holds up the audio: the
    // preparation, on any thread, does every allocation and transform and touches
    // no engine state; the adoption, on the audio thread, only exchanges. An engine
    // without a prepared form of its own takes the samples at adoption.
    virtual std::unique_ptr<PreparedResponse> prepareResponse (const std::vector<float>& samples) const
    {
        auto prepared = std::make_unique<PreparedResponse>();
        prepared->samples = samples;
        return prepared;
    }
    virtual void adoptResponse (PreparedResponse& prepared) { setImpulseResponse (prepared.samples); }
};

namespace detail
{
// Detects whether an engine class offers an operation with the interface's
// arguments and a result the interface can take; the engines share no base class,
// so the adaptor asks each one what it has.
#define VESK_ENGINE_HAS(op, result, args)                                                     \
    template <typename T, typename = void>                                                    \
    struct has_##op : std::false_type {};                                                     \
    template <typename T>                                                                     \
    struct has_##op<T, std::enable_if_t<std::is_convertible_v<decltype (std::declval<T&>().op args), result>>> \
        : std::true_type {};

VESK_ENGINE_HAS (bandValue, float, (0))
VESK_ENGINE_HAS (latency, int, ())
VESK_ENGINE_HAS (gainReduction, float, ())
VESK_ENGINE_HAS (noteOn, void, (0, 0.0f))
VESK_ENGINE_HAS (noteOff, void, (0))
VESK_ENGINE_HAS (reset, void, ())
VESK_ENGINE_HAS (allNotesOff, void, ())
VESK_ENGINE_HAS (allSoundOff, void, ())
VESK_ENGINE_HAS (restartModulators, void, ())
VESK_ENGINE_HAS (pitchBend, void, (0.0f))
VESK_ENGINE_HAS (setImpulseResponse, void, (std::declval<const std::vector<float>&>()))
VESK_ENGINE_HAS (swapCabinet, void, (std::declval<typename T::PreparedCabinet&>()))
VESK_ENGINE_HAS (processBlock, void, (std::declval<float*>(), std::declval<float*>(), 0, std::declval<const float*>(),
                                      std::declval<float*>(), 0, 0.0f))
#undef VESK_ENGINE_HAS
} // namespace detail

// The optional operations, as bits, so that the set an engine class offers can be
// compared at compile time with the set the interface table gives it. Without that
// check a misnamed or mistyped operation would silently become a no-op in Model.
enum EngineOperation : unsigned
{
    offersBandValue = 1u << 0,
    offersLatency = 1u << 1,
    offersGainReduction = 1u << 2,
    offersNoteOn = 1u << 3,
    offersNoteOff = 1u << 4,
    offersReset = 1u << 5,
    offersPitchBend = 1u << 6,
    offersImpulseResponse = 1u << 7,
    offersAllNotesOff = 1u << 8,
    offersAllSoundOff = 1u << 9,
    offersRestartModulators = 1u << 10,
};

template <typename T>
constexpr unsigned offeredOperations() noexcept
{
    return (detail::has_bandValue<T>::value ? offersBandValue : 0u)
         | (detail::has_latency<T>::value ? offersLatency : 0u)
         | (detail::has_gainReduction<T>::value ? offersGainReduction : 0u)
         | (detail::has_noteOn<T>::value ? offersNoteOn : 0u)
         | (detail::has_noteOff<T>::value ? offersNoteOff : 0u)
         | (detail::has_reset<T>::value ? offersReset : 0u)
         | (detail::has_pitchBend<T>::value ? offersPitchBend : 0u)
         | (detail::has_setImpulseResponse<T>::value ? offersImpulseResponse : 0u)
         | (detail::has_allNotesOff<T>::value ? offersAllNotesOff : 0u)
         | (detail::has_allSoundOff<T>::value ? offersAllSoundOff : 0u)
         | (detail::has_restartModulators<T>::value ? offersRestartModulators : 0u);
}

// Adapts one engine class to Engine. An operation the engine class lacks answers
// zero or does nothing.
template <typename T>
class Model final : public Engine
{
public:
    explicit Model (int productId) : engine (productId) {}

    T& get() noexcept { return engine; }

    void prepare (double sampleRate) override { engine.prepare (sampleRate); }
    void process (float& left, float& right, const float* values) override { engine.process (left, right, values); }

    // Engines without a block process of their own run frame by frame.
    void processBlock (float* left, float* right, int count, const float* targets, float* values, int valueCount,
                       float coefficient) override
    {
        if constexpr (detail::has_processBlock<T>::value)
            engine.processBlock (left, right, count, targets, values, valueCount, coefficient);
        else
            Engine::processBlock (left, right, count, targets, values, valueCount, coefficient);
    }

    float bandValue (int band) override
    {
        if constexpr (detail::has_bandValue<T>::value) return engine.bandValue (band);
        else return 0.0f;
    }

    int latency() override
    {
        if constexpr (detail::has_latency<T>::value) return engine.latency();
        else return 0;
    }

    float gainReduction() override
    {
        if constexpr (detail::has_gainReduction<T>::value) return engine.gainReduction();
        else return 0.0f;
    }

    void noteOn (int note, float velocity) override
    {
        if constexpr (detail::has_noteOn<T>::value) engine.noteOn (note, velocity);
    }

    void noteOff (int note) override
    {
        if constexpr (detail::has_noteOff<T>::value) engine.noteOff (note);
    }

    void reset() override
    {
        if constexpr (detail::has_reset<T>::value) engine.reset();
    }

    void allNotesOff() override
    {
        if constexpr (detail::has_allNotesOff<T>::value) engine.allNotesOff();
    }

    void allSoundOff() override
    {
        if constexpr (detail::has_allSoundOff<T>::value) engine.allSoundOff();
        else reset();
    }

    void restartModulators() override
    {
        if constexpr (detail::has_restartModulators<T>::value) engine.restartModulators();
    }

    void pitchBend (float semitones) override
    {
        if constexpr (detail::has_pitchBend<T>::value) engine.pitchBend (semitones);
    }

    void setImpulseResponse (const std::vector<float>& samples) override
    {
        if constexpr (detail::has_setImpulseResponse<T>::value) engine.setImpulseResponse (samples);
    }

    std::unique_ptr<PreparedResponse> prepareResponse (const std::vector<float>& samples) const override
    {
        if constexpr (detail::has_swapCabinet<T>::value)
            return std::make_unique<Cabinet> (samples);
        else
            return Engine::prepareResponse (samples);
    }

    void adoptResponse (PreparedResponse& prepared) override
    {
        if constexpr (detail::has_swapCabinet<T>::value)
        {
            if (auto* cabinet = dynamic_cast<Cabinet*> (&prepared))
                engine.swapCabinet (cabinet->cabinet);
        }
        else
        {
            Engine::adoptResponse (prepared);
        }
    }

private:
    // The engine's own prepared cabinet, for the engines that have one.
    template <typename U, bool = detail::has_swapCabinet<U>::value>
    struct CabinetOf : PreparedResponse
    {
        explicit CabinetOf (const std::vector<float>& taps) : cabinet (taps) {}
        typename U::PreparedCabinet cabinet;
    };
    template <typename U>
    struct CabinetOf<U, false> : PreparedResponse
    {
        explicit CabinetOf (const std::vector<float>&) {}
    };
    using Cabinet = CabinetOf<T>;

    T engine;
};

} // namespace veskplugin
