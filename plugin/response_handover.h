#pragma once

#include "plugin/engine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace veskplugin
{

// Hands prepared cabinet responses to the audio thread without either side
// waiting. Other threads offer responses; the newest offer replaces one not yet
// taken. The audio thread takes the offer at a block boundary, adopts it and
// passes the object, which now holds the replaced response, back through a small
// queue; the other threads free those objects, so the audio thread never frees
// memory. The audio thread takes an offer only while that queue has room, so
// nothing it retires is ever lost.
class ResponseHandover
{
public:
    ResponseHandover() = default;
    ~ResponseHandover()
    {
        discardOffer();
        freeRetired();
    }

    // Any thread but the audio thread.
    void offer (std::unique_ptr<PreparedResponse> response)
    {
        freeRetired();
        std::unique_ptr<PreparedResponse> replaced (pending.exchange (response.release(), std::memory_order_acq_rel));
    }

    // Any thread but the audio thread: drops an offer not yet taken.
    void discardOffer()
    {
        std::unique_ptr<PreparedResponse> dropped (pending.exchange (nullptr, std::memory_order_acq_rel));
        freeRetired();
    }

    // Audio thread: the offer, if there is one and room to retire it afterwards.
    // `adopt (PreparedResponse&)` installs it; then it is retired.
    template <typename Adopt>
    void adoptOffer (Adopt&& adopt) noexcept
    {
        const auto write = retiredWrite.load (std::memory_order_relaxed);
        if (write - retiredRead.load (std::memory_order_acquire) >= retiredCapacity)
            return;
        auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);
        if (next == nullptr)
            return;
        adopt (*next);
        retired[write % retiredCapacity] = next;
        retiredWrite.store (write + 1, std::memory_order_release);
    }

private:
    void freeRetired()
    {
        // Several threads may free; they take turns. The audio thread never does.
        const std::lock_guard<std::mutex> turn (freeing);
        const auto write = retiredWrite.load (std::memory_order_acquire);
        auto read = retiredRead.load (std::memory_order_relaxed);
        for (; read != write; ++read)
            delete retired[read % retiredCapacity];
        retiredRead.store (read, std::memory_order_release);
    }

    static constexpr std::uint32_t retiredCapacity = 8;
    std::atomic<PreparedResponse*> pending { nullptr };
    std::array<PreparedResponse*, retiredCapacity> retired {};
    std::atomic<std::uint32_t> retiredWrite { 0 };
    std::atomic<std::uint32_t> retiredRead { 0 };
    std::mutex freeing;
};

} // namespace veskplugin
