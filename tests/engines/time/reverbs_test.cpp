#include "engines/time/time_engine.h"

#include "time_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vesksuite::TimeEngine;
using namespace vesktest;

constexpr double rate = 48000.0;

std::size_t frames (double seconds)
{
    return static_cast<std::size_t> (seconds * rate);
}

std::vector<float> reverbValues (int id, float decay, float damping)
{
    // No predelay, no diffusion inside the loops, fully wet.
    switch (id)
    {
        case 31: return { 1.0f, decay, 0.0f, damping, 0.65f, 1.0f, 1.0f };
        case 32: return { decay, 0.0f, 0.0f, damping, 0.2f, 1.0f, 1.0f };
        case 33: return { 0.5f, decay, std::min (damping, 12000.0f), 0.0f, 1.0f, 1.0f, 1.0f };
        case 34: return { 1.0f, 1.0f, damping, decay, 0.0f, 1.0f, 1.0f };
        case 35: return { 1.0f, decay, 0.4f, 1.0f, damping, 0.0f, 1.0f };
        default: return { 12.0f, decay, 0.0f, damping, 1.0f, 1.0f, 1.0f }; // 40, without shimmer
    }
}

class EveryReverb : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (Reverbs, EveryReverb, ::testing::Values (31, 32, 33, 34, 35, 40));

// The decay gains set the 60 dB time: half a decay time later the tail of a 1 s
// reverb has fallen by about 30 dB. The spring's loops also run through its
// dispersion delays, which the gains leave out, so it rings a little longer.
TEST_P (EveryReverb, DecayTimeSetsTheSixtyDecibelFall)
{
    const auto id = GetParam();
    const auto values = reverbValues (id, 1.0f, 18000.0f);
    const auto output = render (id, rate, noiseBurst (frames (0.95), frames (0.05), 17), values.data());
    const auto early = energy (output, frames (0.2), frames (0.2));
    const auto late = energy (output, frames (0.7), frames (0.2));
    ASSERT_GT (late, 0.0);
    const auto fallDb = 10.0 * std::log10 (early / late);
    EXPECT_GT (fallDb, 24.0) << id;
    EXPECT_LT (fallDb, 36.0) << id;
}

// Filtered line outputs below 1e-25 are flushed, so a tail ends in exact silence
// rather than trailing off through denormals. Heavy damping makes that matter: an
// unflushed one-pole at a 500 Hz cut-off would hold its smallest denormal for ever.
// All-pass diffusers are not flushed: the plate's loop all-passes (off here) and
// the hall's output all-passes ring on far below audibility until the processor's
// flush-to-zero mode clears them.
TEST_P (EveryReverb, TailsEndInExactSilence)
{
    const auto id = GetParam();
    const auto values = reverbValues (id, 0.15f, 500.0f);
    const auto output = render (id, rate, noiseBurst (frames (2.5), frames (0.02), 19), values.data());
    for (auto i = frames (2.3); i < output.size(); ++i)
    {
        if (id == 35)
        {
            ASSERT_LT (std::fabs (output[i].left) + std::fabs (output[i].right), 1.0e-20f) << "frame " << i;
            continue;
        }
        ASSERT_EQ (output[i].left, 0.0f) << id << " frame " << i;
        ASSERT_EQ (output[i].right, 0.0f) << id << " frame " << i;
    }
}

