#pragma once

#include <cstddef>
#include <vector>

namespace vesksuite
{

// Convolution of one channel with a response of up to 2048 taps, one sample at a
// time and without delay, at a fraction of the direct sum's cost. A response of
// up to `directLimit` taps (the procedural cabinet's 256 among them) is summed
// directly over the newest inputs, its single-precision products in sixteen
// running sums side by side. Of a longer one the first `blockSize` taps are summed
// so, and the rest applied block by block in the frequency domain (uniformly
// partitioned overlap-save, double precision), once every `blockSize` samples
// for the coming block.
// The result equals the direct sum of single-precision products to within a few
// units of the last float place of the signal.
class PartitionedConvolver
{
public:
    static constexpr std::size_t blockSize = 64;
    static constexpr std::size_t fftSize = 2 * blockSize;
    static constexpr std::size_t bins = blockSize + 1;
    static constexpr std::size_t directLimit = 256;
    static constexpr std::size_t lanes = 16; // running sums of the direct part

    // Sizes everything for responses of up to `maxTaps`; allocates.
    explicit PartitionedConvolver (std::size_t maxTaps = 2048);

    // Installs a response (allocates nothing beyond `maxTaps`) and clears the past.
    void setResponse (const float* taps, std::size_t count);
    // Forgets the past inputs.
    void clear();

    // Feeds one input sample and returns the convolution's output for it.
    double process (float x);

private:
    void runTailBlock();

    std::size_t maxTaps;
    std::size_t tapCount = 0;
    std::size_t partitions = 0; // frequency-domain partitions after the head
    std::size_t headLength = lanes; // taps summed directly, a multiple of `lanes`

    // Newest inputs twice over, so the head's window is one unbroken run.
    std::vector<float> history;     // 2 * directLimit
    std::size_t historyPosition = 0;
    std::vector<float> head;        // the head taps, reversed to match `history`
    std::size_t position = 0;       // samples into the current block

    // Inputs of the previous and the current block, for the next transform.
    std::vector<double> previousBlock, currentBlock;
    // Spectra of the tail partitions and of past input blocks (a ring).
    std::vector<double> responseRe, responseIm;     // partitions x bins
    std::vector<double> inputRe, inputIm;           // partitions x bins
    std::size_t newestInput = 0;
    std::vector<double> accumulatorRe, accumulatorIm; // bins
    std::vector<double> tailOutput;                 // blockSize, for the running block

    // Scratch for the transforms.
    std::vector<double> workRe, workIm;
    std::vector<double> twiddleRe, twiddleIm;
    // The twiddles of each stage of the half-size transform side by side: those
    // of the stage of span s at [s, 2 s).
    std::vector<double> stageRe, stageIm;
    std::vector<std::size_t> bitReversed;

    void forward (const double* time, double* re, double* im);
    void inverse (const double* re, const double* im, double* time);
    void transform (double* re, double* im, bool inverse);
};

} // namespace vesksuite
