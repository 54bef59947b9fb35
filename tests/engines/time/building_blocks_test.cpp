#include "engines/time/building_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace
{

namespace tb = vesksuite::timeblocks;

TEST (TimeBuildingBlocks, PhaseStaysWithinOneCycleForEitherDirection)
{
    for (double frequency : { 1000.0, -1000.0, -2000.0, 7.3, -0.02 })
    {
        double phase = 0.0;
        for (int i = 0; i < 5000; ++i)
        {
            const auto p = tb::advancePhase (phase, frequency, 8000.0);
            ASSERT_GE (p, 0.0);
            ASSERT_LT (p, 1.0);
        }
        // 5000 frames at f / 8000 cycles each: the fraction of 5000 f / 8000 cycles.
        const auto expected = tb::wrapPhase (5000.0 * frequency / 8000.0);
        EXPECT_NEAR (phase, expected, 1.0e-9) << "f = " << frequency;
    }
}

// The bank of low-passes over a run steps each state exactly as the single one
// does, the flush of tiny states included.
TEST (TimeBuildingBlocks, LowPassRunsStepEveryStateAsLowPassDoes)
{
    const auto a = tb::onePoleCoefficient (700.0, 44100.0);
    float bank[8] = { 0.0f, 1.0f, -1.0f, 3.0e-25f, -2.0e-20f, 0.5f, 1.0e-30f, -0.25f };
    float single[8];
    std::copy (std::begin (bank), std::end (bank), single);
    for (int start = 0; start < 400; start += 13)
    {
        const auto count = std::min (13, 400 - start);
        float x[8][tb::maxRun], y[8][tb::maxRun];
        for (int k = 0; k < 8; ++k)
            for (int t = 0; t < count; ++t)
                x[k][t] = start + t < 200 && k % 3 == 0 ? std::sin (0.1f * static_cast<float> (start + t + k)) : 0.0f;
        tb::lowPassRuns (bank, x, y, 8, count, a);
        for (int t = 0; t < count; ++t)
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ (y[k][t], tb::lowPass (single[k], x[k][t], a)) << "frame " << start + t << ", state " << k;
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ (bank[k], single[k]);
    }
}

// The all-pass over runs of frames against the same all-pass frame by frame, on two
// short lines that wrap many times: every run length up to the tap's longest run, at
// whole and fractional delays, gives the same outputs and leaves the same line.
TEST (TimeBuildingBlocks, AllpassRunsMatchTheAllpassFrameByFrame)
{
    for (const double delay : { 1.0, 2.0, 2.5, 5.75, 9.0, 13.3 })
    {
        vesksuite::DelayLine byRun, byFrame;
        byRun.setLength (16);
        byFrame.setLength (16);
        const auto tap = byRun.tapAt (delay);
        const auto longest = std::min (tb::maxRun, vesksuite::DelayLine::longestRun (tap));
        int frame = 0;
        for (int count = 1; frame < 300; count = count % longest + 1)
        {
            float x[tb::maxRun];
            for (int f = 0; f < count; ++f, ++frame)
                x[f] = std::sin (0.37f * static_cast<float> (frame)) + (frame % 7 == 0 ? 0.5f : 0.0f);
            float expected[tb::maxRun];
            for (int f = 0; f < count; ++f)
                expected[f] = tb::schroederAllpass (byFrame, tap, 0.6f, x[f]);
            tb::schroederAllpassRun (byRun, tap, 0.6f, x, count);
            for (int f = 0; f < count; ++f)
                ASSERT_EQ (x[f], expected[f]) << "delay " << delay << ", frame " << frame - count + f;
        }
        for (int d = 1; d <= 14; ++d)
            EXPECT_EQ (byRun.read (d), byFrame.read (d)) << "delay " << delay;
    }
}

// The run-wise saturation gives saturate's floats: across the knee at 1, the end of
// the curve at 22, the points below 1 where its expm1 changes its reduction (runs of
// inputs all below 1 take a shorter route), tiny, huge, infinite and NaN inputs, for
// several drives, on the widest lanes the processor running the test has and on the
// four-lane form those processors pass over.
TEST (TimeBuildingBlocks, SaturateRunGivesSaturatesFloats)
{
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-30f, -1.0e-8f, 1.0f, -1.0f, 22.0f, -22.0f, 1.0e30f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN() };
    for (int i = -30000; i <= 30000; ++i)
        inputs.push_back (static_cast<float> (i) * 0.001f);
    // And a sweep through every kind of float: both signs, subnormals, every
    // exponent, the infinities and NaNs.
    for (std::uint64_t bits = 0; bits < (std::uint64_t (1) << 32); bits += 65521)
    {
        const auto pattern = static_cast<std::uint32_t> (bits);
        float f;
        std::memcpy (&f, &pattern, sizeof f);
        inputs.push_back (f);
    }
    for (const auto knee : { 0.17328680f, 0.51986039f, 1.0f, 22.0f })
    {
        auto x = knee, y = knee;
        for (int k = 0; k < 8; ++k)
        {
            x = std::nextafter (x, 0.0f);
            y = std::nextafter (y, 100.0f);
            inputs.insert (inputs.end(), { x, y, -x, -y });
        }
    }
    std::vector<std::pair<const char*, void (*) (float*, int, float) noexcept>> runs { { "widest", tb::saturateRun } };
#if VESK_TANH_LANES_SSE2
    runs.push_back ({ "four lanes", vesksuite::tanhlanes::scaledTanhRun4 });
#endif
    // Runs of every length up to maxRun, so the lanes' last, part-filled pass is crossed too.
    for (const auto& [name, saturateRun] : runs)
    {
        for (const auto drive : { 1.0f, 0.5f, 2.7f, 10.0f })
            for (std::size_t start = 0, run = 0; start < inputs.size(); start += run)
            {
                run = run % tb::maxRun + 1;
                const auto count = static_cast<int> (std::min<std::size_t> (run, inputs.size() - start));
                float x[tb::maxRun];
                std::copy (inputs.begin() + static_cast<std::ptrdiff_t> (start),
                           inputs.begin() + static_cast<std::ptrdiff_t> (start) + count, x);
                saturateRun (x, count, drive);
                for (int t = 0; t < count; ++t)
                {
                    const auto input = inputs[start + static_cast<std::size_t> (t)];
                    const auto expected = tb::saturate (input, drive);
                    if (std::isnan (expected))
                        ASSERT_TRUE (std::isnan (x[t])) << name << ": " << input;
                    else
                        ASSERT_EQ (x[t], expected) << name << ": x = " << input << ", drive " << drive;
                }
            }
    }
}