// Width 0 folds the wet signal to its mid; 2 doubles its side. Applies to every
// product with a width stage at the end: the reverbs and three echoes.
TEST (TimeWidthStage, FoldsToMidAtZeroAndDoublesTheSideAtTwo)
{
    struct Case
    {
        int id;
        int widthIndex;
    };
    for (const auto c : { Case { 31, 5 }, Case { 32, 5 }, Case { 33, 5 }, Case { 34, 5 }, Case { 35, 3 },
                          Case { 40, 5 }, Case { 36, 5 }, Case { 37, 5 }, Case { 38, 5 } })
    {
        const auto input = testNoise (frames (0.45), 23); // longer than the echo times
        const auto id = c.id;
        auto values = defaultValues (id);
        values.back() = 1.0f;
        const auto withWidth = [&] (float width)
        {
            values[static_cast<std::size_t> (c.widthIndex)] = width;
            return render (id, rate, input, values.data());
        };
        const auto mono = withWidth (0.0f);
        const auto normal = withWidth (1.0f);
        const auto wide = withWidth (2.0f);
        double sideEnergy = 0.0;
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            // The frame's mix adds the dry channel back and takes it away again, which
            // may round differently per channel.
            ASSERT_NEAR (mono[i].left, mono[i].right, 1.0e-6f) << id << " frame " << i;
            ASSERT_NEAR (mono[i].left, (normal[i].left + normal[i].right) * 0.5f, 1.0e-5f) << id << " frame " << i;
            ASSERT_NEAR (wide[i].left - wide[i].right, 2.0f * (normal[i].left - normal[i].right), 1.0e-5f)
                << id << " frame " << i;
            sideEnergy += std::pow (normal[i].left - normal[i].right, 2.0);
        }
        EXPECT_GT (sideEnergy, 1.0) << id; // the products do make a stereo signal
    }
}

// Below 0.001 ms the predelay line is bypassed; from 0.001 ms on it is read at no
// less than one frame. Settings that make the products time-invariant (no sweep,
// no early reflections) turn that into a one-frame shift of the wet signal (the
// frame's mix with the unshifted dry signal may round it differently).
TEST (ReverbFrontEnd, PredelayZeroBypassesTheLineAndTheSmallestPredelayIsOneFrame)
{
    struct Case
    {
        int id;
        std::vector<float> values;
        int predelayIndex;
    };
    const Case cases[] = {
        { 31, reverbValues (31, 2.0f, 6500.0f), 2 },
        { 32, { 2.0f, 0.7f, 0.0f, 6500.0f, 0.0f, 1.0f, 1.0f }, 2 },
        { 34, { 1.0f, 1.0f, 6500.0f, 2.0f, 0.0f, 1.0f, 1.0f }, 4 },
        { 35, { 1.0f, 2.0f, 0.0f, 1.0f, 6500.0f, 0.0f, 1.0f }, 5 },
    };
    const auto input = testNoise (3000, 29);
    for (const auto& c : cases)
    {
        auto values = c.values;
        const auto withPredelay = [&] (float ms)
        {
            values[static_cast<std::size_t> (c.predelayIndex)] = ms;
            return render (c.id, rate, input, values.data());
        };
        const auto none = withPredelay (0.0f);
        EXPECT_TRUE (bitIdentical (withPredelay (0.0009f), none)) << c.id;
        const auto oneFrame = withPredelay (0.001f);
        EXPECT_EQ (oneFrame[0].left, 0.0f) << c.id;
        for (std::size_t i = 1; i < input.size(); ++i)
        {
            ASSERT_NEAR (oneFrame[i].left, none[i - 1].left, 1.0e-6f) << c.id << " frame " << i;
            ASSERT_NEAR (oneFrame[i].right, none[i - 1].right, 1.0e-6f) << c.id << " frame " << i;
        }
    }
}

// Early / Late at 0 leaves only the six early tap pairs: taps A on the left from
// the left line at (3.1 + 4.7 k) ms for even k, taps B on the right from the left
// line at (4.8 + 4.7 k) ms for odd k, weighted 0.24 - 0.025 k.
TEST (RoomReverb, EarlyLateZeroGivesOnlyTheImageTaps)
{
    const std::vector<float> values { 1.0f, 0.0f, 6500.0f, 2.5f, 0.0f, 1.0f, 1.0f };
    const auto output = render (34, rate, impulse (frames (0.05), 1.0f, 0.0f), values.data());

    double expectedLeft = 0.0, expectedRight = 0.0;
    for (int k = 0; k < 6; ++k)
    {
        const auto weight = 0.24 - 0.025 * k;
        const auto right = k % 2 == 1;
        const auto tapMs = 3.1 + 4.7 * k + (right ? 1.7 : 0.0);
        // A read at d frames after this frame's write holds the impulse d - 1 frames on.
        const auto arrival = static_cast<std::size_t> (tapMs * 0.001 * rate) - 1;
        double mass = 0.0;
        for (auto i = arrival - 1; i <= arrival + 2; ++i)
            mass += right ? output[i].right : output[i].left;
        EXPECT_NEAR (mass, weight, 1.0e-6) << "tap " << k;
        (right ? expectedRight : expectedLeft) += weight;
    }
    double left = 0.0, right = 0.0;
    for (const auto& frame : output)
    {
        left += frame.left;
        right += frame.right;
    }
    EXPECT_NEAR (left, expectedLeft, 1.0e-6);
    EXPECT_NEAR (right, expectedRight, 1.0e-6);
}

