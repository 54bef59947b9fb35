#include "pitch_detector.h"
#include "wide_lanes.h"

#include "engines/maths/maths.h"
#include "engines/vector_paths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesksuite::pitchblocks
{
namespace
{

// Below this energy over the window the signal counts as silence.
constexpr double silenceEnergy = 1.0e-4;
// A local peak this strong ends the search early; otherwise the strongest lag wins
// if it reaches `clearPeak`.
constexpr double earlyPeak = 0.88;
constexpr double clearPeak = 0.7;
// Lags are correlated this many at a time: each lag keeps its own running sum in
// the order of the samples, and the sums of neighbouring lags advance side by side.
// Each sum waits on the one before it, so the more lags side by side the better,
// as long as their sums stay in registers: sixteen in eight lanes, four otherwise.
// The batch decides only how many lags past an early pick are worked out in vain,
// never a result.
constexpr int lagBatch = 4;
constexpr int wideLagBatch = 16;

// The detector's signal newest first: `past[k]` is the sample k steps back, so the
// samples that neighbouring lags pair with one window sample lie side by side.
struct Window
{
    float past[detectLength];
    double energy; // of the newest detectWindow samples
    // Running sums of the squares of `past`: squares[m] holds those of past[0]
    // to past[m - 1], so the energy of any span is a difference of two.
    double squares[detectLength + 1];

    // The window's samples oldest first, as the sums run: n = 0 .. detectWindow - 1.
    float at (int n) const noexcept { return past[detectWindow - 1 - n]; }
};

double normalised (double cross, double energy, double laggedEnergy) noexcept
{
    const auto product = energy * laggedEnergy;
    return cross / (product <= 1.0e-20 ? 1.0e-10 : std::sqrt (product));
}

// The window's products with itself `lag` to `lag + lagBatch - 1` samples
// earlier, summed. Products are single precision, sums double.
void crossSums (const Window& window, int lag, double* cross) noexcept
{
    for (int k = 0; k < lagBatch; ++k)
        cross[k] = 0.0;
    for (int n = 0; n < detectWindow; ++n)
    {
        const auto x = window.at (n);
        // y[k] pairs with x at lag + k.
        const auto* y = window.past + (detectWindow - 1 - n + lag);
        for (int k = 0; k < lagBatch; ++k)
            cross[k] += static_cast<double> (x * y[k]);
    }
}

#if VESK_VECTOR_AVX2
// crossSums for `wideLagBatch` lags, eight products to an instruction and four
// sums: each lane's steps are the scalar form's, so each sum has its bits.
__attribute__ ((target ("avx2"))) void wideCrossSums (const Window& window, int lag, double* cross) noexcept
{
    // Four separate sums rather than an array, so that they stay in registers.
    auto sum0 = _mm256_setzero_pd(), sum1 = _mm256_setzero_pd(), sum2 = _mm256_setzero_pd(), sum3 = _mm256_setzero_pd();
    for (int n = 0; n < detectWindow; ++n)
    {
        const auto x = _mm256_set1_ps (window.at (n));
        const auto* y = window.past + (detectWindow - 1 - n + lag);
        const auto nearer = _mm256_mul_ps (x, _mm256_loadu_ps (y));
        const auto farther = _mm256_mul_ps (x, _mm256_loadu_ps (y + 8));
        sum0 = _mm256_add_pd (sum0, _mm256_cvtps_pd (_mm256_castps256_ps128 (nearer)));
        sum1 = _mm256_add_pd (sum1, _mm256_cvtps_pd (_mm256_extractf128_ps (nearer, 1)));
        sum2 = _mm256_add_pd (sum2, _mm256_cvtps_pd (_mm256_castps256_ps128 (farther)));
        sum3 = _mm256_add_pd (sum3, _mm256_cvtps_pd (_mm256_extractf128_ps (farther, 1)));
    }
    _mm256_storeu_pd (cross, sum0);
    _mm256_storeu_pd (cross + 4, sum1);
    _mm256_storeu_pd (cross + 8, sum2);
    _mm256_storeu_pd (cross + 12, sum3);
}
#endif

// How many lags `correlate` works out together.
int batchOfLags() noexcept
{
    return colourblocks::wideLanes ? wideLagBatch : lagBatch;
}

// Normalised correlation of the window with itself `lag` samples earlier, for
// `count` consecutive lags from `lag`, at most batchOfLags().
void correlate (const Window& window, int lag, int count, double* r) noexcept
{
    double cross[wideLagBatch];
#if VESK_VECTOR_AVX2
    if (colourblocks::wideLanes)
        wideCrossSums (window, lag, cross);
    else
#endif
        crossSums (window, lag, cross);
    // The lagged span runs from past[lag + k] to past[lag + k + detectWindow - 1].
    for (int k = 0; k < count; ++k)
        r[k] = normalised (cross[k], window.energy, window.squares[lag + k + detectWindow] - window.squares[lag + k]);
}

// The period of a correlation peak at lag `peak`, refined between whole lags. Near
// its peak the correlation of a periodic signal follows a cosine of the lag, so the
// cosine through the peak and its two neighbours gives the vertex; a parabola
// (which reads high tones a cent or two off) serves where no such cosine fits. The
// whole lag alone would put a 450 Hz tone at 444.4 Hz at an 8 kHz detector rate.
double refinedPeriod (int peak, double before, double at, double after) noexcept
{
    const auto curvature = before - 2.0 * at + after;
    if (! (at >= before && at >= after && curvature < 0.0))
        return peak;

    auto offset = 0.5 * (before - after) / curvature;
    const auto cosine = (before + after) / (2.0 * at);
    if (at > 0.0 && cosine > -1.0 && cosine < 1.0)
    {
        // at cos(w (k - offset)) / cos(w offset) through k = -1, 0, 1.
        const auto w = maths::acos (cosine);
        offset = maths::atan ((after - before) / (2.0 * at * maths::sin (w))) / w;
    }
    return peak + std::clamp (offset, -0.5, 0.5);
}

} // namespace

int detectorDecimation (double sampleRate) noexcept
{
    return std::max (1, static_cast<int> (sampleRate / 8000.0));
}

float detectFrequency (const float* ring, int write, double decimatedRate) noexcept
{
    Window window;
    for (int k = 0; k < detectLength; ++k)
        window.past[k] = ring[(write + detectLength - 1 - k) % detectLength];

    window.energy = 0.0;
    for (int n = 0; n < detectWindow; ++n)
        window.energy += static_cast<double> (window.at (n) * window.at (n));
    if (window.energy < silenceEnergy)
        return 0.0f;
    window.squares[0] = 0.0;
    for (int m = 0; m < detectLength; ++m)
        window.squares[m + 1] = window.squares[m] + static_cast<double> (window.past[m] * window.past[m]);

    const auto lo = std::max (2, static_cast<int> (decimatedRate / 1000.0));
    const auto hi = std::min (maximumLag, static_cast<int> (decimatedRate / 65.0));
    if (lo > hi)
        return 0.0f;

    // A lag is a peak when the correlation rises into it from the lag below and
    // falls after it. The lags just outside the range are worked out too, so that
    // a correlation still rising at an end of the range (a tone above or below it,
    // or an unpitched low-pass signal) is not taken for a peak at that end: a slow
    // tone correlates strongly at the shortest lag merely because it changes slowly.
    double r[maximumLag + 2];
    // The lag below the range only starts the rising test: before it, nothing
    // counts as rising.
    auto twoBack = std::numeric_limits<double>::infinity();
    auto oneBack = std::numeric_limits<double>::infinity();
    auto best = 0; // the strongest peak so far; 0 for none
    auto bestValue = -1.0;
    const auto take = [&] (int peak, double before, double at, double after) {
        return static_cast<float> (decimatedRate / refinedPeriod (peak, before, at, after));
    };

    const auto batch = batchOfLags();
    for (int first = lo - 1; first <= hi + 1; first += batch)
    {
        const auto count = std::min (batch, hi + 2 - first);
        correlate (window, first, count, r + first);
        for (int lag = first; lag < first + count; ++lag)
        {
            if (oneBack > twoBack && r[lag] < oneBack)
            {
                // A strong peak ends the search; the one-past-the-end lag only
                // completes the test of the last lag of the range.
                if (oneBack > earlyPeak && lag <= hi)
                    return take (lag - 1, twoBack, oneBack, r[lag]);
                if (oneBack > bestValue)
                {
                    best = lag - 1;
                    bestValue = oneBack;
                }
            }
            twoBack = oneBack;
            oneBack = r[lag];
        }
    }

    if (best == 0 || ! (bestValue > clearPeak))
        return 0.0f;
    return take (best, r[best - 1], bestValue, r[best + 1]);
}

} // namespace vesksuite::pitchblocks
