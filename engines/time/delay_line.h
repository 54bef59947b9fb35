#pragma once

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

private:
    std::vector<float> samples;
    std::int32_t size = 0;
    double longest = 0.0; // the longest delay a read takes, size - 2
    std::int32_t writeIndex = 0;
};

} // namespace vesksuite
