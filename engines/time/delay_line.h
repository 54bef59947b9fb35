#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesksuite
{

// Circular float buffer with a fractional read. Positions are worked out in double
// precision so long lines at high rates keep their fraction; the interpolation
// itself runs in single precision like the rest of the signal path.
class DelayLine
{
public:
    // Sizes the line (at least 3 samples) and clears it. Allocates only when the
    // storage is too small, so call it from prepare, never while processing.
    void setLength (std::int32_t length)
    {
        samples.assign (static_cast<std::size_t> (length < 3 ? 3 : length), 0.0f);
        size = static_cast<std::int32_t> (samples.size());
        longest = size - 2;
        writeIndex = 0;
    }

    std::int32_t length() const noexcept { return size; }

    void write (float x) noexcept
    {
        samples[static_cast<std::size_t> (writeIndex)] = x;
        if (++writeIndex == size)
            writeIndex = 0;
    }

    // The sample written `delay` frames ago, linearly interpolated. Taken before this
    // frame's write, a delay of 1 gives the previous frame's sample. The delay is
    // raised to 1 first (a NaN counts as too short) and then lowered to n - 2.
    float read (double delay) const noexcept
    {
        const auto n = size;
        if (! (delay >= 1.0))
            delay = 1.0;
        if (delay > longest)
            delay = longest;

        auto position = writeIndex - delay;
        if (position < 0.0)
            position += n;
        // Only rounding can land exactly on n here; that is the wrap point.
        if (position >= n)
            return samples[0];

        const auto i = static_cast<std::int32_t> (position);
        const auto fraction = static_cast<float> (position - i);
        const auto j = i + 1 == n ? 0 : i + 1;
        const auto a = samples[static_cast<std::size_t> (i)];
        const auto b = samples[static_cast<std::size_t> (j)];
        return a + (b - a) * fraction;
    }

    // A read at a delay that holds still for a stretch of frames: the clamping and the
    // split into whole frames and fraction are done once, in `tapAt`, and each frame's
    // read is two loads and one interpolation. It gives what `read` gives for the same
    // delay, but for the last bit of the fraction, which `read` takes from the position
    // rounded at the write index's magnitude.
    struct Tap
    {
        std::int32_t whole = 1;    // the older neighbour lies this many frames back
        float fraction = 0.0f;     // weight of the newer neighbour, one frame nearer
    };

    Tap tapAt (double delay) const noexcept
    {
        if (! (delay >= 1.0))
            delay = 1.0;
        if (delay > longest)
            delay = longest;
        const auto whole = std::ceil (delay);
        return { static_cast<std::int32_t> (whole), static_cast<float> (whole - delay) };
    }

    float read (Tap tap) const noexcept
    {
        auto older = writeIndex - tap.whole;
        auto newer = older + 1; // at most writeIndex, as a tap is at least a frame back
        older += older < 0 ? size : 0;
        newer += newer < 0 ? size : 0;
        const auto a = samples[static_cast<std::size_t> (older)];
        const auto b = samples[static_cast<std::size_t> (newer)];
        return a + (b - a) * tap.fraction;
    }

    // The reads of `count` frames in a row at a tap, as `read (tap)` gives them frame
    // by frame while the frames are written, for runs no longer than `longestRun`:
    // then every sample a run reads was written before it.
    void readRun (Tap tap, float* out, int count) const noexcept
    {
        auto older = writeIndex - tap.whole;
        older += older < 0 ? size : 0;
        for (int t = 0; t < count;)
        {
            // Frames whose two neighbours lie before the end of the buffer, then the
            // one whose newer neighbour is sample 0.
            const auto straight = std::min (count - t, size - 1 - older);
            const auto* s = samples.data() + older;
            for (int k = 0; k < straight; ++k)
                out[t + k] = s[k] + (s[k + 1] - s[k]) * tap.fraction;
            t += straight;
            older += straight;
            if (t < count)
            {
                out[t] = samples[static_cast<std::size_t> (older)]
                         + (samples[0] - samples[static_cast<std::size_t> (older)]) * tap.fraction;
                ++t;
                older = 0;
            }
        }
    }

    // The longest run `readRun` may take at `tap`: one frame short of its older neighbour.
    static int longestRun (Tap tap) noexcept { return tap.whole > 1 ? tap.whole - 1 : 1; }

    // Writes `count` frames in a row, as `write` frame by frame.
    void writeRun (const float* in, int count) noexcept
    {
        for (int t = 0; t < count;)
        {
            const auto straight = std::min (count - t, size - writeIndex);
            auto* s = samples.data() + writeIndex;
            for (int k = 0; k < straight; ++k)
                s[k] = in[t + k];
            t += straight;
            writeIndex += straight;
            if (writeIndex == size)
                writeIndex = 0;
        }
    }

    // The reads of `count` frames in a row at a delay each, as `read (delays[t])` gives
    // them frame by frame while the frames are written, for runs no longer than
    // `longestSweptRun` of the shortest delay: then every sample a run reads was
    // written before it. The position arithmetic is read's, step for step.
    void readRun (const double* delays, float* out, int count) const noexcept
    {
        for (int t = 0; t < count; ++t)
        {
            auto delay = delays[t];
            delay = delay >= 1.0 ? delay : 1.0;
            delay = delay > longest ? longest : delay;
            const auto w = writeIndex + t < size ? writeIndex + t : writeIndex + t - size;
            auto position = w - delay;
            position = position < 0.0 ? position + size : position;
            // Only rounding can land a position exactly on n: that is sample 0.
            const auto wraps = position >= size;
            const auto i = wraps ? 0 : static_cast<std::int32_t> (position);
            const auto fraction = static_cast<float> (position - i);
            const auto j = i + 1 == size ? 0 : i + 1;
            const auto a = samples[static_cast<std::size_t> (i)];
            const auto b = samples[static_cast<std::size_t> (j)];
            out[t] = wraps ? a : a + (b - a) * fraction;
        }
    }

    // The longest run `readRun` may take at delays never below `shortestDelay` (as
    // this line holds them), with a frame to spare for rounding in the delays.
    int longestSweptRun (double shortestDelay) const noexcept
    {
        const auto shortest = std::min (shortestDelay, longest);
        return shortest >= 3.0 ? static_cast<int> (shortest) - 2 : 1;
    }

    // The reads at `tap` of the last `count` frames written, each as `read (tap)` gives
    // it just after that frame's write: taken once the whole run is written.
    void readWrittenRun (Tap tap, float* out, int count) const noexcept
    {
        readRun (Tap { tap.whole + count - 1, tap.fraction }, out, count);
    }

private:
    std::vector<float> samples;
    std::int32_t size = 0;
    double longest = 0.0; // the longest delay a read takes, size - 2
    std::int32_t writeIndex = 0;
};

} // namespace vesksuite
