#include "partitioned_convolver.h"

#include "engines/maths/maths.h"

#include <algorithm>
#include <cmath>

namespace vesksuite
{
namespace
{
constexpr std::size_t halfSize = PartitionedConvolver::fftSize / 2; // complex points of the packed transform
} // namespace

PartitionedConvolver::PartitionedConvolver (std::size_t maximumTaps)
    : maxTaps (std::max (maximumTaps, blockSize))
{
    const auto maxPartitions = (maxTaps + blockSize - 1) / blockSize;
    history.assign (2 * blockSize, 0.0);
    head.assign (blockSize, 0.0);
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
    std::fill (head.begin(), head.end(), 0.0);
    for (std::size_t t = 0; t < std::min (tapCount, blockSize); ++t)
        head[blockSize - 1 - t] = taps[t];

    partitions = tapCount > blockSize ? (tapCount - blockSize + blockSize - 1) / blockSize : 0;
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
    std::fill (history.begin(), history.end(), 0.0);
    std::fill (previousBlock.begin(), previousBlock.end(), 0.0);
    std::fill (currentBlock.begin(), currentBlock.end(), 0.0);
    std::fill (inputRe.begin(), inputRe.end(), 0.0);
    std::fill (inputIm.begin(), inputIm.end(), 0.0);
    std::fill (tailOutput.begin(), tailOutput.end(), 0.0);
    position = 0;
    newestInput = 0;
}

double PartitionedConvolver::process (float x)
{
    const double v = x;
    history[position] = v;
    history[position + blockSize] = v;
    currentBlock[position] = v;

    // The newest blockSize inputs, oldest first, start just after `position`.
    const double* window = &history[position + 1];
    double sum[4] {};
    for (std::size_t t = 0; t + 4 <= blockSize; t += 4)
    {
        sum[0] += head[t] * window[t];
        sum[1] += head[t + 1] * window[t + 1];
        sum[2] += head[t + 2] * window[t + 2];
        sum[3] += head[t + 3] * window[t + 3];
    }
    const auto y = (sum[0] + sum[1]) + (sum[2] + sum[3]) + tailOutput[position];

    if (++position == blockSize)
    {
        position = 0;
        if (partitions > 0)
            runTailBlock();
        std::swap (previousBlock, currentBlock);
    }
    return y;
}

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
        slot = slot == 0 ? maxPartitions - 1 : slot - 1;
    }

    inverse (accumulatorRe.data(), accumulatorIm.data(), time);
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
        // Twiddles of this stage: e^(-2 pi i k / (2 span)), from the table of fftSize.
        const auto step = fftSize / (2 * span);
        for (std::size_t start = 0; start < halfSize; start += 2 * span)
        {
            for (std::size_t k = 0; k < span; ++k)
            {
                const auto wr = twiddleRe[k * step];
                const auto wi = sign * twiddleIm[k * step];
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
    const auto scale = 1.0 / double (halfSize);
    for (std::size_t n = 0; n < halfSize; ++n)
    {
        time[2 * n] = zr[n] * scale;
        time[2 * n + 1] = zi[n] * scale;
    }
}

} // namespace vesksuite