TEST (TimeBuildingBlocks, OnePoleSettlesOnItsInputAndFlushesTinyStates)
{
    const auto a = tb::onePoleCoefficient (1000.0, 48000.0);
    float state = 0.0f;
    for (int i = 0; i < 2000; ++i)
        tb::lowPass (state, 1.0f, a);
    EXPECT_NEAR (state, 1.0f, 1.0e-6f);

    // A decaying state reaches exactly 0 instead of drifting through denormals.
    int steps = 0;
    while (state != 0.0f && steps < 100000)
    {
        tb::lowPass (state, 0.0f, a);
        ++steps;
        ASSERT_TRUE (state == 0.0f || std::fabs (state) >= tb::flushThreshold);
    }
    EXPECT_EQ (state, 0.0f);

    // Cut-offs above 0.45 of the rate all give the same pole.
    EXPECT_EQ (tb::onePoleCoefficient (30000.0, 48000.0), tb::onePoleCoefficient (21600.0, 48000.0));
}

TEST (TimeBuildingBlocks, DecayGainFallsSixtyDecibelsInTheDecayTimeAndStaysBelowOne)
{
    const double rate = 48000.0, delay = 1500.0, seconds = 2.5;
    const auto g = tb::decayGain (delay, seconds, rate);
    EXPECT_NEAR (std::pow (g, seconds * rate / delay), 0.001, 1.0e-9);
    EXPECT_EQ (tb::decayGain (1.0, 1.0e6, rate), 0.9995);
}

TEST (TimeBuildingBlocks, SchroederAllpassPassesAllEnergy)
{
    vesksuite::DelayLine line;
    line.setLength (64);
    double energy = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        const auto y = tb::schroederAllpass (line, 17.0, 0.6f, i == 0 ? 1.0f : 0.0f);
        energy += double (y) * y;
    }
    EXPECT_NEAR (energy, 1.0, 1.0e-5);
}

