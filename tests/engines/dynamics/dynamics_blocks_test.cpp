/*
 * Checks the building blocks of the dynamics engines one by one: envelope followers, decibel
 * conversions, knee curve, biquad design and filtering, design angle and half-step oversampling.
 * Most expectations are closed forms worked out in the test, such as 1 - 1/e after one time
 * constant. The biquad tests take a section from designed() and then either evaluate its transfer
 * function with responseDb() or compare it bit for bit through sameCoefficients(). Filter states,
 * envelopes and angles live in local variables, so no test depends on another having run.
 */
#include "engines/dynamics/dynamics_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace
{

namespace db = vesksuite::dynamicsblocks;
using db::FilterType;

constexpr double pi = 3.14159265358979323846;

// Magnitude in dB of a designed section at `frequency`.
double responseDb (const db::BiquadSection& s, double frequency, double sampleRate)
{
    // A delay of one sample at this frequency, as a point on the unit circle; at half the sample
    // rate it is -1. It is unrelated to the section's own z1, which is a filter state.
    const auto z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    // The plus signs in the denominator fix the convention for a1 and a2: they are normalised by
    // a0 and subtracted in the recursion.
    const auto h = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
    return 20.0 * std::log10 (std::abs (h));
}

// Designs into a new section, so no cached inputs from an earlier design can suppress the
// calculation.
db::BiquadSection designed (FilterType type, double frequency, double q, double gainDb, double sampleRate)
{
    db::BiquadSection s;
    db::designSection (s, type, frequency, q, gainDb, sampleRate);
    return s;
}

// Exact comparison on purpose: a skipped redesign must leave identical bits. States and cached
// inputs are left out, so two sections with different histories can still match.
bool sameCoefficients (const db::BiquadSection& a, const db::BiquadSection& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

TEST (DynamicsBallistics, MovesOneMinusOneOverEAfterTheTimeConstant)
{
    // After n = rate * ms / 1000 steps the remaining distance is (e^(-1/n))^n = 1/e. For 48000 Hz
    // and 10 ms that is 480 frames, leaving the state near 0.632.
    struct Case
    {
        double rate;
        float milliseconds;
    };
    for (const auto c : { Case { 48000.0, 10.0f }, Case { 44100.0, 100.0f }, Case { 192000.0, 0.5f } })
    {
        float state = 0.0f;
        // Rounded, not truncated, because a product that lands a hair under a whole number would
        // otherwise lose a frame.
        const auto frames = static_cast<int> (std::lround (c.rate * c.milliseconds * 0.001));
        for (int i = 0; i < frames; ++i)
            db::follow (state, 1.0f, c.milliseconds, c.rate);
        EXPECT_NEAR (state, 1.0 - std::exp (-1.0), 2.0e-4) << c.rate << " Hz, " << c.milliseconds << " ms";
    }
}

TEST (DynamicsBallistics, StepIsDoublePrecisionAndTinyTimesAreHeldAtOneMicrosecond)
{
    // 20 ms at 48 kHz is 960 samples, giving a coefficient of about 0.00104. The tolerance is far
    // tighter than single precision could meet.
    EXPECT_NEAR (db::smoothingCoefficient (20.0f, 48000.0), 1.0 - std::exp (-1.0 / 960.0), 1.0e-16);
    const auto floor = db::smoothingCoefficient (0.001f, 48000.0);
    // The time has to be limited before it is divided by: zero has no finite reciprocal, and a
    // negative time would make the coefficient negative and push the state away from its target.
    EXPECT_EQ (db::smoothingCoefficient (0.0f, 48000.0), floor);
    EXPECT_EQ (db::smoothingCoefficient (-5.0f, 48000.0), floor);
    EXPECT_NEAR (floor, 1.0, 1.0e-9); // 1 - e^-20.8: the state all but jumps to the target
    // The step state - expm1(...) (target - state) is rounded once, at the end.
    float state = 0.1f;
    const auto e = -db::smoothingCoefficient (3.0f, 44100.0);
    const auto expected = static_cast<float> (double (0.1f) - e * (double (0.7f) - double (0.1f)));
    EXPECT_EQ (db::follow (state, 0.7f, 3.0f, 44100.0), expected);
}

TEST (DynamicsBallistics, FlushedEnvelopesReachExactZeroAndPlainOnesDoNot)
{
    float flushed = 1.0f, plain = 1.0f;
    int frames = 0;
    // 0.05 ms is 2.4 samples, so each step keeps e^(-1/2.4), about 0.66, of the envelope. The
    // frame limit turns a follower that never reaches zero into a failed expectation instead of an
    // endless loop.
    while (flushed != 0.0f && frames < 1000000)
    {
        db::followFlushed (flushed, 0.0f, 0.05f, 48000.0);
        ASSERT_TRUE (flushed == 0.0f || flushed >= db::flushThreshold);
        ++frames;
    }
    EXPECT_EQ (flushed, 0.0f);
    // Run for the same number of frames, so the flush alone accounts for the different ending.
    for (int i = 0; i < frames; ++i)
        db::follow (plain, 0.0f, 0.05f, 48000.0);
    EXPECT_GT (plain, 0.0f);
}

TEST (DynamicsLevels, DecibelsBothWays)
{
    // Readings stop at -240 dB, a gain of 1e-12. The true level of 1e-20 would be -400 dB, and
    // zero has no logarithm at all.
    EXPECT_EQ (db::levelDb (0.0f), -240.0f);
    EXPECT_EQ (db::levelDb (1.0e-20f), -240.0f);
    EXPECT_NEAR (db::levelDb (0.5f), -6.0206f, 1.0e-4f);
    EXPECT_EQ (db::levelDb (1.0f), 0.0f);
    EXPECT_EQ (db::decibelsToGain (0.0f), 1.0f);
    EXPECT_NEAR (db::decibelsToGain (-20.0f), 0.1f, 1.0e-7f);
    EXPECT_NEAR (db::decibelsToGain (6.0f), 1.99526f, 1.0e-5f);
}

// Detectors skip the logarithm and the power where these say the result is
// known: any envelope under the margin-lowered gain reads below the level, and
// 0 dB is exactly unity.
TEST (DynamicsLevels, ShortcutsUnderTheKneeGiveTheSameResult)
{
    for (float level = -130.0f; level <= 30.0f; level += 0.0137f)
    {
        // The largest float under the lowered gain is the hardest case for the shortcut. The
        // margin has to absorb the rounding of both the power and the logarithm, or an envelope
        // could be skipped that really reads at the level.
        const auto justUnder = std::nextafter (db::decibelsToGain (level - db::certainlyBelowMarginDb), 0.0f);
        ASSERT_LT (db::levelDb (justUnder), level) << level;
    }
    for (const float decibels : { 0.0f, -0.0f, 1.0e-30f, -3.0f, 12.5f, -72.0f })
        EXPECT_EQ (db::decibelsToGainOrUnity (decibels), db::decibelsToGain (decibels)) << decibels;
    EXPECT_EQ (db::decibelsToGainOrUnity (-0.0f), 1.0f);

    EXPECT_EQ (db::kneeStart (6.0f), -3.0f);
    EXPECT_EQ (db::kneeStart (0.0f), 0.0f);
    // A negative width counts as a hard knee. Plain -width / 2 would put the start at +0.5 dB
    // here, and overshoots between 0 and 0.5 dB would be skipped although they need reduction.
    EXPECT_EQ (db::kneeStart (-1.0f), 0.0f);
    // The reduction is exactly zero at the start of the knee, so a detector that skips the curve
    // up to there loses nothing.
    for (const float width : { 0.0f, 6.0f, 18.0f })
        EXPECT_EQ (db::softKneeReduction (db::kneeStart (width), 0.75f, width), 0.0f) << width;
}

TEST (DynamicsGainComputer, MatchesTheSoftKneeCurve)
{
    struct Case
    {
        float over, slope, width, reduction;
    };
    // Slope is 1 - 1/ratio, so 0.75 means 4:1 and 8 dB over gives 6 dB of reduction. Inside the
    // knee the curve is slope * (over + width/2)^2 / (2 * width): for 2 dB over and a width of 6
    // that is 0.75 * 25 / 12, about 1.56 dB. At 3 dB over, 0.75 * 36 / 12 = 2.25 meets the
    // straight line.
    const Case cases[] = {
        // hard knee
        { -3.0f, 0.75f, 0.0f, 0.0f },
        { 0.0f, 0.75f, 0.0f, 0.0f },
        { 8.0f, 0.75f, 0.0f, 6.0f },
        { 8.0f, 0.75f, -2.0f, 6.0f },
        // 6 dB knee: zero below, quadratic inside, linear above; continuous at the edges
        { -3.0f, 0.75f, 6.0f, 0.0f },
        { -1.0f, 0.75f, 6.0f, 0.75f * 4.0f / 12.0f },
        { 0.0f, 0.75f, 6.0f, 0.75f * 9.0f / 12.0f },
        { 2.0f, 0.75f, 6.0f, 0.75f * 25.0f / 12.0f },
        { 3.0f, 0.75f, 6.0f, 2.25f },
        { 10.0f, 0.75f, 6.0f, 7.5f },
        // the variable-mu's 12 dB knee at a ratio of 1.25: 0.3 dB at the threshold
        { 0.0f, 0.2f, 12.0f, 0.3f },
        // ratio 1 never reduces
        { 30.0f, 0.0f, 6.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (db::softKneeReduction (c.over, c.slope, c.width), c.reduction, 1.0e-4f)
            << "over " << c.over << ", slope " << c.slope << ", width " << c.width;
}

TEST (DynamicsBiquad, InitialSectionPassesAudioAndFirstDesignAlwaysComputes)
{
    db::BiquadSection s;
    for (float x : { 0.5f, -1.0f, 3.0e-3f })
        EXPECT_EQ (db::processSection (s, x), x);
    db::designSection (s, FilterType::lowPass, 1000.0, 0.707, 0.0, 48000.0);
    // A real design gives a b0 of about 0.004 here, so a value still at 1 would mean that the call
    // was taken for a repeat and skipped.
    EXPECT_NE (s.b0, 1.0);
    EXPECT_EQ (s.cachedSampleRate, 48000.0);
    // The low-pass is recorded as type 0, so a cached type of zero cannot double as the mark of a
    // section not yet designed.
    EXPECT_EQ (s.cachedType, 0);
}

TEST (DynamicsBiquad, EachTypeHasItsCookbookResponse)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        FilterType type;
        double frequency, q, gain;
        double at, expectedDb;
    };
    // At its corner a low-pass or high-pass has a gain equal to Q, and 20 log10(0.7071) is -3.01
    // dB. A shelf reaches half its decibels at its corner, 3 of 6 or -4 of -8, and a peak its full
    // gain at the centre. The remaining rows look far from the corner, where the response must be
    // flat.
    const Case cases[] = {
        { FilterType::lowPass, 1000.0, 0.70710678, 0.0, 1000.0, -3.0103 },
        { FilterType::lowPass, 1000.0, 0.707, 0.0, 20.0, 0.0 },
        { FilterType::highPass, 80.0, 0.70710678, 0.0, 80.0, -3.0103 },
        { FilterType::highPass, 80.0, 0.707, 0.0, 8000.0, 0.0 },
        { FilterType::bandPass, 6500.0, 1.0, 0.0, 6500.0, 0.0 },
        { FilterType::peak, 2000.0, 2.0, 9.0, 2000.0, 9.0 },
        { FilterType::peak, 2000.0, 2.0, -12.0, 2000.0, -12.0 },
        { FilterType::peak, 2000.0, 2.0, -12.0, 20.0, 0.0 },
        { FilterType::lowShelf, 200.0, 1.0, 6.0, 1.0, 6.0 },
        { FilterType::lowShelf, 200.0, 1.0, 6.0, 200.0, 3.0 },
        { FilterType::lowShelf, 200.0, 1.0, 6.0, 20000.0, 0.0 },
        { FilterType::highShelf, 5000.0, 0.5, -8.0, 23999.0, -8.0 },
        { FilterType::highShelf, 5000.0, 0.5, -8.0, 5000.0, -4.0 },
        { FilterType::highShelf, 5000.0, 0.5, -8.0, 10.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto s = designed (c.type, c.frequency, c.q, c.gain, rate);
        EXPECT_NEAR (responseDb (s, c.at, rate), c.expectedDb, 0.05)
            << "type " << static_cast<int> (c.type) << " at " << c.at << " Hz";
    }
}

TEST (DynamicsBiquad, DesignInputsAreClampedAndCachedAfterClamping)
{
    struct Case
    {
        FilterType type;
        double frequency, q, rate;
        double usedFrequency, usedQ;
    };
    // The limits are 5 Hz to 0.45 times the sample rate, 19845 Hz at 44.1 kHz, and 0.2 to 20 for
    // Q. NaN has to end at the lower limit, which depends on the order of the arguments in the
    // clamp.
    const Case cases[] = {
        { FilterType::peak, 21000.0, 1.0, 44100.0, 19845.0, 1.0 },
        { FilterType::peak, 1.0, 1.0, 44100.0, 5.0, 1.0 },
        { FilterType::peak, -300.0, 0.1, 44100.0, 5.0, 0.2 },
        { FilterType::peak, 1000.0, 50.0, 44100.0, 1000.0, 20.0 },
        { FilterType::bandPass, std::nan (""), std::nan (""), 8000.0, 5.0, 0.2 },
        { FilterType::lowPass, 1.0e9, 0.707, 768000.0, 345600.0, 0.707 },
    };
    for (const auto& c : cases)
    {
        const auto s = designed (c.type, c.frequency, c.q, 3.0, c.rate);
        // Caching the limited value lets requests beyond a limit share one design. A cached NaN
        // would never equal itself, so the section would be redesigned on each call.
        EXPECT_EQ (s.cachedFrequency, c.usedFrequency) << c.frequency;
        EXPECT_EQ (s.cachedQ, c.usedQ) << c.q;
        EXPECT_TRUE (sameCoefficients (s, designed (c.type, c.usedFrequency, c.usedQ, 3.0, c.rate))) << c.frequency;
        // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
        EXPECT_LT (std::fabs (s.a2), 1.0);
        EXPECT_LT (std::fabs (s.a1), 1.0 + s.a2);
    }
}

TEST (DynamicsBiquad, ShelfSlopeIsHeldBetweenAQuarterAndOne)
{
    for (auto type : { FilterType::lowShelf, FilterType::highShelf })
    {
        // For shelves the q argument acts as the slope. The last of the three comparisons shows
        // that values between the limits still make a difference.
        EXPECT_TRUE (sameCoefficients (designed (type, 300.0, 2.0, 6.0, 48000.0), designed (type, 300.0, 1.0, 6.0, 48000.0)));
        EXPECT_TRUE (sameCoefficients (designed (type, 300.0, 0.1, 6.0, 48000.0), designed (type, 300.0, 0.25, 6.0, 48000.0)));
        EXPECT_FALSE (sameCoefficients (designed (type, 300.0, 0.5, 6.0, 48000.0), designed (type, 300.0, 1.0, 6.0, 48000.0)));
    }
}

TEST (DynamicsBiquad, UnchangedInputsKeepCoefficientsAndAnyChangeRedesigns)
{
    auto s = designed (FilterType::peak, 1000.0, 1.0, 6.0, 48000.0);
    // One sample makes the states nonzero; without it, a design call that wrongly cleared them
    // would go unnoticed.
    db::processSection (s, 0.5f);
    const auto before = s;
    db::designSection (s, FilterType::peak, 1000.0, 1.0, 6.0, 48000.0);
    EXPECT_TRUE (sameCoefficients (s, before));
    EXPECT_EQ (s.z1, before.z1);
    EXPECT_EQ (s.z2, before.z2);

    struct Change
    {
        FilterType type;
        double frequency, q, gain, rate;
    };
    // Each row alters a single input, so a cache check that forgets one of the five fails on
    // exactly that row.
    for (const auto& c : { Change { FilterType::lowShelf, 1000.0, 1.0, 6.0, 48000.0 },
                           Change { FilterType::peak, 1001.0, 1.0, 6.0, 48000.0 },
                           Change { FilterType::peak, 1000.0, 1.1, 6.0, 48000.0 },
                           Change { FilterType::peak, 1000.0, 1.0, 6.5, 48000.0 },
                           Change { FilterType::peak, 1000.0, 1.0, 6.0, 44100.0 } })
    {
        auto changed = before;
        db::designSection (changed, c.type, c.frequency, c.q, c.gain, c.rate);
        EXPECT_FALSE (sameCoefficients (changed, before));
        // Designs change while audio is running, and clearing the state at that moment would put a
        // jump into the output.
        EXPECT_EQ (changed.z1, before.z1); // a redesign keeps the running states
    }

    // An unknown type records its inputs but keeps the coefficients.
    auto unknown = before;
    db::designSection (unknown, static_cast<FilterType> (9), 500.0, 1.0, 6.0, 48000.0);
    EXPECT_TRUE (sameCoefficients (unknown, before));
    EXPECT_EQ (unknown.cachedType, 9);
}

// The transposed direct form II against the plain difference equation, and the
// tail after an impulse reaching exactly zero rather than drifting in denormals.
TEST (DynamicsBiquad, FiltersLikeTheDifferenceEquationAndFlushesItsTail)
{
    auto s = designed (FilterType::peak, 3000.0, 4.0, 12.0, 48000.0);
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (int n = 0; n < 200; ++n)
    {
        const float x = n == 0 ? 1.0f : (n % 7 == 0 ? -0.25f : 0.0f);
        // The history keeps the double-precision result rather than the float that processSection
        // returns, so output rounding cannot build up in the reference.
        const auto expected = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        const auto y = db::processSection (s, x);
        ASSERT_NEAR (y, expected, 1.0e-6) << n;
        // The older value has to be moved before the newer one is overwritten; the comma operator
        // guarantees that order.
        x2 = x1, x1 = x, y2 = y1, y1 = expected;
    }
    int frames = 0;
    // One state can touch zero while the other still holds energy, so the loop waits for both.
    while ((s.z1 != 0.0 || s.z2 != 0.0) && frames < 1000000)
    {
        db::processSection (s, 0.0f);
        ASSERT_TRUE (s.z1 == 0.0 || std::fabs (s.z1) >= 1.0e-25);
        ++frames;
    }
    EXPECT_EQ (s.z1, 0.0);
    EXPECT_EQ (s.z2, 0.0);
}

// A remembered design angle whose frequency glides is turned on by each small
// step and worked out afresh now and then; it must stay with the angle's own
// cosine and sine, and a jump, a new rate or a standing frequency must give
// exactly those.
TEST (DynamicsBiquad, GlidingDesignAngleStaysWithTheExactOne)
{
    struct Glide
    {
        double from, to, rate;
        int steps;
    };
    for (const auto& g : { Glide { 300.0, 3000.0, 48000.0, 20000 }, Glide { 5.0, 19845.0, 44100.0, 3000 },
                           Glide { 8000.0, 40.0, 96000.0, 100000 }, Glide { 1000.0, 1000.5, 48000.0, 500 } })
    {
        db::DesignAngle angle;
        double worst = 0.0;
        for (int n = 0; n <= g.steps; ++n)
        {
            // Equal ratios per step, so the step in Hz grows with the frequency. The second glide
            // moves by about 0.28 percent a step, some 55 Hz near its top.
            const auto f = g.from * std::pow (g.to / g.from, double (n) / g.steps);
            angle.update (f, g.rate);
            const auto exact = vesksuite::maths::sinCos (2.0 * pi * f / g.rate);
            worst = std::max ({ worst, std::fabs (angle.w.cosW - exact.cos), std::fabs (angle.w.sinW - exact.sin) });
        }
        // About nine units in the last place at 1.0. Turning the angle adds a little rounding at
        // each step, so thousands of steps without a fresh calculation could drift past this.
        EXPECT_LT (worst, 2.0e-15) << g.from << " to " << g.to << " Hz";
    }

    db::DesignAngle angle;
    // Two close updates first put the angle in mid-glide, so the jump below starts from a
    // remembered state. The last case then changes nothing but the rate.
    angle.update (1000.0, 48000.0);
    angle.update (1000.1, 48000.0);
    for (const auto& [f, rate] : { std::pair { 9000.0, 48000.0 }, std::pair { 9000.0, 44100.0 } })
    {
        angle.update (f, rate); // a jump, then a new rate: both worked out afresh
        const auto exact = vesksuite::maths::sinCos (2.0 * pi * f / rate);
        EXPECT_EQ (angle.w.cosW, exact.cos) << f << " at " << rate;
        EXPECT_EQ (angle.w.sinW, exact.sin) << f << " at " << rate;
    }
}

TEST (DynamicsHalfStep, RunsTheStageOnTheMidpointThenOnTheInput)
{
    std::vector<float> seen;
    const auto recordingStage = [&seen] (float v)
    {
        seen.push_back (v);
        return 2.0 * v;
    };
    float previous = 0.5f;
    double smoother = 0.1;
    const auto out = db::halfStepOversample (previous, smoother, 1.5f, recordingStage);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0], 1.0f);
    EXPECT_EQ (seen[1], 1.5f);
    // The midpoint of 0.5 and 1.5 is 1.0, so the doubling stage returns 2 and then 3. The smoother
    // moves from 0.1 to 1.335 and on to 2.41725.
    const auto first = 0.1 + 0.65 * (2.0 - 0.1);
    EXPECT_EQ (out, first + 0.65 * (3.0 - first));
    EXPECT_EQ (smoother, out);
    EXPECT_EQ (previous, 1.5f);

    // A steady input settles on the stage's output.
    for (int i = 0; i < 100; ++i)
        db::halfStepOversample (previous, smoother, 0.25f, [] (float v) { return std::tanh (static_cast<double> (v)); });
    // Each call smooths twice and keeps 0.35 * 0.35, about 12 percent, of the remaining error, so
    // 100 calls leave nothing but rounding.
    EXPECT_NEAR (smoother, std::tanh (0.25), 1.0e-12);
}

} // namespace
