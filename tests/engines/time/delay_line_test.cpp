#include "engines/time/delay_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using vesksuite::DelayLine;

// A line of 16 samples holding 1, 2, ..., 20 (it has wrapped once), so the sample
// written k frames ago is 21 - k.
class FilledDelayLine : public ::testing::Test
{
protected:
    static constexpr int length = 16;

    void SetUp() override
    {
        line.setLength (length);
        for (int i = 1; i <= 20; ++i)
            line.write (static_cast<float> (i));
    }

    DelayLine line;
};

TEST_F (FilledDelayLine, WholeDelaysReturnTheSampleWrittenThatManyFramesAgo)
{
    for (int k = 1; k <= length - 2; ++k)
        EXPECT_EQ (line.read (k), static_cast<float> (21 - k)) << "k = " << k;
}

TEST_F (FilledDelayLine, ReadAtOneBeforeTheWriteGivesThePreviousFrame)
{
    for (int frame = 21; frame < 60; ++frame)
    {
        EXPECT_EQ (line.read (1.0), static_cast<float> (frame - 1));
        line.write (static_cast<float> (frame));
    }
}

TEST_F (FilledDelayLine, FractionalDelaysInterpolateBetweenNeighbours)
{
    // 1.25 frames back lies a quarter of the way from 20 towards 19.
    EXPECT_FLOAT_EQ (line.read (1.25), 19.75f);
    EXPECT_FLOAT_EQ (line.read (2.5), 18.5f);
    // The write index is 4 here: these positions straddle the wrap from n - 1 to 0.
    EXPECT_FLOAT_EQ (line.read (4.5), 16.5f);
    EXPECT_FLOAT_EQ (line.read (4.75), 16.25f);
}

TEST_F (FilledDelayLine, DelaysOutsideTheLineAreHeldToOneAndNMinusTwo)
{
    const auto shortest = line.read (1.0);
    const auto longest = line.read (length - 2);
    for (double d : { 0.999, 0.5, 0.0, -3.0, -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ (line.read (d), shortest) << "d = " << d;
    for (double d : { length - 1.5, double (length), 1.0e9, std::numeric_limits<double>::infinity() })
        EXPECT_EQ (line.read (d), longest) << "d = " << d;
}

// The write index is 4: a delay a hair over 4 puts the read's position a hair before
// sample 0, which rounds onto the end of the buffer. That is sample 0 itself (17),
// whether read alone or in a run of swept reads, four at a time or one by one.
TEST_F (FilledDelayLine, PositionsRoundedOntoTheEndReadSampleZero)
{
    EXPECT_EQ (line.read (std::nextafter (4.0, 5.0)), 17.0f);
    double delays[5];
    for (int t = 0; t < 5; ++t)
        delays[t] = std::nextafter (4.0 + t, 10.0);
    for (const int count : { 5, 4, 3, 1 })
    {
        float out[5] {};
        line.readRun (delays, out, count);
        for (int t = 0; t < count; ++t)
            EXPECT_EQ (out[t], 17.0f) << "run of " << count << ", frame " << t;
    }
}

// A tap fixed for a stretch reads what `read` reads at the same delay, frame after
// frame as the write index crosses the wrap, including delays held to the ends.
TEST (DelayLineTap, ReadsAsTheDelayDoesAtEveryWriteIndex)
{
    constexpr int length = 16;
    DelayLine line;
    line.setLength (length);
    const double delays[] = { 1.0, 1.25, 2.5, 4.75, 7.0, 13.999, 14.0, 0.2, -1.0, 30.0,
                              std::numeric_limits<double>::quiet_NaN() };
    for (int frame = 1; frame <= 3 * length; ++frame)
    {
        line.write (static_cast<float> (frame * frame % 23) - 11.0f);
        for (const auto d : delays)
            EXPECT_NEAR (line.read (line.tapAt (d)), line.read (d), 1.0e-5) << "frame " << frame << ", delay " << d;
    }
}

// Swept reads over runs against the same reads frame by frame, on short lines that
// wrap many times: every run as long as the shortest delay allows, at sweeps that
// stay in range, that are held to the line's ends, and at delays that are not
// numbers, give the same outputs bit for bit.
TEST (DelayLineRun, SweptReadsMatchReadFrameByFrame)
{
    struct Sweep
    {
        double centre, depth;
    };
    const Sweep sweeps[] = { { 6.0, 2.5 }, { 13.2, 0.7 }, { 2.0, 1.5 }, { 30.0, 5.0 }, { 1.0e9, 1.0 },
                             { std::numeric_limits<double>::quiet_NaN(), 1.0 } };
    for (const auto& sweep : sweeps)
    {
        DelayLine byRun, byFrame;
        byRun.setLength (23);
        byFrame.setLength (23);
        const auto longest = std::min (32, byRun.longestSweptRun (sweep.centre - sweep.depth));
        int frame = 0;
        for (int run = 0; run < 40; ++run)
        {
            const auto count = 1 + run % longest;
            double delay[32];
            float x[32], out[32];
            for (int t = 0; t < count; ++t)
            {
                delay[t] = sweep.centre + sweep.depth * std::sin (0.37 * (frame + t));
                x[t] = static_cast<float> ((frame + t) * (frame + t) % 29) - 14.0f;
            }
            byRun.readRun (delay, out, count);
            byRun.writeRun (x, count);
            for (int t = 0; t < count; ++t, ++frame)
            {
                ASSERT_EQ (out[t], byFrame.read (delay[t])) << "centre " << sweep.centre << ", frame " << frame;
                byFrame.write (x[t]);
            }
        }
    }
}

// Reads at a tap taken once a run is written give what the tap reads just after
// each frame's write.
TEST (DelayLineRun, ReadsAfterTheRunGiveTheReadsAfterEachWrite)
{
    for (const double d : { 1.0, 1.5, 4.25, 9.0 })
    {
        DelayLine byRun, byFrame;
        byRun.setLength (19);
        byFrame.setLength (19);
        const auto tap = byRun.tapAt (d);
        int frame = 0;
        for (int run = 0; run < 30; ++run)
        {
            const auto count = 1 + run % 7;
            float x[8], out[8];
            for (int t = 0; t < count; ++t)
                x[t] = static_cast<float> ((frame + t) * 7 % 31) - 15.0f;
            byRun.writeRun (x, count);
            byRun.readWrittenRun (tap, out, count);
            for (int t = 0; t < count; ++t, ++frame)
            {
                byFrame.write (x[t]);
                ASSERT_EQ (out[t], byFrame.read (tap)) << "delay " << d << ", frame " << frame;
            }
        }
    }
}

TEST (DelayLine, SetLengthClearsTheContentAndRestartsTheWriteIndex)
{
    DelayLine line;
    line.setLength (32);
    for (int i = 0; i < 40; ++i)
        line.write (1.0f);
    line.setLength (8);
    EXPECT_EQ (line.length(), 8);
    for (double d = 1.0; d <= 6.0; d += 0.5)
        EXPECT_EQ (line.read (d), 0.0f);
    line.write (5.0f);
    EXPECT_EQ (line.read (1.0), 5.0f);
}

} // namespace