TEST (RoomReverb, EarlyLateOneGivesOnlyTheLateSection)
{
    const std::vector<float> values { 1.0f, 1.0f, 6500.0f, 2.5f, 0.0f, 1.0f, 1.0f };
    const auto output = render (34, rate, impulse (frames (0.05), 1.0f, 1.0f), values.data());
    // The shortest room line is 11 ms (528 frames); nothing may come out before it.
    for (std::size_t i = 0; i < 527; ++i)
        ASSERT_EQ (energy (output, i, 1), 0.0) << "frame " << i;
    EXPECT_GT (energy (output, 527, 200), 1.0e-4);
}

// Without shimmer feedback the pitch-fed chamber is the plain chamber with the
// fixed diffusion of 0.65, whatever the shift.
TEST (PitchFedChamber, WithoutFeedbackItIsThePlainChamber)
{
    const auto input = testNoise (frames (0.2), 31);
    const std::vector<float> chamber { 1.3f, 3.0f, 0.0f, 5000.0f, 0.65f, 1.4f, 0.7f };
    const auto expected = render (31, rate, input, chamber.data());
    for (float shift : { 12.0f, 0.0f, -7.0f })
    {
        const std::vector<float> pitched { shift, 3.0f, 0.0f, 5000.0f, 1.3f, 1.4f, 0.7f };
        EXPECT_TRUE (bitIdentical (render (40, rate, input, pitched.data()), expected)) << shift;
    }
}

// At shift 0 the shifter's taps stand still, so the product is time-invariant: a
// later input gives the same output later. Any other shift sweeps the taps.
TEST (PitchFedChamber, ShiftZeroHoldsTheShifterStill)
{
    constexpr std::size_t lag = 100;
    const auto input = testNoise (frames (0.15), 37);
    StereoSignal later (input.size() + lag, StereoSample { 0.0f, 0.0f });
    std::copy (input.begin(), input.end(), later.begin() + lag);

    for (float shift : { 0.0f, 12.0f })
    {
        const std::vector<float> values { shift, 2.5f, 0.8f, 6500.0f, 0.5f, 1.0f, 1.0f };
        const auto direct = render (40, rate, input, values.data());
        const auto delayed = render (40, rate, later, values.data());
        bool same = true;
        for (std::size_t i = 0; i < input.size() && same; ++i)
            same = direct[i].left == delayed[i + lag].left && direct[i].right == delayed[i + lag].right;
        EXPECT_EQ (same, shift == 0.0f) << shift;
    }
}

// The shimmer feeds the tank's mean back shifted: an octave up puts energy at
// twice the input frequency, an octave down at half of it.
TEST (PitchFedChamber, ShiftMovesTheFedBackSignalByItsInterval)
{
    const double tone = 600.0;
    const auto input = sine (frames (1.0), tone, rate, 0.5f);
    struct Case
    {
        float shift;
        double target;
    };
    for (const auto c : { Case { 12.0f, 2.0 * tone }, Case { -12.0f, 0.5 * tone } })
    {
        const auto measure = [&] (float shift)
        {
            const std::vector<float> values { shift, 4.0f, 0.8f, 18000.0f, 1.0f, 1.0f, 1.0f };
            const auto output = render (40, rate, input, values.data());
            return amplitudeAt (output, false, frames (0.5), frames (0.5), c.target, rate);
        };
        EXPECT_GT (measure (c.shift), 10.0 * measure (0.0f)) << c.shift;
    }
}

} // namespace
