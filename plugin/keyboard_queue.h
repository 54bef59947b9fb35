#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace veskplugin
{

// Notes played on the on-screen keyboard, on their way from the message thread to
// the audio thread as three MIDI bytes each. One producer (the keyboard state calls
// its listeners under its own lock) and one consumer (the audio routine, or prepare
// while no audio runs); neither ever waits for the other. A full queue drops the
// newest note rather than block the keyboard.
class KeyboardQueue final : public juce::MidiKeyboardState::Listener
{
public:
    static constexpr std::uint32_t capacity = 512;

    struct Event
    {
        std::uint8_t bytes[3];
    };

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        push (0x90, channel, note, juce::MidiMessage::floatValueToMidiByte (velocity));
    }

    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        push (0x80, channel, note, 0);
    }

    // Hands every queued event, oldest first, to `deliver (const std::uint8_t*, int)`.
    template <typename Deliver>
    void drain (Deliver&& deliver) noexcept
    {
        const auto written = writeCount.load (std::memory_order_acquire);
        auto read = readCount.load (std::memory_order_relaxed);
        for (; read != written; ++read)
            deliver (events[read % capacity].bytes, 3);
        readCount.store (read, std::memory_order_release);
    }

    // Forgets what is queued (consumer side).
    void clear() noexcept { readCount.store (writeCount.load (std::memory_order_acquire), std::memory_order_release); }

private:
    void push (int status, int channel, int note, int value) noexcept
    {
        const auto write = writeCount.load (std::memory_order_relaxed);
        if (write - readCount.load (std::memory_order_acquire) >= capacity)
            return;
        events[write % capacity] = { { (std::uint8_t) (status | ((channel - 1) & 0x0f)), (std::uint8_t) (note & 0x7f),
                                       (std::uint8_t) (value & 0x7f) } };
        writeCount.store (write + 1, std::memory_order_release);
    }

    std::array<Event, capacity> events {};
    std::atomic<std::uint32_t> writeCount { 0 };
    std::atomic<std::uint32_t> readCount { 0 };
};

} // namespace veskplugin
