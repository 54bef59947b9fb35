#pragma once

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

private:
    std::vector<float> samples;
    std::int32_t size = 0;
    double longest = 0.0; // the longest delay a read takes, size - 2
    std::int32_t writeIndex = 0;
};

} // namespace vesksuite
