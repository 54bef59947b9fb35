#include "engines/dynamics/dynamics_blocks.h"
#include "engines/dynamics/dynamics_engine.h"

#include "dynamics_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using vesksuite::DynamicsEngine;
using namespace vesktest::dynamics;
namespace db = vesksuite::dynamicsblocks;

constexpr double rate = 48000.0;

// Snap Carver: "attack", "sustain", "sensitivity", "length", "output", "mix".
TEST (TransientShaper, NeutralSettingsOnlyApplyTheOutputGain)
{
    const auto values = valuesWith (6, { { 0, 0.0f }, { 1, 0.0f }, { 4, -6.0f } });
    const auto input = testNoise (4800, 23);
    const auto output = render (6, rate, input, values.data());
    const auto gain = std::pow (10.0, -0.3);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (output[i].left, input[i].left * gain, 1.0e-6) << i;
}

TEST (TransientShaper, BoostsOnsetsCutsTailsAndSettlesOnSteadyLevels)
{
    const auto values = valuesWith (6, { { 0, 12.0f }, { 1, -12.0f } });
    DynamicsEngine engine (6);
    engine.prepare (rate);
    auto signal = steps (96000, 48000, 0.5f, 0.05f);
    const auto meter = renderMeter (engine, signal, values.data());

    // The onset: the fast envelope runs ahead of the slow one.
    float onsetPeak = 0.0f;
    for (std::size_t i = 0; i < 480; ++i)
        onsetPeak = std::max (onsetPeak, signal[i].left / 0.5f);
    EXPECT_GT (onsetPeak, 2.5f);
    // A steady level: both envelopes meet and the gain returns to unity.
    EXPECT_NEAR (signal[47999].left, 0.5f, 1.0e-3f);
    // The drop: the slow envelope lingers, the sustain weight cuts.
    float tailCut = 0.0f;
    for (std::size_t i = 48000; i < 52800; ++i)
        tailCut = std::max (tailCut, meter[i]);
    EXPECT_GT (tailCut, 6.0f);
    EXPECT_NEAR (signal.back().left, 0.05f, 1.0e-3f);
}

TEST (TransientShaper, SignalsFarBelowTheFloorKeepTheirSustain)
{
    // At 0 % sensitivity the floor is -55 dB; the same drop of 20 dB is cut hard
    // at a normal level and left alone at -120 dB.
    const auto values = valuesWith (6, { { 0, 0.0f }, { 1, -18.0f }, { 2, 0.0f } });
    struct Case
    {
        float level;
        bool cut;
    };
    for (const auto c : { Case { 0.5f, true }, Case { 1.0e-6f, false } })
    {
        DynamicsEngine engine (6);
        engine.prepare (rate);
        auto signal = steps (24000 + 9600, 24000, c.level, c.level * 0.1f);
        const auto meter = renderMeter (engine, signal, values.data());
        float most = 0.0f;
        for (auto m : meter)
            most = std::max (most, m);
        if (c.cut)
            EXPECT_GT (most, 10.0f);
        else
            EXPECT_LT (most, 0.02f);
    }
}

// Keen Latch: "threshold", "range", "hold", "release", "attack", "hysteresis",
// "expansion", "mix". Steady signals: a loud one opens the gate, a quiet one
// follows; the gain stays exactly 1 for as long as the gate is held open.
struct GateRun
{
    std::size_t firstBelowHysteresis; // first quiet frame whose level is below threshold - hysteresis
    std::size_t firstCut;             // first frame with a gain below 1
};

GateRun runGate (const std::vector<float>& values, float quiet, std::size_t frames)
{
    constexpr std::size_t loud = 4800;
    auto signal = steps (frames, loud, 0.5f, quiet);
    const auto input = signal;
    DynamicsEngine engine (7);
    engine.prepare (rate);
    render (engine, signal, values.data()).swap (signal);

    // The detector as the gate runs it, to know when the level crosses.
    GateRun run { frames, frames };
    float envelope = 0.0f;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const auto peak = std::fabs (input[i].left);
        db::followFlushed (envelope, peak, peak > envelope ? 0.1f : 5.0f, rate);
        if (i >= loud && run.firstBelowHysteresis == frames && db::levelDb (envelope) < values[0] - values[5])
            run.firstBelowHysteresis = i;
        if (i >= loud && run.firstCut == frames && signal[i].left < input[i].left)
            run.firstCut = i;
    }
    return run;
}

