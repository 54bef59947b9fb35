/*
 * Checks product 48 of the time engine, a frequency shifter that multiplies a delayed input and
 * its 90-degree shifted copy by a carrier. The first tests examine the engine's filter table; the
 * middle ones render whole signals and look for expected frequencies or a 64-frame delay. The last
 * drives the engine and ReferenceShifter with the same moving values. Both keep filter history and
 * carrier phase between calls, so they must see the same frames in the same order.
 */
#include "engines/time/time_engine.h"

#include "time_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using vesksuite::TimeEngine;
using namespace vesktest;

constexpr int shifterId = 48;
constexpr double rate = 48000.0;

// The shifter written out step by step, with the modulo on every tap, as the
// reference that the engine's faster arrangement must match bit for bit. Values
// are taken as given (the tests pass them in range).
class ReferenceShifter
{
public:
    explicit ReferenceShifter (double sampleRateToUse) : sampleRate (sampleRateToUse)
    {
        for (int j = 0; j < 129; ++j)
        {
            const int n = j - 64;
            const double window = 0.42 - 0.5 * std::cos (2.0 * pi * j / 128.0) + 0.08 * std::cos (4.0 * pi * j / 128.0);
            // The parity test also keeps the centre, n = 0, out of the division. As 64 is even,
            // odd n falls on odd j: tap 65 has n = 1 and window 0.99901, giving 2 / pi * 0.99901 =
            // 0.63599.
            taps[j] = n % 2 == 0 ? 0.0f : static_cast<float> ((2.0 / (pi * n)) * window);
        }
    }

    void process (float& left, float& right, const float* v)
    {
        float* channels[2] = { &left, &right };
        for (int c = 0; c < 2; ++c)
        {
            float x = *channels[c];
            if (! std::isfinite (x))
                x = 0.0f;
            history[c][w] = x;
            float q = 0.0f;
            // Even taps are zero, so 64 products are enough. Float addition depends on order, so
            // summing from k = 1 upwards is part of what the engine has to reproduce.
            for (int k = 1; k <= 127; k += 2)
                q += taps[k] * history[c][((w - k) % 129 + 129) % 129];
            // The table's centre is tap 64, so the in-phase path waits 64 frames to line up with
            // q. C++ keeps the sign in %, hence the added 129: w = 10 gives -54, then slot 75.
            const float inPhase = history[c][((w - 64) % 129 + 129) % 129];
            float f = v[0] + v[1];
            if (c == 1)
                f = f + v[3];
            phase[c] = phase[c] + f / sampleRate;
            // floor wraps downward shifts too: from phase 0, -100 Hz at 48000 Hz steps to -0.00208
            // and becomes 0.99792. The phase moves before it is used, so the first frame is
            // already one step in.
            phase[c] = phase[c] - std::floor (phase[c]);
            const double theta = 2.0 * pi * phase[c];
            const float s = static_cast<float> (std::sin (theta));
            const float co = static_cast<float> (std::cos (theta));
            // Subtracting s * q cancels one sideband, while the plain product rm keeps both at
            // half size. The dry part of the mix is inPhase, not x, so dry and wet stay aligned.
            const float ssb = co * inPhase - s * q;
            const float rm = co * inPhase;
            const float wet = (ssb * (1.0f - v[2]) + rm * v[2]) * static_cast<float> (std::pow (10.0, 0.05 * v[4]));
            *channels[c] = inPhase + (wet - inPhase) * v[5];
        }
        w = (w + 1) % 129;
    }

private:
    double sampleRate;
    float taps[129] {};
    float history[2][129] {};
    int w = 0;
    double phase[2] {};
};

std::vector<float> shifterValues (float shift, float fine, float ring, float stereo, float output, float mix)
{
    return { shift, fine, ring, stereo, output, mix };
}

