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
    while (lo < hi)
    {
        if ((lo & 1u) != 0)
            peak = std::max (peak, peakTree[lo++]);
        if ((hi & 1u) != 0)
            peak = std::max (peak, peakTree[--hi]);
        lo /= 2;
        hi /= 2;
    }
    return peak;
}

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

    for (int i = 0; i < count; ++i)
    {
        const auto in = cleanInput (left[i], right[i]);
        const auto j = ringPosition; // writeCounter mod length, kept without a division
        ringPosition = j + 1 < length ? j + 1 : 0;
        lookaheadDelay[j] = { in.left, in.right };
        auto node = peakTreeLeaves + j;
        peakTree[node] = in.peak;
        for (node /= 2; node >= 1; node /= 2)
            peakTree[node] = std::max (peakTree[2 * node], peakTree[2 * node + 1]);

        const auto r = ringPosition;
        const auto delayed = lookaheadDelay[r];
        const auto windowPeak = r + window < length
                                    ? treeMaximum (r, r + window)
                                    : std::max (treeMaximum (0, r + window - length), treeMaximum (r, length - 1));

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
