#pragma once

#include "dynamics_blocks.h"

#include <complex>

// The band definitions of the equaliser products (ids 11 to 18), in one place for
// the engine that filters with them and the spectrum view that draws them: the
// curve on screen is worked out from the same list the audio is filtered with.
namespace vesksuite
{

// Design inputs of one biquad band before the design's own limits are applied.
struct BandDesign
{
    dynamicsblocks::FilterType type = dynamicsblocks::FilterType::peak;
    double frequency = 1000.0;
    double q = 0.707;
    double gainDb = 0.0;
};

constexpr int maxEqualiserBands = 12;

// Fills `bands` with the chain of a static equaliser (ids 11 to 16) from its
// clamped parameter values, in processing order, and returns how many there are.
// For id 18 the four shelves come out as mid low, mid high, side low, side high.
// Any other id has no bands.
int equaliserBands (int productId, const float* parameters, BandDesign* bands) noexcept;

// Parameter positions of a product's output gain (dB) and mix (%), -1 where the
// product has none.
struct EqualiserOutput
{
    int outputParameter = -1;
    int mixParameter = -1;
};
EqualiserOutput equaliserOutput (int productId) noexcept;

// Nominal centres of the six-band bell equaliser (id 15, moved together by its
// frequency scale) and of the twelve-band graphic equaliser (id 16, fixed).
constexpr double sixBandCentres[6] { 60.0, 180.0, 540.0, 1600.0, 4800.0, 12000.0 };
constexpr double graphicCentres[12] { 31.0,   63.0,   125.0,  250.0,  500.0,  1000.0,
                                      2000.0, 3000.0, 4000.0, 6000.0, 8000.0, 16000.0 };

// The dynamic equaliser's bells (id 17): nominal centres, moved together by the
// frequency scale p4, all with the Q p5.
constexpr double dynamicBellCentres[4] { 120.0, 600.0, 2800.0, 9000.0 };
BandDesign dynamicBell (int bell, const float* parameters, double gainDb) noexcept;

// Normalised coefficients of one band, designed exactly as the engine designs the
// band it filters with (the same limits on frequency, Q and shelf slope).
struct BandCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
BandCoefficients designBand (const BandDesign& band, double sampleRate) noexcept;

// Complex response of a designed band at `frequency`.
std::complex<double> bandResponse (const BandCoefficients& band, double frequency, double sampleRate) noexcept;

} // namespace vesksuite
