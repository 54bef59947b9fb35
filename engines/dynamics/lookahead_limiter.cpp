#include "dynamics_engine.h"

#include "engines/maths/maths.h"

#include <algorithm>
#include <cmath>

// Id 9, the lookahead sample-peak limiter. The input runs through a ring of
// `latencySamples` + 1 frames; a max tree over the frames' peaks gives the loudest
// peak in the window ahead of the frame leaving the ring, and the gain drops to
// the ceiling over that peak before the frame is output.
namespace vesksuite
{

using namespace dynamicsblocks;

float DynamicsEngine::treeMaximum (std::uint64_t first, std::uint64_t last) const noexcept
{
    auto peak = 0.0f;
    auto lo = peakTreeLeaves + first;
    auto hi = peakTreeLeaves + last + 1;
    // Node 0 is never written and holds 0, which no peak is below: a bound that
    // contributes nothing reads it, so the walk takes no branch but its own end.
    while (lo < hi)
    {
        const auto leftOdd = lo & 1u;
        peak = std::max (peak, peakTree[leftOdd != 0 ? lo : 0]);
        lo += leftOdd;
        const auto rightOdd = hi & 1u;
        hi -= rightOdd;
        peak = std::max (peak, peakTree[rightOdd != 0 ? hi : 0]);
        lo /= 2;
        hi /= 2;
    }
    return peak;
}

void DynamicsEngine::rebuildPeakTree() noexcept
{
    for (auto node = peakTreeLeaves - 1; node >= 1; --node)
        peakTree[node] = std::max (peakTree[2 * node], peakTree[2 * node + 1]);
}

namespace
{
// Stretches at least this long run their window as a sliding queue.
constexpr int slidingStretch = 64;
} // namespace

void DynamicsEngine::processLimiter (const float* p, float* left, float* right, int count)
{
    enum Slot { ceilingSlot, inputSlot, releaseSlot, meterSlot };
    const auto ceiling = gainOf (ceilingSlot, p[0]);

    if (lookaheadDelay.empty())
    {
        // Not prepared yet: no ring to look ahead with, so a plain clip at the ceiling.
        for (int i = 0; i < count; ++i)
        {
            const auto in = cleanInput (left[i], right[i]);
            left[i] = std::min (std::max (in.left, -ceiling), ceiling);
            right[i] = std::min (std::max (in.right, -ceiling), ceiling);
        }
        return;
    }

    const auto length = static_cast<std::uint64_t> (lookaheadDelay.size());
    // The window: the frame leaving the ring and the W frames written after it.
    const auto window = static_cast<std::uint64_t> (
        std::min<double> (std::max<double> (std::round (static_cast<double> (p[1]) * sampleRate * 0.001), 1.0), latencySamples));
    const auto inputGain = gainOf (inputSlot, p[3]);
    const auto release = coefficient (releaseSlot, p[2]);
    const auto mix = p[4] / 100.0f;
    auto& gain = gainState[0];

    // Over a long stretch the window keeps its length and slides one frame per
    // frame: a queue of the peaks that may still become its largest gives that
    // largest in constant time, and the tree's inner nodes are made again from the
    // leaves only when a window is next asked of the tree. The largest peak is the
    // same either way.
    const bool sliding = count >= slidingStretch;
    const auto latency = static_cast<std::uint64_t> (latencySamples);
    const auto lag = latency - window; // how many frames the window's newest lags the one written
    const auto placeMask = peakTreeLeaves - 1;
    std::uint64_t oldest = 0, newest = 0; // the queue's places in use: [oldest, newest)
    const auto offer = [&] (std::int64_t frame, float peak)
    {
        while (newest != oldest && windowPeaks[(newest - 1) & placeMask] <= peak)
            --newest;
        windowFrames[newest & placeMask] = frame;
        windowPeaks[newest & placeMask] = peak;
        ++newest;
    };
    const auto leafBefore = [&] (std::uint64_t position, std::uint64_t back)
    {
        // The peak of the frame written `back` frames before the one at `position`.
        return peakTree[peakTreeLeaves + (position >= back ? position - back : position + length - back)];
    };
    if (sliding)
    {
        const auto first = static_cast<std::int64_t> (writeCounter);
        for (auto back = latency; back > lag; --back)
            offer (first - static_cast<std::int64_t> (back), leafBefore (ringPosition, back));
    }
    else if (peakTreeStale)
    {
        rebuildPeakTree();
        peakTreeStale = false;
    }

    for (int i = 0; i < count; ++i)
    {
        const auto in = cleanInput (left[i], right[i]);
        const auto j = ringPosition; // writeCounter mod length, kept without a division
        ringPosition = j + 1 < length ? j + 1 : 0;
        lookaheadDelay[j] = { in.left, in.right };
        auto node = peakTreeLeaves + j;
        peakTree[node] = in.peak;

        const auto r = ringPosition;
        const auto delayed = lookaheadDelay[r];
        float windowPeak;
        if (sliding)
        {
            const auto frame = static_cast<std::int64_t> (writeCounter);
            offer (frame - static_cast<std::int64_t> (lag), leafBefore (j, lag));
            while (windowFrames[oldest & placeMask] < frame - static_cast<std::int64_t> (latency))
                ++oldest;
            windowPeak = windowPeaks[oldest & placeMask];
        }
        else
        {
            // Each ancestor, up to the root, becomes the larger of its two children:
            // the one on the path, just worked out, and its sibling.
            for (auto larger = in.peak; node > 1; node /= 2)
            {
                larger = std::max (larger, peakTree[node ^ 1u]);
                peakTree[node / 2] = larger;
            }
            windowPeak = r + window < length ? treeMaximum (r, r + window)
                                             : std::max (treeMaximum (0, r + window - length), treeMaximum (r, length - 1));
        }

        const auto target = std::min (ceiling / std::max (windowPeak * inputGain, 1.0e-20f), 1.0f);
        if (gain > target)
            gain = target;
        else
            followWith (gain, target, release);

        const auto outL = delayed.left + (inputGain * delayed.left * gain - delayed.left) * mix;
        const auto outR = delayed.right + (inputGain * delayed.right * gain - delayed.right) * mix;
        left[i] = std::min (std::max (outL, -ceiling), ceiling);
        right[i] = std::min (std::max (outR, -ceiling), ceiling);
        ++writeCounter;
    }
    peakTreeStale = peakTreeStale || sliding;

    if (count > 0)
        gainReductionDb = memoised (meterSlot, gain, [] (float g)
        {
            if (g < 1.0e-12f)
                return 240.0f;
            const auto reduction = -20.0f * maths::log10 (g);
            return reduction > 0.0f ? reduction : 0.0f;
        });
}

} // namespace vesksuite
