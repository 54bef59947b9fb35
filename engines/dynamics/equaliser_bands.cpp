/*
 * Turns the clamped parameters of an equaliser product into a list of band designs, and turns a
 * design into coefficients and a complex response. The chain runs from equaliserBands or
 * dynamicBell through designBand to bandResponse, with equaliserOutput naming where the output
 * gain and mix sit in the same parameter array. The functions keep no state, so equal arguments
 * give equal results.
 */
#include "equaliser_bands.h"

#include "engines/maths/maths.h"

#include <cmath>

namespace vesksuite
{

namespace
{
using dynamicsblocks::FilterType;
constexpr FilterType highPass = FilterType::highPass;
constexpr FilterType peak = FilterType::peak;
constexpr FilterType lowShelf = FilterType::lowShelf;
constexpr FilterType highShelf = FilterType::highShelf;

double value (const float* p, int n) noexcept
{
    return static_cast<double> (p[n]);
}
} // namespace

// Nothing here checks the room in `bands`: the caller provides at least twelve entries, which id
// 16 fills completely.
int equaliserBands (int productId, const float* p, BandDesign* bands) noexcept
{
    int count = 0;
    const auto add = [&] (FilterType type, double frequency, double q, double gainDb)
    { bands[count++] = BandDesign { type, frequency, q, gainDb }; };

    switch (productId)
    {
        case 11: // shelves pulled against each other, a bell and a shelf above it
            add (lowShelf, value (p, 2), 0.7, value (p, 0));
            // The gain is negated, so a positive p1 cuts. With p2 at 100 the boost turns at 100 Hz
            // and the cut at 180 Hz, and far below both the gains add up to p0 - p1 dB.
            add (lowShelf, 1.8 * value (p, 2), 0.55, -value (p, 1));
            add (peak, value (p, 5), value (p, 6), value (p, 3));
            add (highShelf, 1.3 * value (p, 5), 0.65, -value (p, 4));
            break;
        case 12: // console channel
            add (highPass, value (p, 0), 0.707, 0.0);
            add (lowShelf, 110.0, 0.7, value (p, 1));
            add (peak, value (p, 2), value (p, 4), value (p, 3));
            add (highShelf, 9000.0, 0.7, value (p, 5));
            break;
        case 13:
            add (highShelf, value (p, 0), value (p, 2), value (p, 1));
            break;
        case 14:
            add (highPass, value (p, 0), value (p, 3), 0.0);
            add (lowShelf, value (p, 1), 0.8, value (p, 2));
            break;
        case 15:
            for (int k = 0; k < 6; ++k)
                add (peak, value (p, 6) * sixBandCentres[k], value (p, 7), value (p, k));
            break;
        case 16: // proportional Q: the larger the gain, the narrower the band
            // The gain's sign doesn't matter to Q: 0 dB gives 1.1, and +12 or -12 dB gives 1.1 +
            // 1.08 = 2.18.
            for (int k = 0; k < 12; ++k)
                add (peak, graphicCentres[k], 1.1 + 0.09 * std::fabs (value (p, k)), value (p, k));
            break;
        case 18: // mid low, mid high, side low, side high
            add (lowShelf, value (p, 4), 0.7, value (p, 0));
            add (highShelf, value (p, 5), 0.7, value (p, 1));
            add (lowShelf, value (p, 4), 0.7, value (p, 2));
            add (highShelf, value (p, 5), 0.7, value (p, 3));
            break;
        default: break;
    }
    return count;
}

EqualiserOutput equaliserOutput (int productId) noexcept
{
    switch (productId)
    {
        case 11: return { 7, -1 };
        case 12: return { 6, 7 };
        case 13: return { 3, 4 };
        case 14: return { 4, 5 };
        case 16: return { 12, -1 };
        case 17: return { -1, 7 };
        case 18: return { 6, 7 };
        // Id 15 lands here too, with both positions -1, so test for -1 before indexing.
        default: return {};
    }
}

BandDesign dynamicBell (int bell, const float* p, double gainDb) noexcept
{
    return { peak, value (p, 4) * dynamicBellCentres[bell], value (p, 5), gainDb };
}

BandCoefficients designBand (const BandDesign& band, double sampleRate) noexcept
{
    // A local section holds the design, so no running filter's state is touched.
    dynamicsblocks::BiquadSection section;
    dynamicsblocks::designSection (section, band.type, band.frequency, band.q, band.gainDb, sampleRate);
    return { section.b0, section.b1, section.b2, section.a1, section.a2 };
}

std::complex<double> bandResponse (const BandCoefficients& c, double frequency, double sampleRate) noexcept
{
    const double w = 6.283185307179586476925286766559 * frequency / sampleRate;
    // z1 is e^(-jw), one sample of delay; at a quarter of the sample rate w is pi/2 and z1 is -j.
    const std::complex<double> z1 (maths::cos (w), -maths::sin (w));
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

} // namespace vesksuite

