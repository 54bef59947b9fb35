#pragma once

#include "engines/vector_paths.h"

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
        size = length < 3 ? 3 : length;
        samples.assign (static_cast<std::size_t> (size) + guards, 0.0f);
        longest = size - 2;
        writeIndex = 0;
    }

    std::int32_t length() const noexcept { return size; }

    void write (float x) noexcept
    {
        samples[static_cast<std::size_t> (writeIndex)] = x;
        if (writeIndex < guards)
            samples[static_cast<std::size_t> (writeIndex + size)] = x;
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
        older += older < 0 ? size : 0;
        return between (older, tap.fraction);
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
            // The frames up to the end of the buffer (the last one's newer neighbour is
            // sample 0's copy), then on from the start.
            const auto straight = std::min (count - t, size - older);
            const auto* s = samples.data() + older;
            for (int k = 0; k < straight; ++k)
                out[t + k] = s[k] + (s[k + 1] - s[k]) * tap.fraction;
            t += straight;
            older += straight;
            if (older == size)
                older = 0;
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
        samples[static_cast<std::size_t> (size)] = samples[0];
        samples[static_cast<std::size_t> (size) + 1] = samples[1];
    }

    // The reads of `count` frames in a row at a delay each, as `read (delays[t])` gives
    // them frame by frame while the frames are written, for runs no longer than
    // `longestSweptRun` of the shortest delay: then every sample a run reads was
    // written before it. The position arithmetic is read's, step for step.
    void readRun (const double* delays, float* out, int count) const noexcept
    {
        int t = 0;
#if VESK_VECTOR_SSE2
        // Four frames at a time: the positions two to an instruction (maxpd and minpd
        // clamp as the comparisons below do, a NaN delay taking the lower bound), each
        // frame's two neighbours in one load, and the four interpolations in one go.
        const auto one = _mm_set1_pd (1.0), most = _mm_set1_pd (longest), n = _mm_set1_pd (size);
        const auto split = [&] (int first, __m128i& whole, __m128& fraction)
        {
            const auto delay = _mm_min_pd (_mm_max_pd (_mm_loadu_pd (delays + first), one), most);
            const auto w0 = writeIndex + first < size ? writeIndex + first : writeIndex + first - size;
            const auto w1 = w0 + 1 < size ? w0 + 1 : w0 + 1 - size;
            auto position = _mm_sub_pd (_mm_set_pd (w1, w0), delay);
            position = _mm_add_pd (position, _mm_and_pd (_mm_cmplt_pd (position, _mm_setzero_pd()), n));
            whole = _mm_cvttpd_epi32 (position);
            fraction = _mm_cvtpd_ps (_mm_sub_pd (position, _mm_cvtepi32_pd (whole)));
        };
        const auto neighbours = [this] (std::int32_t whole)
        {
            return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (samples.data() + whole)));
        };
        for (; t + 4 <= count; t += 4)
        {
            __m128i wholeLow, wholeHigh;
            __m128 fractionLow, fractionHigh;
            split (t, wholeLow, fractionLow);
            split (t + 2, wholeHigh, fractionHigh);
            alignas (16) std::int32_t i[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (i), _mm_unpacklo_epi64 (wholeLow, wholeHigh));
            const auto low = _mm_unpacklo_ps (neighbours (i[0]), neighbours (i[1]));   // a0 a1 b0 b1
            const auto high = _mm_unpacklo_ps (neighbours (i[2]), neighbours (i[3]));  // a2 a3 b2 b3
            const auto older = _mm_movelh_ps (low, high);
            const auto newer = _mm_movehl_ps (high, low);
            const auto fraction = _mm_movelh_ps (fractionLow, fractionHigh);
            _mm_storeu_ps (out + t, _mm_add_ps (older, _mm_mul_ps (_mm_sub_ps (newer, older), fraction)));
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
    // 0 coming after the last (its copy past the end). Only rounding lands a read's
    // position exactly on the end, at `whole` == size with no fraction: the copies
    // of samples 0 and 1 make that sample 0 itself.
    float between (std::int32_t whole, float fraction) const noexcept
    {
        const auto a = samples[static_cast<std::size_t> (whole)];
        const auto b = samples[static_cast<std::size_t> (whole) + 1];
        return a + (b - a) * fraction;
    }

    // Samples 0 and 1 are kept again past the end, so that every read finds both its
    // neighbours side by side, without a test for the wrap.
    static constexpr std::int32_t guards = 2;

    std::vector<float> samples;
    std::int32_t size = 0;
    double longest = 0.0; // the longest delay a read takes, size - 2
    std::int32_t writeIndex = 0;
};

} // namespace vesksuite
