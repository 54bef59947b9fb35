#include "dynamics_engine.h"

#include "equaliser_bands.h"

// The static equalisers (ids 11 to 16 and 18): chains of cached biquads from the
// band list the spectrum view draws, then an output gain. None reduces gain.
namespace vesksuite
{

using namespace dynamicsblocks;

namespace
{
float outputGain (int productId, const float* p) noexcept
{
    const auto output = equaliserOutput (productId);
    return output.outputParameter >= 0 ? decibelsToGain (p[output.outputParameter]) : 1.0f;
}

float mixFraction (int productId, const float* p) noexcept
{
    const auto output = equaliserOutput (productId);
    return output.mixParameter >= 0 ? p[output.mixParameter] / 100.0f : 1.0f;
}

constexpr float halfRootTwo = 0.70710677f;
} // namespace

DynamicsEngine::Wet DynamicsEngine::processStaticEqualiser (const Frame& in)
{
    BandDesign designs[maxEqualiserBands];
    const int count = equaliserBands (productId, in.p, designs);

    float left = in.left, right = in.right;
    for (int band = 0; band < count; ++band)
    {
        const auto& d = designs[band];
        designAndProcessBand (band, d.type, d.frequency, d.q, d.gainDb, left, right);
    }

    const float gain = outputGain (productId, in.p);
    return { left * gain, right * gain, mixFraction (productId, in.p), 0.0f };
}

DynamicsEngine::Wet DynamicsEngine::processMidSideEqualiser (const Frame& in)
{
    // Mid low, mid high, side low, side high: the mid path runs through the left
    // sections of bands 0 and 1, the side path through their right sections, each
    // designed on its own since the two carry different gains.
    BandDesign designs[maxEqualiserBands];
    equaliserBands (18, in.p, designs);
    BiquadSection* sections[4] { &bands[0].left, &bands[1].left, &bands[0].right, &bands[1].right };
    for (int k = 0; k < 4; ++k)
        designSection (*sections[k], designs[k].type, designs[k].frequency, designs[k].q, designs[k].gainDb);

    float mid = (in.left + in.right) * halfRootTwo;
    float side = (in.left - in.right) * halfRootTwo;
    mid = processSection (*sections[1], processSection (*sections[0], mid));
    side = processSection (*sections[3], processSection (*sections[2], side));

    const float gain = outputGain (18, in.p);
    return { (mid + side) * halfRootTwo * gain, (mid - side) * halfRootTwo * gain, mixFraction (18, in.p), 0.0f };
}

} // namespace vesksuite