TEST (SidebandShifter, HilbertTableHoldsTheWindowedIdealTransformer)
{
    TimeEngine engine (shifterId);
    engine.prepare (rate);
    EXPECT_NEAR (engine.hilbertTap (65), 0.6359911f, 1.0e-7f);
    EXPECT_NEAR (engine.hilbertTap (67), 0.2103272f, 1.0e-7f);
    EXPECT_NEAR (engine.hilbertTap (127), 0.0000021933f, 1.0e-11f);
    for (int n = 0; n <= 64; ++n)
    {
        EXPECT_EQ (engine.hilbertTap (64 + n), -engine.hilbertTap (64 - n)) << n;
        if (n % 2 == 0)
            EXPECT_EQ (engine.hilbertTap (64 + n), 0.0f) << n;
    }
}

TEST (SidebandShifter, QuadratureBranchIsUnityAboveOneKilohertzAndFallsBelow)
{
    TimeEngine engine (shifterId);
    engine.prepare (rate);
    // Sums the taps as a Fourier transform at one frequency. At -13.1 dB the branch passes about
    // 0.22 of a 100 Hz tone, so shifting it leaves an image of (1 - 0.22) / 2 = 0.39 of the
    // amplitude.
    const auto gainDb = [&] (double frequency) {
        std::complex<double> response;
        for (int j = 0; j < TimeEngine::hilbertLength; ++j)
            response += double (engine.hilbertTap (j)) * std::polar (1.0, -2.0 * pi * frequency / rate * j);
        return 20.0 * std::log10 (std::abs (response));
    };
    EXPECT_NEAR (gainDb (100.0), -13.1, 0.05);
    EXPECT_NEAR (gainDb (200.0), -7.4, 0.05);
    EXPECT_NEAR (gainDb (500.0), -1.4, 0.05);
    for (double f = 1000.0; f <= 23000.0; f += 250.0)
        EXPECT_NEAR (gainDb (f), 0.0, 0.01) << f << " Hz";
}

// A 1000 Hz sine of amplitude 0.5 through the fully wet shifter; each case names
// the components that must come out and those that must not.
TEST (SidebandShifter, MovesEveryComponentByTheCarrier)
{
    struct Component
    {
        double frequency;
        double amplitude;
    };
    struct Case
    {
        float shift, fine, ring;
        std::vector<Component> present;
        std::vector<double> absent;
    };
    // The ring blend adds amplitudes: at 0.5 the 1100 Hz part is half of 0.5 plus half of 0.25, or
    // 0.375, and the 900 Hz part is half of 0.25, or 0.125.
    const Case cases[] = {
        { 100.0f, 0.0f, 0.0f, { { 1100.0, 0.5 } }, { 900.0, 1000.0 } },
        { -100.0f, 0.0f, 0.0f, { { 900.0, 0.5 } }, { 1100.0, 1000.0 } },
        { 90.0f, 10.0f, 0.0f, { { 1100.0, 0.5 } }, { 900.0, 1000.0 } },
        { 100.0f, 0.0f, 1.0f, { { 900.0, 0.25 }, { 1100.0, 0.25 } }, { 1000.0 } },
        { 100.0f, 0.0f, 0.5f, { { 1100.0, 0.375 }, { 900.0, 0.125 } }, { 1000.0 } },
        // Down by more than the frequency: the component folds through 0 Hz.
        { -1500.0f, 0.0f, 0.0f, { { 500.0, 0.5 } }, { 2500.0, 1000.0 } },
    };
    const auto input = sine (8000, 1000.0, rate);
    for (const auto& c : cases)
    {
        const auto values = shifterValues (c.shift, c.fine, c.ring, 0.0f, 0.0f, 1.0f);
        const auto output = render (shifterId, rate, input, values.data());
        for (bool right : { false, true })
        {
            for (const auto& component : c.present)
                EXPECT_NEAR (amplitudeAt (output, right, 2000, 4800, component.frequency, rate), component.amplitude, 0.005)
                    << "shift " << c.shift << " ring " << c.ring << ": " << component.frequency << " Hz";
            for (auto frequency : c.absent)
                EXPECT_LT (amplitudeAt (output, right, 2000, 4800, frequency, rate), 0.002)
                    << "shift " << c.shift << " ring " << c.ring << ": " << frequency << " Hz";
        }
    }
}

