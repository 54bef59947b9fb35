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

// A read taken ahead gives, bit for bit, what the plain read gives that many frames
// later, as long as those frames write nothing it reads: across the wrap, at
// fractional delays and at delays held to the ends.
TEST (DelayLine, ReadAheadGivesTheReadThatManyFramesLater)
{
    constexpr int length = 16;
    DelayLine line;
    line.setLength (length);
    const double delays[] = { 5.0, 5.25, 7.5, 9.999, 14.0, 0.2, 30.0, std::numeric_limits<double>::quiet_NaN() };
    for (int frame = 1; frame <= 3 * length; ++frame)
    {
        line.write (static_cast<float> (frame * frame % 23) - 11.0f);
        for (const auto d : delays)
        {
            // Every delay from 5 on lies more than 3 + 1 frames back.
            const auto lastAhead = std::isfinite (d) && d >= 5.0 ? 3 : 0;
            float ahead[4];
            for (int k = 0; k <= lastAhead; ++k)
                ahead[k] = line.readAhead (d, k);
            auto later = line;
            for (int k = 0; k <= lastAhead; ++k)
            {
                EXPECT_EQ (ahead[k], later.read (d)) << "frame " << frame << ", delay " << d << ", " << k << " ahead";
                later.write (1000.0f);
            }
        }
    }
}

// A bank of lines of different lengths read side by side gives each line's own
// read, bit for bit, at fractional, whole, out-of-range and NaN delays.
TEST (DelayLineBank, ReadEachGivesEveryLinesOwnRead)
{
    DelayLine lines[8];
    for (int k = 0; k < 8; ++k)
        lines[k].setLength (9 + 3 * k);
    const double delays[][8] = {
        { 1.0, 1.25, 2.5, 4.75, 7.0, 13.999, 14.0, 20.5 },
        { 0.2, -1.0, 30.0, std::numeric_limits<double>::quiet_NaN(), 6.5, 1.0e9, 3.0, 1.0000001 },
    };
    for (int frame = 1; frame <= 80; ++frame)
    {
        for (int k = 0; k < 8; ++k)
            lines[k].write (static_cast<float> ((frame + k) * frame % 29) - 14.0f);
        for (const auto& delay : delays)
        {
            float out[8];
            DelayLine::readEach (lines, delay, out, 8);
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ (out[k], lines[k].read (delay[k])) << "frame " << frame << ", line " << k;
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