TEST (TimeBuildingBlocks, NoiseIsUniformInMinusOneToOne)
{
    std::uint32_t state = 1;
    double sum = 0.0;
    float lowest = 1.0f, highest = -1.0f;
    const int count = 200000;
    for (int i = 0; i < count; ++i)
    {
        const auto x = tb::nextNoise (state);
        lowest = std::min (lowest, x);
        highest = std::max (highest, x);
        sum += x;
    }
    EXPECT_GE (lowest, -1.0f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);
    EXPECT_NEAR (sum / count, 0.0, 0.01);
}

TEST (TimeBuildingBlocks, WidthScalesOnlyTheSideSignal)
{
    const tb::StereoFrame in { 0.75f, 0.25f };
    const auto mono = tb::applyWidth (in, 0.0f);
    EXPECT_EQ (mono.left, 0.5f);
    EXPECT_EQ (mono.right, 0.5f);
    const auto same = tb::applyWidth (in, 1.0f);
    EXPECT_EQ (same.left, in.left);
    EXPECT_EQ (same.right, in.right);
    const auto wide = tb::applyWidth (in, 2.0f);
    EXPECT_EQ (wide.left, 1.0f);
    EXPECT_EQ (wide.right, 0.0f);
}

TEST (TimeBuildingBlocks, SaturationIsNormalisedByItsDrive)
{
    EXPECT_NEAR (tb::saturate (1.0e-4f, 4.0f), 1.0e-4f, 1.0e-10f);
    EXPECT_NEAR (tb::saturate (10.0f, 4.0f), 0.25f, 1.0e-6f);
}

TEST (TimeBuildingBlocks, TurnsAgreeWithTheLibrarysSineAndCosine)
{
    // Steps of a rotor from standstill to a fast oscillator at 8 kHz, either way, and
    // turns large enough to go to the library.
    for (double cycles : { 0.0, 1.0e-9, 1.6e-5, -1.6e-5, 7.9e-4, 0.0079, -0.0079, 0.05, 0.37 })
    {
        const auto angle = tb::twoPi * cycles;
        for (const auto& turn : { tb::Rotation::of (cycles), tb::Rotation::ofStep (cycles) })
        {
            EXPECT_NEAR (turn.cosine, std::cos (angle), 1.0e-15) << cycles;
            EXPECT_NEAR (turn.sine, std::sin (angle), 1.0e-15 * std::max (1.0, std::fabs (angle))) << cycles;
        }
    }
}

} // namespace