TEST (SidebandShifter, StereoOffsetMovesTheRightChannelOnly)
{
    const auto input = sine (8000, 1000.0, rate);
    const auto values = shifterValues (0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 1.0f);
    const auto output = render (shifterId, rate, input, values.data());
    // With no shift the left phase stays at 0, so cosine is 1, sine is 0 and the wet signal equals
    // the delayed input exactly. The first 64 frames have no input to compare with.
    for (std::size_t i = 64; i < output.size(); ++i)
        ASSERT_EQ (output[i].left, input[i - 64].left) << "frame " << i;
    EXPECT_NEAR (amplitudeAt (output, true, 2000, 4800, 1010.0, rate), 0.5, 0.005);
    EXPECT_LT (amplitudeAt (output, true, 2000, 4800, 1000.0, rate), 0.002);
    EXPECT_LT (amplitudeAt (output, true, 2000, 4800, 990.0, rate), 0.002);
}

// Without a carrier the wet signal is the delayed input times the output gain,
// whatever the ring blend.
TEST (SidebandShifter, WithoutCarrierTheWetSignalIsTheDelayedInputTimesTheGain)
{
    struct Case
    {
        float outputDb;
        double gain;
    };
    const auto input = testNoise (600, 21);
    for (const auto& c : { Case { -18.0f, 0.12589254 }, Case { 0.0f, 1.0 }, Case { 12.0f, 3.98107171 } })
    {
        for (float ring : { 0.0f, 0.4f, 1.0f })
        {
            // 7.5 and -7.5 cancel exactly, so the phase never leaves 0. The sine then removes q,
            // and ring drops out apart from rounding.
            const auto values = shifterValues (7.5f, -7.5f, ring, 0.0f, c.outputDb, 1.0f);
            const auto output = render (shifterId, rate, input, values.data());
            for (std::size_t i = 64; i < output.size(); ++i)
            {
                ASSERT_NEAR (output[i].left, input[i - 64].left * c.gain, 1.0e-5) << c.outputDb << " dB, frame " << i;
                ASSERT_NEAR (output[i].right, input[i - 64].right * c.gain, 1.0e-5) << c.outputDb << " dB, frame " << i;
            }
        }
    }
}

// The engine's arrangement (one history written twice, the channels summed side by
// side, the carrier shared while the phases agree, the gain kept until "output"
// moves) must give exactly what the step-by-step form gives.
TEST (SidebandShifter, MatchesTheStepByStepFormBitForBit)
{
    for (double sampleRate : { 48000.0, 44100.0, 8000.0, 192000.0 })
    {
        TimeEngine engine (shifterId);
        engine.prepare (sampleRate);
        ReferenceShifter reference (sampleRate);

        auto input = testNoise (30000, 17);
        // A NaN let into the history would spoil the sums until it was overwritten, so both forms
        // must store 0 instead, in the affected channel only.
        input[500].left = std::numeric_limits<float>::quiet_NaN();
        input[501].right = std::numeric_limits<float>::infinity();

        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const auto t = double (i) / double (input.size());
            const auto segment = i / 3000;
            // The reference does not clamp, so these curves stay inside the engine's ranges.
            // Segment 4, for example, has stereo 0 and output -18 + 12 = -6 dB.
            const float values[] = {
                static_cast<float> (2000.0 * std::sin (2.0 * pi * 1.7 * t)),
                static_cast<float> (10.0 * std::cos (2.0 * pi * 3.1 * t)),
                static_cast<float> (t),
                segment % 2 == 0 ? 0.0f : static_cast<float> (100.0 * std::sin (2.0 * pi * 5.3 * t)),
                segment % 3 == 0 ? 0.0f : -18.0f + 3.0f * float (segment),
                0.6f,
            };
            float left = input[i].left, right = input[i].right;
            float expectedLeft = left, expectedRight = right;
            engine.process (left, right, values);
            reference.process (expectedLeft, expectedRight, values);
            // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal.
            ASSERT_EQ (std::memcmp (&left, &expectedLeft, sizeof left), 0) << sampleRate << " Hz, frame " << i;
            ASSERT_EQ (std::memcmp (&right, &expectedRight, sizeof right), 0) << sampleRate << " Hz, frame " << i;
        }
    }
}

} // namespace
