#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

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
        const auto i = static_cast<std::int32_t> (position);
        return between (i, static_cast<float> (position - i));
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
        int t = 0;
#if defined(__SSE2__) || defined(_M_X64)
        // Two frames to an instruction up to the loads: maxpd and minpd clamp as the
        // comparisons below do (a NaN delay takes the lower bound).
        const auto one = _mm_set1_pd (1.0), most = _mm_set1_pd (longest), n = _mm_set1_pd (size);
        for (; t + 2 <= count; t += 2)
        {
            const auto delay = _mm_min_pd (_mm_max_pd (_mm_loadu_pd (delays + t), one), most);
            const auto w0 = writeIndex + t < size ? writeIndex + t : writeIndex + t - size;
            const auto w1 = w0 + 1 < size ? w0 + 1 : w0 + 1 - size;
            auto position = _mm_sub_pd (_mm_set_pd (w1, w0), delay);
            position = _mm_add_pd (position, _mm_and_pd (_mm_cmplt_pd (position, _mm_setzero_pd()), n));
            const auto whole = _mm_cvttpd_epi32 (position);
            alignas (16) float fraction[4];
            alignas (16) std::int32_t i[4];
            _mm_store_ps (fraction, _mm_cvtpd_ps (_mm_sub_pd (position, _mm_cvtepi32_pd (whole))));
            _mm_store_si128 (reinterpret_cast<__m128i*> (i), whole);
            out[t] = between (i[0], fraction[0]);
            out[t + 1] = between (i[1], fraction[1]);
        }
#endif
        for (; t < count; ++t)
        {
            auto delay = delays[t];
            delay = delay >= 1.0 ? delay : 1.0;
            delay = delay > longest ? longest : delay;
            const auto w = writeIndex + t < size ? writeIndex + t : writeIndex + t - size;
            auto position = w - delay;
            position = position < 0.0 ? position + size : position;
            const auto i = static_cast<std::int32_t> (position);
            out[t] = between (i, static_cast<float> (position - i));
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
    // The sample `fraction` of the way from sample `whole` to the one after it, sample
    // 0 coming after the last. Only rounding lands a read's position exactly on the
    // end, at `whole` == size: that is sample 0 itself, picked by selection rather
    // than a branch, which costs the swept reads dearly.
    float between (std::int32_t whole, float fraction) const noexcept
    {
        const auto wraps = whole == size;
        const auto older = wraps ? 0 : whole;
        const auto newer = older + 1 == size ? 0 : older + 1;
        const auto a = samples[static_cast<std::size_t> (older)];
        const auto b = samples[static_cast<std::size_t> (newer)];
        return wraps ? a : a + (b - a) * fraction;
    }

    std::vector<float> samples;
    std::int32_t size = 0;
    double longest = 0.0; // the longest delay a read takes, size - 2
    std::int32_t writeIndex = 0;
};

} // namespace vesksuite