namespace
{

// The turns of a stretch, worked out side by side, are ofStep's bit for bit: small
// steps from the series, large, infinite and NaN ones from the library.
TEST (TimeBuildingBlocks, TurnsOfAStretchAreOfStepsOwn)
{
    const double steps[] = { 0.0, 1.0e-9, 1.6e-5, -1.6e-5, 7.9e-4, 0.0079, -0.0079, 0.05, 0.37, -2.5,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    constexpr int count = static_cast<int> (std::size (steps));
    double cosines[count], sines[count];
    tb::Rotation::ofSteps (steps, cosines, sines, count);
    for (int t = 0; t < count; ++t)
    {
        const auto turn = tb::Rotation::ofStep (steps[t]);
        EXPECT_TRUE (cosines[t] == turn.cosine || (std::isnan (cosines[t]) && std::isnan (turn.cosine))) << steps[t];
        EXPECT_TRUE (sines[t] == turn.sine || (std::isnan (sines[t]) && std::isnan (turn.sine))) << steps[t];
    }
}

// Two phasors whose speeds move every frame (a horn and a drum turning at 0.78 of
// its speed) follow a stretch as each follows frame by frame, across their
// resynchronisations with the library.
TEST (TimeBuildingBlocks, PhasorsFollowAStretchOfMovingStepsAsFrameByFrame)
{
    tb::Phasor byFrame[2], byStretch[2];
    double phase[2] = { 0.0, 0.0 }, speed = 0.0;
    for (int stretch = 0; stretch < 40; ++stretch)
    {
        const int count = 1 + (stretch * 7) % tb::maxRun;
        double phases[2][tb::maxRun], steps[2][tb::maxRun], sines[2][tb::maxRun];
        for (int t = 0; t < count; ++t)
        {
            speed += (6.3 - speed) * 0.01;
            steps[0][t] = speed / 44100.0;
            steps[1][t] = 0.78 * speed / 44100.0;
            for (int p = 0; p < 2; ++p)
                phases[p][t] = phase[p] = tb::wrapStep (phase[p] + steps[p][t]);
        }
        tb::Phasor::followSteps (byStretch[0], phases[0], steps[0], sines[0], byStretch[1], phases[1], steps[1],
                                 sines[1], count);
        for (int p = 0; p < 2; ++p)
        {
            for (int t = 0; t < count; ++t)
            {
                byFrame[p].follow (phases[p][t], tb::Rotation::ofStep (steps[p][t]));
                ASSERT_EQ (sines[p][t], byFrame[p].sine) << "phasor " << p << ", stretch " << stretch << ", frame " << t;
            }
            ASSERT_EQ (byStretch[p].cosine, byFrame[p].cosine);
        }
    }
}

// A phasor following a stretch at a steady step gives what it gives frame by frame.
TEST (TimeBuildingBlocks, PhasorFollowsARunAsFrameByFrame)
{
    tb::Phasor byFrame, byRun;
    double phaseByFrame = 0.3, phaseByRun = 0.3;
    const auto step = 7.0 / 44100.0;
    const auto turn = tb::Rotation::of (step);
    for (int stretch = 0; stretch < 40; ++stretch)
    {
        const int count = 1 + (stretch * 11) % tb::maxRun;
        double sines[tb::maxRun], cosines[tb::maxRun];
        byRun.followRun (phaseByRun, step, turn, sines, cosines, count);
        for (int t = 0; t < count; ++t)
        {
            phaseByFrame = tb::wrapStep (phaseByFrame + step);
            byFrame.follow (phaseByFrame, turn);
            ASSERT_EQ (sines[t], byFrame.sine) << "stretch " << stretch << ", frame " << t;
            ASSERT_EQ (cosines[t], byFrame.cosine) << "stretch " << stretch << ", frame " << t;
        }
        ASSERT_EQ (phaseByRun, phaseByFrame);
    }
}

} // namespace

namespace
{

// The coefficient pair, worked out in its three steps, gives for each cut-off (over
// the centre, held to 20 Hz and 0.4 of the rate) the library tangent's float at the
// angle the cut-off makes: across every cut-off a sweep reaches at the rates the
// engine runs at, near the coefficient's zero at a quarter of the rate, and for
// cut-offs beyond either limit or not finite.
TEST (TimeBuildingBlocks, AllpassCoefficientPairGivesTheLibrarysFloats)
{
    const auto expected = [] (double ratio, double centre, double rate)
    {
        const auto angle = std::min (0.4 * rate, std::max (20.0, ratio * centre)) * 3.14159265358979323846 / rate;
        const auto t = std::tan (angle);
        return static_cast<float> ((1.0 - t) / (1.0 + t));
    };
    std::uint64_t state = 11;
    for (const double rate : { 8000.0, 44100.0, 96000.0, 768000.0 })
    {
        std::vector<double> ratios;
        for (int i = 0; i <= 20000; ++i)
            ratios.push_back (std::exp2 (-3.0 + 6.0 * i / 20000.0));
        for (int i = 0; i < 20000; ++i)
        {
            state = state * 6364136223846793005u + 1442695040888963407u;
            ratios.push_back (std::exp2 (-3.0 + 6.0 * static_cast<double> (state >> 11) * 0x1.0p-53));
        }
        for (const double near : { 1.0 - 1.0e-9, 1.0, 1.0 + 1.0e-12, 1.0e-30, 0.0, -1.0, 1.0e30,
                                   std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
            ratios.push_back (near);
        for (const double centre : { 100.0, 700.0, rate / 4.0 })
            for (std::size_t i = 0; i + 1 < ratios.size(); i += 2)
            {
                tb::AllpassCoefficientPair pair;
                pair.start (&ratios[i], centre, rate);
                pair.nest();
                float k[2];
                pair.finish (k);
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (k[c], expected (ratios[i + c], centre, rate))
                        << "ratio " << ratios[i + c] << ", centre " << centre << ", rate " << rate;
            }
    }
}

// The chain with its output fed back steps as the plain loop over frames does: the
// input (a non-finite sample as silence) plus the gain times the last flushed
// output, every stage on each channel, the output mixed with the input, at each
// stage count, with tiny signals that flush; what it saves is the output it would
// feed back next and the states as the stepwise form leaves them.
TEST (TimeBuildingBlocks, AllpassFeedbackPairStepsAsThePlainLoop)
{
    for (int stages = 1; stages <= 12; ++stages)
        for (const float gain : { 0.85f, -0.85f, 0.0f })
        {
            float states[12][2] {}, single[12][2] {};
            float fedBack[2] = { 0.25f, -0.5f };
            float expected[2] = { fedBack[0], fedBack[1] };
            tb::AllpassFeedbackPair chain (states, stages, gain, fedBack);
            std::uint32_t noise = 5;
            for (int frame = 0; frame < 600; ++frame)
            {
                const float k[2] = { 0.9f * tb::nextNoise (noise), 0.9f * tb::nextNoise (noise) };
                const auto scale = frame < 300 ? 1.0f : frame < 450 ? 1.0e-27f : 0.0f;
                float left = frame == 100 ? INFINITY : scale * tb::nextNoise (noise);
                float right = frame == 200 ? NAN : scale * tb::nextNoise (noise);
                const tb::FrameRun run { &left, &right, 1, frame < 500 ? 0.35f : 1.0f };
                const auto in = run.input (0);
                chain.process (run, 0, k);
                const float inputs[2] = { in.left, in.right };
                for (int c = 0; c < 2; ++c)
                {
                    auto x = inputs[c] + gain * expected[c];
                    for (int i = 0; i < stages; ++i)
                    {
                        const auto y = single[i][c] - k[c] * x;
                        single[i][c] = tb::flushTiny (x + k[c] * y);
                        x = y;
                    }
                    expected[c] = tb::flushTiny (x);
                }
                ASSERT_EQ (left, in.left + (expected[0] - in.left) * run.mix) << stages << " stages, frame " << frame;
                ASSERT_EQ (right, in.right + (expected[1] - in.right) * run.mix) << stages << " stages, frame " << frame;
            }
            chain.save (fedBack);
            EXPECT_EQ (fedBack[0], expected[0]);
            EXPECT_EQ (fedBack[1], expected[1]);
            for (int i = 0; i < 12; ++i)
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (states[i][c], single[i][c]) << stages << " stages, stage " << i;
        }
}

// The pair of all-pass chains steps both channels as one stage after another on
// each would, tiny states flushed and a NaN carried along in its own channel.
TEST (TimeBuildingBlocks, AllpassStagesPairStepsEachChannelAsAlone)
{
    float states[12][2] {}, single[12][2] {};
    const float k[2] = { 0.73f, -0.41f };
    for (int frame = 0; frame < 1000; ++frame)
    {
        const auto stages = frame < 300 ? 1 + frame % 12 : 12;
        float x[2] = { frame < 200 ? std::sin (0.1f * frame) : 0.0f, frame == 250 ? NAN : frame < 200 ? 0.5f : 1.0e-30f };
        float expected[2] = { x[0], x[1] };
        tb::allpassStagesPair (states, stages, k, x);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < stages; ++i)
            {
                const auto y = single[i][c] - k[c] * expected[c];
                single[i][c] = tb::flushTiny (expected[c] + k[c] * y);
                expected[c] = y;
            }
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_TRUE (x[c] == expected[c] || (std::isnan (x[c]) && std::isnan (expected[c]))) << frame;
            for (int i = 0; i < 12; ++i)
                ASSERT_TRUE (states[i][c] == single[i][c] || (std::isnan (states[i][c]) && std::isnan (single[i][c])))
                    << "frame " << frame << ", stage " << i;
        }
    }
    EXPECT_EQ (states[0][0], 0.0f) << "a silent tail flushes to exact zeros";
}

} // namespace