TEST (Gate, HoldsOpenForTheHoldTimeAfterTheLevelFalls)
{
    struct Case
    {
        float hold;
        std::size_t frames;
    };
    for (const auto c : { Case { 50.0f, 2400 }, Case { 0.0f, 0 }, Case { 10.5f, 504 } })
    {
        const auto values = valuesWith (7, { { 0, -40.0f }, { 2, c.hold }, { 5, 6.0f } });
        const auto run = runGate (values, 1.0e-4f, 24000);
        ASSERT_LT (run.firstBelowHysteresis, 24000u);
        EXPECT_EQ (run.firstCut, run.firstBelowHysteresis + c.frames) << "hold " << c.hold;
    }
}

TEST (Gate, HysteresisKeepsItOpenBetweenTheTwoLevels)
{
    // -43 dB: below the -40 dB threshold, above threshold - hysteresis.
    const auto between = static_cast<float> (std::pow (10.0, -43.0 / 20.0));
    const auto open = runGate (valuesWith (7, { { 0, -40.0f }, { 5, 6.0f } }), between, 96000);
    EXPECT_EQ (open.firstCut, 96000u);
    const auto closes = runGate (valuesWith (7, { { 0, -40.0f }, { 5, 0.0f } }), between, 96000);
    EXPECT_LT (closes.firstCut, 96000u);
}

TEST (Gate, ClosedGainFollowsTheExpansionUpToTheRange)
{
    struct Case
    {
        float level, ratio, range, reduction;
    };
    const Case cases[] = {
        { -80.0f, 8.0f, 60.0f, 60.0f },
        { -60.0f, 2.0f, 60.0f, 20.0f },
        { -45.0f, 3.0f, 90.0f, 10.0f },
        { -80.0f, 1.0f, 60.0f, 0.0f },
        { -80.0f, 20.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto values = valuesWith (7, { { 0, -40.0f }, { 1, c.range }, { 3, 20.0f }, { 6, c.ratio } });
        const auto x = static_cast<float> (std::pow (10.0, c.level / 20.0));
        DynamicsEngine engine (7);
        engine.prepare (rate);
        auto signal = constant (48000, x, x);
        const auto output = render (engine, signal, values.data());
        EXPECT_NEAR (engine.gainReduction(), c.reduction, 0.01) << c.level << " dB, " << c.ratio << ":1";
        EXPECT_NEAR (toDb (output.back().left / x), -c.reduction, 0.01);
    }
}

// Hush Ribbon: "frequency", "threshold", "range", "listen", "width", "release", "mix".
TEST (DeEsser, TurnsDownSibilanceAndLeavesLowTonesAlone)
{
    const auto values = valuesWith (8, { { 0, 7000.0f }, { 1, -30.0f }, { 2, 12.0f } });
    const auto sibilant = render (8, rate, sine (9600, 7000.0, rate, 0.5f), values.data());
    const auto low = render (8, rate, sine (9600, 200.0, rate, 0.5f), values.data());
    EXPECT_NEAR (toDb (rmsOf (sibilant, 4800, 4800) / (0.5 / std::sqrt (2.0))), -12.0, 0.3);
    EXPECT_NEAR (toDb (rmsOf (low, 4800, 4800) / (0.5 / std::sqrt (2.0))), 0.0, 0.1);

    // A range of 0 never attenuates.
    const auto none = render (8, rate, sine (9600, 7000.0, rate, 0.5f), valuesWith (8, { { 1, -60.0f }, { 2, 0.0f } }).data());
    EXPECT_NEAR (toDb (rmsOf (none, 4800, 4800) / (0.5 / std::sqrt (2.0))), 0.0, 0.01);
}

TEST (DeEsser, ListenPlaysTheDetectorBandAlone)
{
    const auto values = valuesWith (8, { { 0, 5000.0f }, { 3, 1.0f }, { 4, 2.0f } });
    const auto input = testNoise (4800, 29);
    const auto output = render (8, rate, input, values.data());
    db::BiquadSection left, right;
    db::designSection (left, db::FilterType::bandPass, 5000.0, 2.0, 0.0, rate);
    db::designSection (right, db::FilterType::bandPass, 5000.0, 2.0, 0.0, rate);
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR (output[i].left, db::processSection (left, input[i].left), 1.0e-6) << i;
        ASSERT_NEAR (output[i].right, db::processSection (right, input[i].right), 1.0e-6) << i;
    }
}

} // namespace
