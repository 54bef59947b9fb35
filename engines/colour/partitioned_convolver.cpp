#include "partitioned_convolver.h"
#include "wide_lanes.h"

#include "engines/maths/maths.h"
#include "engines/vector_paths.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{
namespace
{
constexpr std::size_t halfSize = PartitionedConvolver::fftSize / 2; // complex points of the packed transform
constexpr std::size_t lanes = PartitionedConvolver::lanes;

// The sum of the products of `length` taps with as many inputs (a multiple of
// `lanes`): sixteen running sums of single-precision products, which the
// compiler takes four to an instruction, added up in double precision pair by pair.
double headSum (const float* taps, const float* window, std::size_t length) noexcept
{
    float sums[lanes] {};
    for (std::size_t t = 0; t < length; t += lanes)
        for (std::size_t j = 0; j < lanes; ++j)
            sums[j] += taps[t + j] * window[t + j];
    double pairs[lanes / 2];
    for (std::size_t j = 0; j < lanes / 2; ++j)
        pairs[j] = static_cast<double> (sums[j]) + static_cast<double> (sums[j + lanes / 2]);
    for (std::size_t width = lanes / 4; width > 0; width /= 2)
        for (std::size_t j = 0; j < width; ++j)
            pairs[j] += pairs[j + width];
    return pairs[0];
}

#if VESK_VECTOR_AVX2
// headSum with eight running sums to an instruction: each lane's steps, and the
// pairing after them, are the scalar form's, so the sum has its bits.
__attribute__ ((target ("avx2"))) double wideHeadSum (const float* taps, const float* window, std::size_t length) noexcept
{
    auto low = _mm256_setzero_ps(), high = _mm256_setzero_ps(); // sums 0 to 7 and 8 to 15
    for (std::size_t t = 0; t < length; t += lanes)
    {
        low = _mm256_add_ps (low, _mm256_mul_ps (_mm256_loadu_ps (taps + t), _mm256_loadu_ps (window + t)));
        high = _mm256_add_ps (high, _mm256_mul_ps (_mm256_loadu_ps (taps + t + 8), _mm256_loadu_ps (window + t + 8)));
    }
    // pairs 0 to 3 and 4 to 7, then halved three times.
    const auto first = _mm256_add_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (low)), _mm256_cvtps_pd (_mm256_castps256_ps128 (high)));
    const auto second = _mm256_add_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (low, 1)), _mm256_cvtps_pd (_mm256_extractf128_ps (high, 1)));
    const auto four = _mm256_add_pd (first, second);
    const auto two = _mm_add_pd (_mm256_castpd256_pd128 (four), _mm256_extractf128_pd (four, 1));
    return _mm_cvtsd_f64 (_mm_add_sd (two, _mm_unpackhi_pd (two, two)));
}
#endif
} // namespace

PartitionedConvolver::PartitionedConvolver (std::size_t maximumTaps)
    : maxTaps (std::max (maximumTaps, blockSize))
{
    const auto maxPartitions = (maxTaps + blockSize - 1) / blockSize;
    history.assign (2 * directLimit, 0.0f);
    head.assign (directLimit, 0.0f);
    previousBlock.assign (blockSize, 0.0);
    currentBlock.assign (blockSize, 0.0);
    responseRe.assign (maxPartitions * bins, 0.0);
    responseIm.assign (maxPartitions * bins, 0.0);
    inputRe.assign (maxPartitions * bins, 0.0);
    inputIm.assign (maxPartitions * bins, 0.0);
    accumulatorRe.assign (bins, 0.0);
    accumulatorIm.assign (bins, 0.0);
    tailOutput.assign (blockSize, 0.0);
    workRe.assign (fftSize, 0.0);
    workIm.assign (fftSize, 0.0);

    // Twiddles of the half-size complex transform and of the real-spectrum split.
    twiddleRe.resize (fftSize / 2);
    twiddleIm.resize (fftSize / 2);
    for (std::size_t k = 0; k < fftSize / 2; ++k)
    {
        twiddleRe[k] = maths::cosCycles (double (k) / double (fftSize));
        twiddleIm[k] = -maths::sinCycles (double (k) / double (fftSize));
    }
    stageRe.assign (halfSize, 0.0);
    stageIm.assign (halfSize, 0.0);
    for (std::size_t span = 1; span < halfSize; span *= 2)
        for (std::size_t k = 0; k < span; ++k)
        {
            stageRe[span + k] = twiddleRe[k * (fftSize / (2 * span))];
            stageIm[span + k] = twiddleIm[k * (fftSize / (2 * span))];
        }
    bitReversed.resize (halfSize);
    std::size_t bits = 0;
    while ((std::size_t (1) << bits) < halfSize)
        ++bits;
    for (std::size_t i = 0; i < halfSize; ++i)
    {
        std::size_t r = 0;
        for (std::size_t b = 0; b < bits; ++b)
            if (i & (std::size_t (1) << b))
                r |= std::size_t (1) << (bits - 1 - b);
        bitReversed[i] = r;
    }
}

