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

bool DynamicsEngine::equaliserParametersMoved (const float* p) noexcept
{
    auto moved = ! equaliserDesigned;
    for (int i = 0; i < descriptor.parameterCount; ++i)
    {
        moved = moved || ! (p[i] == equaliserInputs[i]);
        equaliserInputs[i] = p[i];
    }
    if (moved)
    {
        equaliserDesigned = true;
        equaliserGain = outputGain (productId, p);
        equaliserMix = mixFraction (productId, p);
    }
    return moved;
}

void DynamicsEngine::processStaticEqualiser (const float* p, float* left, float* right, int count)
{
    if (equaliserParametersMoved (p))
    {
        // Both channels of a band have the same design: the right section takes the
        // left one's coefficients, exactly what its own design would give.
        BandDesign designs[maxEqualiserBands];
        equaliserBandCount = equaliserBands (productId, p, designs);
        for (int band = 0; band < equaliserBandCount; ++band)
        {
            const auto& d = designs[band];
            auto& stereo = bands[band];
            designSection (stereo.left, d.type, d.frequency, d.q, d.gainDb);
            copyDesign (stereo.left, stereo.right);
        }
    }

    // The two channels side by side through the chain, which stays in double
    // precision from band to band and rounds once at its end.
    const auto chainLength = equaliserBandCount;
    const auto gain = equaliserGain;
#if VESK_VECTOR_SSE2
    // The chain is held in lanes for the stretch and its states handed back after.
    BandLanes chain[maxEqualiserBands];
    for (int band = 0; band < chainLength; ++band)
        chain[band] = BandLanes (bands[band]);
    runFrames (left, right, count, equaliserMix, [&] (const Input& in)
    {
        auto pair = stereoPair (in.left, in.right);
        for (int band = 0; band < chainLength; ++band)
            pair = chain[band].step (pair);
        return Wet { leftOf (pair) * gain, rightOf (pair) * gain, 0.0f };
    });
    for (int band = 0; band < chainLength; ++band)
        chain[band].storeStates (bands[band]);
#else
    runFrames (left, right, count, equaliserMix, [&] (const Input& in)
    {
        double chainLeft = in.left, chainRight = in.right;
        for (int band = 0; band < chainLength; ++band)
        {
            chainLeft = processSection (bands[band].left, chainLeft);
            chainRight = processSection (bands[band].right, chainRight);
        }
        return Wet { static_cast<float> (chainLeft) * gain, static_cast<float> (chainRight) * gain, 0.0f };
    });
#endif
}

void DynamicsEngine::processMidSideEqualiser (const float* p, float* left, float* right, int count)
{
    // Mid low, mid high, side low, side high: the mid path runs through the left
    // sections of bands 0 and 1, the side path through their right sections, each
    // designed on its own since the two carry different gains.
    BiquadSection* sections[4] { &bands[0].left, &bands[1].left, &bands[0].right, &bands[1].right };
    if (equaliserParametersMoved (p))
    {
        BandDesign designs[maxEqualiserBands];
        equaliserBands (18, p, designs);
        for (int k = 0; k < 4; ++k)
            designSection (*sections[k], designs[k].type, designs[k].frequency, designs[k].q, designs[k].gainDb);
    }

    const float gain = equaliserGain;
    HeldBand low (bands[0]), high (bands[1]);
    runFrames (left, right, count, equaliserMix, [&] (const Input& in)
    {
        // The mid path in the left sections and the side path in the right ones.
        float mid = (in.left + in.right) * halfRootTwo;
        float side = (in.left - in.right) * halfRootTwo;
        low.process (mid, side);
        high.process (mid, side);
        return Wet { (mid + side) * halfRootTwo * gain, (mid - side) * halfRootTwo * gain, 0.0f };
    });
}

} // namespace vesksuite
