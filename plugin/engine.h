#pragma once

#include <type_traits>
#include <utility>
#include <vector>

namespace veskplugin
{

// The one seam between the processor and its signal-processing engine. The
// processor drives exactly one engine through these operations.
class Engine
{
public:
    virtual ~Engine() = default;
    virtual void prepare (double sampleRate) = 0;
    virtual void process (float& left, float& right, const float* values) = 0;
    // `count` frames in place: before each frame every one of the `valueCount`
    // values takes one step of the processor's smoothing toward its target,
    // values += (target - values) * coefficient, and the frame is then processed with
    // them, as `process` would frame by frame. An engine may work the frames as one
    // stretch while the values stand still.
    virtual void processBlock (float* left, float* right, int count, const float* targets, float* values, int valueCount,
                               float coefficient)
    {
        for (int i = 0; i < count; ++i)
        {
            for (int n = 0; n < valueCount; ++n)
                values[n] += (targets[n] - values[n]) * coefficient;
            process (left[i], right[i], values);
        }
    }
    virtual float bandValue (int band) = 0;
    virtual int latency() = 0;
    virtual float gainReduction() = 0;
    virtual void noteOn (int note, float velocity) = 0;
    virtual void noteOff (int note) = 0;
    virtual void reset() = 0;
    virtual void pitchBend (float semitones) = 0;
    virtual void setImpulseResponse (const std::vector<float>& samples) = 0;
};

namespace detail
{
// Detects whether an engine class offers an operation; the engines share no base
// class, so the adaptor asks each one what it has.
#define VESK_ENGINE_HAS(op, args)                                                              \
    template <typename T, typename = void>                                                    \
    struct has_##op : std::false_type {};                                                     \
    template <typename T>                                                                     \
    struct has_##op<T, std::void_t<decltype (std::declval<T&>().op args)>>           \
        : std::true_type {};

VESK_ENGINE_HAS (bandValue, (0))
VESK_ENGINE_HAS (latency, ())
VESK_ENGINE_HAS (gainReduction, ())
VESK_ENGINE_HAS (noteOn, (0, 0.0f))
VESK_ENGINE_HAS (noteOff, (0))
VESK_ENGINE_HAS (reset, ())
VESK_ENGINE_HAS (pitchBend, (0.0f))
VESK_ENGINE_HAS (setImpulseResponse, (std::declval<const std::vector<float>&>()))
VESK_ENGINE_HAS (processBlock, (std::declval<float*>(), std::declval<float*>(), 0, std::declval<const float*>(),
                                std::declval<float*>(), 0, 0.0f))
#undef VESK_ENGINE_HAS
} // namespace detail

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

    void pitchBend (float semitones) override
    {
        if constexpr (detail::has_pitchBend<T>::value) engine.pitchBend (semitones);
    }

    void setImpulseResponse (const std::vector<float>& samples) override
    {
        if constexpr (detail::has_setImpulseResponse<T>::value) engine.setImpulseResponse (samples);
    }

private:
    T engine;
};

} // namespace veskplugin