void PartitionedConvolver::setResponse (const float* taps, std::size_t count)
{
    tapCount = std::min (count, maxTaps);
    // A short response is summed directly as a whole (in sixteen lanes, so its
    // length is rounded up to a multiple of sixteen); a longer one directly over
    // its first block and in the frequency domain after that.
    headLength = tapCount <= directLimit ? std::max<std::size_t> (lanes, (tapCount + lanes - 1) / lanes * lanes) : blockSize;
    std::fill (head.begin(), head.end(), 0.0f);
    for (std::size_t t = 0; t < std::min (tapCount, headLength); ++t)
        head[headLength - 1 - t] = taps[t];

    partitions = tapCount > directLimit ? (tapCount - blockSize + blockSize - 1) / blockSize : 0;
    double time[fftSize];
    for (std::size_t p = 0; p < partitions; ++p)
    {
        std::fill (std::begin (time), std::end (time), 0.0);
        for (std::size_t t = 0; t < blockSize; ++t)
        {
            const auto index = (p + 1) * blockSize + t;
            if (index < tapCount)
                time[t] = taps[index];
        }
        forward (time, &responseRe[p * bins], &responseIm[p * bins]);
    }
    clear();
}

void PartitionedConvolver::clear()
{
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (previousBlock.begin(), previousBlock.end(), 0.0);
    std::fill (currentBlock.begin(), currentBlock.end(), 0.0);
    std::fill (inputRe.begin(), inputRe.end(), 0.0);
    std::fill (inputIm.begin(), inputIm.end(), 0.0);
    std::fill (tailOutput.begin(), tailOutput.end(), 0.0);
    position = 0;
    historyPosition = 0;
    newestInput = 0;
}

double PartitionedConvolver::process (float x)
{
    history[historyPosition] = x;
    history[historyPosition + directLimit] = x;
    currentBlock[position] = x;

    // The newest headLength inputs, oldest first, end at the one just written.
    const float* window = &history[historyPosition + directLimit + 1 - headLength];
#if VESK_VECTOR_AVX2
    const auto direct = colourblocks::wideLanes ? wideHeadSum (head.data(), window, headLength) : headSum (head.data(), window, headLength);
#else
    const auto direct = headSum (head.data(), window, headLength);
#endif
    const auto y = direct + tailOutput[position];

    historyPosition = historyPosition + 1 == directLimit ? 0 : historyPosition + 1;

    if (++position == blockSize)
    {
        position = 0;
        if (partitions > 0)
            runTailBlock();
        std::swap (previousBlock, currentBlock);
    }
    return y;
}

// Partition 0 starts at tap 64, so the coming block's tail depends only on inputs already
// received. That is why the tail adds no delay.
void PartitionedConvolver::runTailBlock()
{
    const auto maxPartitions = inputRe.size() / bins;
    newestInput = (newestInput + 1) % maxPartitions;

    double time[fftSize];
    std::copy (previousBlock.begin(), previousBlock.end(), time);
    std::copy (currentBlock.begin(), currentBlock.end(), time + blockSize);
    forward (time, &inputRe[newestInput * bins], &inputIm[newestInput * bins]);

    std::fill (accumulatorRe.begin(), accumulatorRe.end(), 0.0);
    std::fill (accumulatorIm.begin(), accumulatorIm.end(), 0.0);
    auto slot = newestInput;
    for (std::size_t p = 0; p < partitions; ++p)
    {
        const auto* hr = &responseRe[p * bins];
        const auto* hi = &responseIm[p * bins];
        const auto* xr = &inputRe[slot * bins];
        const auto* xi = &inputIm[slot * bins];
        auto* ar = accumulatorRe.data();
        auto* ai = accumulatorIm.data();
        for (std::size_t k = 0; k < bins; ++k)
        {
            ar[k] += hr[k] * xr[k] - hi[k] * xi[k];
            ai[k] += hr[k] * xi[k] + hi[k] * xr[k];
        }
        // Partition p needs the input spectrum from p blocks ago, so the slot walks backwards and
        // wraps: with 32 slots and the newest in 0, partition 1 reads slot 31.
        slot = slot == 0 ? maxPartitions - 1 : slot - 1;
    }

    inverse (accumulatorRe.data(), accumulatorIm.data(), time);
    // The first half of the result is corrupted by circular wrap-around; only the second half
    // equals the linear convolution.
    std::copy (time + blockSize, time + fftSize, tailOutput.begin());
}

// In-place radix-2 transform of `halfSize` complex points (bit-reversed input
// order is applied here). The inverse leaves the 1 / halfSize scaling to the caller.
void PartitionedConvolver::transform (double* re, double* im, bool inverseDirection)
{
    for (std::size_t i = 0; i < halfSize; ++i)
    {
        const auto j = bitReversed[i];
        if (j > i)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
    const double sign = inverseDirection ? -1.0 : 1.0;
    for (std::size_t span = 1; span < halfSize; span *= 2)
    {
        // Twiddles of this stage: e^(-2 pi i k / (2 span)), side by side.
        const auto* stageCos = &stageRe[span];
        const auto* stageSin = &stageIm[span];
        for (std::size_t start = 0; start < halfSize; start += 2 * span)
        {
#if VESK_VECTOR_SSE2
            // Two butterflies to an instruction, each as the scalar loop below.
            if (span >= 2)
            {
                const auto signs = _mm_set1_pd (sign);
                for (std::size_t k = 0; k < span; k += 2)
                {
                    const auto wr = _mm_loadu_pd (stageCos + k);
                    const auto wi = _mm_mul_pd (signs, _mm_loadu_pd (stageSin + k));
                    auto* ra = re + start + k;
                    auto* ia = im + start + k;
                    auto* rb = ra + span;
                    auto* ib = ia + span;
                    const auto xr = _mm_loadu_pd (rb), xi = _mm_loadu_pd (ib);
                    const auto tr = _mm_sub_pd (_mm_mul_pd (xr, wr), _mm_mul_pd (xi, wi));
                    const auto ti = _mm_add_pd (_mm_mul_pd (xr, wi), _mm_mul_pd (xi, wr));
                    const auto ar = _mm_loadu_pd (ra), ai = _mm_loadu_pd (ia);
                    _mm_storeu_pd (rb, _mm_sub_pd (ar, tr));
                    _mm_storeu_pd (ib, _mm_sub_pd (ai, ti));
                    _mm_storeu_pd (ra, _mm_add_pd (ar, tr));
                    _mm_storeu_pd (ia, _mm_add_pd (ai, ti));
                }
                continue;
            }
#endif
            for (std::size_t k = 0; k < span; ++k)
            {
                const auto wr = stageCos[k];
                const auto wi = sign * stageSin[k];
                const auto a = start + k;
                const auto b = a + span;
                const auto tr = re[b] * wr - im[b] * wi;
                const auto ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

// Real transform of fftSize points through one complex transform of half the size:
// even samples as the real part, odd ones as the imaginary part, then split.
void PartitionedConvolver::forward (const double* time, double* re, double* im)
{
    double zr[halfSize], zi[halfSize];
    for (std::size_t n = 0; n < halfSize; ++n)
    {
        zr[n] = time[2 * n];
        zi[n] = time[2 * n + 1];
    }
    transform (zr, zi, false);
    for (std::size_t k = 0; k <= halfSize; ++k)
    {
        const auto a = k % halfSize;
        const auto b = (halfSize - k) % halfSize;
        // E = (Z[k] + conj Z[M-k]) / 2, O = (Z[k] - conj Z[M-k]) / (2i).
        const auto er = 0.5 * (zr[a] + zr[b]);
        const auto ei = 0.5 * (zi[a] - zi[b]);
        const auto orr = 0.5 * (zi[a] + zi[b]);
        const auto oi = -0.5 * (zr[a] - zr[b]);
        // The table stops at index 63, so the factor for bin 64, half a turn, is given here. Bins
        // 0 and 64 both come from Z[0], as its real part plus and minus its imaginary part.
        const auto wr = k < halfSize ? twiddleRe[k] : -1.0;
        const auto wi = k < halfSize ? twiddleIm[k] : 0.0;
        re[k] = er + (orr * wr - oi * wi);
        im[k] = ei + (orr * wi + oi * wr);
    }
}

void PartitionedConvolver::inverse (const double* re, const double* im, double* time)
{
    double zr[halfSize], zi[halfSize];
    for (std::size_t k = 0; k < halfSize; ++k)
    {
        const auto b = halfSize - k;
        // E = (X[k] + conj X[M-k]) / 2, O = (X[k] - conj X[M-k]) conj(W^k) / 2.
        const auto er = 0.5 * (re[k] + re[b]);
        const auto ei = 0.5 * (im[k] - im[b]);
        const auto dr = 0.5 * (re[k] - re[b]);
        const auto di = 0.5 * (im[k] + im[b]);
        const auto wr = twiddleRe[k];
        const auto wi = -twiddleIm[k];
        const auto orr = dr * wr - di * wi;
        const auto oi = dr * wi + di * wr;
        // Z = E + i O
        zr[k] = er - oi;
        zi[k] = ei + orr;
    }
    transform (zr, zi, true);
    // Only the 64-point transform needs scaling, since the halves in the split already account for
    // the packing; inverse after forward returns the input up to rounding.
    const auto scale = 1.0 / double (halfSize);
    for (std::size_t n = 0; n < halfSize; ++n)
    {
        time[2 * n] = zr[n] * scale;
        time[2 * n + 1] = zi[n] * scale;
    }
}

} // namespace vesksuite
