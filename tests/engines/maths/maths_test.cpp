// The engines' maths against the C library: the largest error over dense grids,
// in units in the last place of the type returned, measured against the
// library's long double results, and the values at the edges.

#include "engines/maths/maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace maths = vesksuite::maths;

namespace
{
// sin and cos of 2 pi phase, the whole cycles and half cycles taken off exactly
// first, so that the reference is exact where the true value is 0 or +-1.
long double sinOfCycles (long double phase)
{
    // Written with more digits than a double holds, and with the L suffix, so that a wider long
    // double is filled and the reference stays finer than what it judges.
    const long double pi = 3.141592653589793238462643383279503L;
    // Subtracting the nearest whole number is exact, so a phase near 1e6 keeps all the bits of its
    // fraction. Multiplying by 2 pi first would round them away.
    const long double f = phase - std::nearbyint (phase);          // [-1/2, 1/2]
    // Folding keeps the argument within a quarter cycle. Phase 0.4 becomes 0.5 - 0.4 = 0.1, with
    // the same sine; phase 0.5 becomes 0 and gives a true zero, where the sine of a rounded pi
    // would leave a small remainder.
    const long double folded = std::fabs (f) > 0.25L ? std::copysign (0.5L, f) - f : f;  // sin (pi - a) = sin a
    return std::sin (2.0L * pi * folded);
}

// A cosine is the sine a quarter cycle later. The whole cycles come off before the quarter is
// added, so that the sum does not lose low bits at large phases. For phase 0.5 the sum is 0.75,
// which folds to -0.25 and gives -1.
long double cosOfCycles (long double phase) { return sinOfCycles (phase - std::nearbyint (phase) + 0.25L); }

// Distance between a result and the wide reference, in steps of Real at the reference's size. The
// difference is taken against the unrounded reference, so even the nearest Real may score up to
// half a step; this is why the nearest-float sines carry a bound of 0.51 and not 0.
template <typename Real>
double ulpsApart (Real value, long double reference)
{
    const auto rounded = static_cast<Real> (reference);
    // A NaN reference is met only by a NaN; another value counts as infinitely far away, which no
    // bound accepts.
    if (std::isnan (reference))
        return std::isnan (value) ? 0.0 : std::numeric_limits<double>::infinity();
    // Infinities have no spacing to measure with. The same infinity scores 0, and a wrong sign or
    // a finite number against an infinity scores infinity. The rounded reference is used, so a
    // true value too large for Real counts as infinite.
    if (std::isinf (rounded) || std::isinf (value))
        return value == rounded ? 0.0 : std::numeric_limits<double>::infinity();
    const Real magnitude = std::fabs (rounded);
    // The step is the gap to the next larger Real: for a float near 1 it is 2^-23, so a result of
    // 1 + 2^-22 against 1 scores 2. Below the smallest normal number the spacing no longer
    // shrinks, and it is denorm_min throughout.
    const Real ulp = magnitude >= std::numeric_limits<Real>::min()
                         ? std::nextafter (magnitude, std::numeric_limits<Real>::infinity()) - magnitude
                         : std::numeric_limits<Real>::denorm_min();
    return static_cast<double> (std::fabs (static_cast<long double> (value) - reference) / ulp);
}

// Both ends belong to the range and are tested themselves.
struct Range
{
    double from, to;
};

// Points spread evenly over each range and, for ranges that cross several
// octaves, evenly in the logarithm too.
std::vector<double> grid (const std::vector<Range>& ranges, int pointsPerRange)
{
    std::vector<double> points;
    for (const auto& r : ranges)
    {
        // Runs to pointsPerRange inclusive, so that both ends are hit; 100000 gives 100001 points.
        for (int i = 0; i <= pointsPerRange; ++i)
            points.push_back (r.from + (r.to - r.from) * i / pointsPerRange);
        // Even spacing alone would leave the small end of a wide range nearly untried: from 1e-300
        // to 1e-3, almost all points would lie within a few decades of 1e-3. The logarithmic pass
        // adds some 337 points per decade there. It needs a positive start, so ranges from zero or
        // below get the even pass only, as does 0.5 to 2, whose ratio is exactly 4.
        if (r.from > 0.0 && r.to / r.from > 4.0)
            for (int i = 0; i <= pointsPerRange; ++i)
                points.push_back (r.from * std::pow (r.to / r.from, double (i) / pointsPerRange));
    }
    return points;
}

// One routine with its reference and promise. The callables are wrapped in lambdas because the
// maths functions are overloaded, and the lambda's parameter type picks the float or the double
// form.
template <typename Real>
struct Case
{
    // More than a label: the edge test reads it. A name starting with "quick" among the doubles
    // skips the edges, one containing "Cycles" is excused the sign of zero, and the radian sines
    // and tangents are recognised by their exact names. Renaming a case can change what is
    // checked.
    std::string name;
    std::function<Real (Real)> ours;
    std::function<long double (long double)> reference;
    std::vector<Range> ranges;
    // Largest error allowed on the grids. The edge test uses it too, but never less than 1.
    double boundUlps;
};

// Walks the grid and keeps only the worst error and where it arose, so a bad routine gives one
// message with a usable argument instead of one for each point.
template <typename Real>
void expectWithinBound (const Case<Real>& c)
{
    double worst = 0.0;
    Real worstAt = 0;
    for (const auto point : grid (c.ranges, 100000))
    {
        // The point is rounded to Real before either side sees it. If the reference took the
        // unrounded double, the rounding of the input would be charged to a float routine as its
        // own error.
        const auto x = static_cast<Real> (point);
        const auto error = ulpsApart (c.ours (x), c.reference (static_cast<long double> (x)));
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LE (worst, c.boundUlps) << c.name << " is " << worst << " ulp off at " << worstAt;
}

// Ranges run up to where the results leave the type: e^709.7 is just below the largest double and
// 2^-1074 is the smallest subnormal. A double's ulp is between 1.1e-16 and 2.2e-16 of its value,
// so the 2.0e5 allowed to quickTanh means an error of roughly 2e-11 to 4e-11 relative. New entries
// need a range inside what the routine promises.
const std::vector<Case<double>> doubleCases = {
    { "exp", [] (double x) { return maths::exp (x); }, [] (long double x) { return std::exp (x); },
      { { -745.0, 709.7 }, { -1.0, 1.0 }, { 1e-300, 1e-3 } }, 1.0 },
    { "expm1", [] (double x) { return maths::expm1 (x); }, [] (long double x) { return std::expm1 (x); },
      { { -50.0, 709.7 }, { -1.0, 1.0 }, { 1e-300, 1e-3 }, { -1e-3, -1e-300 } }, 2.0 },
    { "exp2", [] (double x) { return maths::exp2 (x); }, [] (long double x) { return std::exp2 (x); },
      { { -1074.0, 1023.9 }, { -1.0, 1.0 }, { 1e-300, 1e-3 } }, 1.0 },
    { "log", [] (double x) { return maths::log (x); }, [] (long double x) { return std::log (x); },
      { { 1e-320, 1e300 }, { 0.5, 2.0 }, { 0.99, 1.01 } }, 1.5 },
    { "log2", [] (double x) { return maths::log2 (x); }, [] (long double x) { return std::log2 (x); },
      { { 1e-320, 1e300 }, { 0.5, 2.0 }, { 0.99, 1.01 } }, 2.0 },
    { "log10", [] (double x) { return maths::log10 (x); }, [] (long double x) { return std::log10 (x); },
      { { 1e-320, 1e300 }, { 0.5, 2.0 }, { 0.99, 1.01 } }, 2.0 },
    { "sin", [] (double x) { return maths::sin (x); }, [] (long double x) { return std::sin (x); },
      { { -1000.0, 1000.0 }, { -4.0, 4.0 }, { 1e-300, 1e-3 } }, 2.0 },
    { "cos", [] (double x) { return maths::cos (x); }, [] (long double x) { return std::cos (x); },
      { { -1000.0, 1000.0 }, { -4.0, 4.0 }, { 1e-300, 1e-3 } }, 2.0 },
    { "tan", [] (double x) { return maths::tan (x); }, [] (long double x) { return std::tan (x); },
      { { -1000.0, 1000.0 }, { -1.5, 1.5 }, { 1e-300, 1e-3 } }, 3.5 },
    { "atan", [] (double x) { return maths::atan (x); }, [] (long double x) { return std::atan (x); },
      { { -1000.0, 1000.0 }, { -2.0, 2.0 }, { 1e-300, 1e300 } }, 1.5 },
    { "asin", [] (double x) { return maths::asin (x); }, [] (long double x) { return std::asin (x); },
      { { -1.0, 1.0 }, { 0.99, 1.0 }, { 1e-300, 1e-3 } }, 2.5 },
    { "acos", [] (double x) { return maths::acos (x); }, [] (long double x) { return std::acos (x); },
      { { -1.0, 1.0 }, { 0.99, 1.0 }, { -1.0, -0.99 } }, 3.5 },
    { "tanh", [] (double x) { return maths::tanh (x); }, [] (long double x) { return std::tanh (x); },
      { { -30.0, 30.0 }, { -1.0, 1.0 }, { 1e-300, 1e-3 } }, 2.5 },
    // The quick forms trade ulps for speed: 3e-15, 4e-14 and 2e-11 relative.
    { "quickExp2", [] (double x) { return maths::quickExp2 (x); }, [] (long double x) { return std::exp2 (x); },
      { { -1000.0, 1000.0 }, { -1.0, 1.0 }, { 1e-300, 1e-3 } }, 24.0 },
    { "quickLog2", [] (double x) { return maths::quickLog2 (x); }, [] (long double x) { return std::log2 (x); },
      { { 1e-150, 1e150 }, { 0.5, 2.0 }, { 1.0, 1.0001 }, { 1e-45, 1e38 } }, 2.5e5 },  // just below 1 the absolute error shows
    { "quickExp2Parallel", [] (double x) { return maths::quickExp2Parallel (x); }, [] (long double x) { return std::exp2 (x); },
      { { -1000.0, 1000.0 }, { -1.0, 1.0 }, { 1e-300, 1e-3 } }, 24.0 },
    { "quickLog2Parallel", [] (double x) { return maths::quickLog2Parallel (static_cast<float> (x)); },
      [] (long double x) { return std::log2 (static_cast<long double> (static_cast<float> (x))); },
      { { 1.2e-38, 3e38 }, { 0.5, 2.0 }, { 1.0, 1.0001 } }, 2.5e5 },
    { "quickTanh", [] (double x) { return maths::quickTanh (x); }, [] (long double x) { return std::tanh (x); },
      { { -30.0, 30.0 }, { -1.0, 1.0 }, { 0.1, 0.25 }, { 1e-300, 1e-3 } }, 2.0e5 },
    { "sinCycles", [] (double x) { return maths::sinCycles (x); },
      sinOfCycles,
      { { -3.0, 3.0 }, { 0.0, 1.0 }, { 1e-300, 1e-3 }, { 1e6, 1e6 + 1.0 } }, 2.0 },
    { "cosCycles", [] (double x) { return maths::cosCycles (x); },
      cosOfCycles,
      { { -3.0, 3.0 }, { 0.0, 1.0 }, { 1e-300, 1e-3 }, { 1e6, 1e6 + 1.0 } }, 2.0 },
    { "decibelsToGain", [] (double x) { return maths::decibelsToGain (x); },
      [] (long double x) { return std::pow (10.0L, x / 20.0L); }, { { -120.0, 120.0 }, { -1.0, 1.0 } }, 24.0 },
    { "gainToDecibels", [] (double x) { return maths::gainToDecibels (x); },
      [] (long double x) { return 20.0L * std::log10 (std::max (x, 1.0e-12L)); }, { { 1e-13, 1e6 }, { 0.5, 2.0 } }, 2.5 },
};

// The float overloads, with the limits moved to the float's own: e^88.7 is just below the largest
// float and 2^-149 is the smallest subnormal. The bound of 0.51 on the two nearest sines leaves a
// hundredth of an ulp beyond perfect rounding.
const std::vector<Case<float>> floatCases = {
    { "exp", [] (float x) { return maths::exp (x); }, [] (long double x) { return std::exp (x); },
      { { -103.0, 88.7 }, { -1.0, 1.0 }, { 1e-30, 1e-3 } }, 1.0 },
    { "expm1", [] (float x) { return maths::expm1 (x); }, [] (long double x) { return std::expm1 (x); },
      { { -30.0, 88.7 }, { -1.0, 1.0 }, { 1e-30, 1e-3 }, { -1e-3, -1e-30 } }, 2.0 },
    { "exp2", [] (float x) { return maths::exp2 (x); }, [] (long double x) { return std::exp2 (x); },
      { { -149.0, 127.9 }, { -1.0, 1.0 }, { 1e-30, 1e-3 } }, 1.5 },
    { "log", [] (float x) { return maths::log (x); }, [] (long double x) { return std::log (x); },
      { { 1e-44, 1e38 }, { 0.5, 2.0 }, { 0.99, 1.01 } }, 1.0 },
    { "log2", [] (float x) { return maths::log2 (x); }, [] (long double x) { return std::log2 (x); },
      { { 1e-44, 1e38 }, { 0.5, 2.0 }, { 0.99, 1.01 } }, 1.0 },
    { "log10", [] (float x) { return maths::log10 (x); }, [] (long double x) { return std::log10 (x); },
      { { 1e-44, 1e38 }, { 0.5, 2.0 }, { 0.99, 1.01 } }, 1.0 },
    { "sin", [] (float x) { return maths::sin (x); }, [] (long double x) { return std::sin (x); },
      { { -1000.0, 1000.0 }, { -4.0, 4.0 }, { 1e-30, 1e-3 } }, 2.0 },
    { "cos", [] (float x) { return maths::cos (x); }, [] (long double x) { return std::cos (x); },
      { { -1000.0, 1000.0 }, { -4.0, 4.0 }, { 1e-30, 1e-3 } }, 2.0 },
    { "sinNearest", [] (float x) { return maths::sinNearest (x); }, [] (long double x) { return std::sin (x); },
      { { -1000.0, 1000.0 }, { -20.0, 20.0 }, { -4.0, 4.0 }, { 1e-30, 1e-3 }, { 1e3, 1.04e6 } }, 0.51 },
    { "sinNearestSmall", [] (float x) { return maths::sinNearestSmall (x); }, [] (long double x) { return std::sin (x); },
      { { -1000.0, 1000.0 }, { -20.0, 20.0 }, { -4.0, 4.0 }, { 1e-30, 1e-3 }, { 1e3, 1.04e6 } }, 0.51 },
    { "tan", [] (float x) { return maths::tan (x); }, [] (long double x) { return std::tan (x); },
      { { -1000.0, 1000.0 }, { -1.5, 1.5 } }, 1.0 },
    { "atan", [] (float x) { return maths::atan (x); }, [] (long double x) { return std::atan (x); },
      { { -1000.0, 1000.0 }, { -2.0, 2.0 }, { 1e-30, 1e30 } }, 1.0 },
    { "asin", [] (float x) { return maths::asin (x); }, [] (long double x) { return std::asin (x); },
      { { -1.0, 1.0 }, { 0.99, 1.0 } }, 1.0 },
    { "acos", [] (float x) { return maths::acos (x); }, [] (long double x) { return std::acos (x); },
      { { -1.0, 1.0 }, { 0.99, 1.0 }, { -1.0, -0.99 } }, 1.0 },
    { "tanh", [] (float x) { return maths::tanh (x); }, [] (long double x) { return std::tanh (x); },
      { { -30.0, 30.0 }, { -1.0, 1.0 }, { 1e-30, 1e-3 } }, 2.5 },
    // The phase is a float; the reference takes that float phase exactly.
    { "sinCycles", [] (float x) { return maths::sinCycles (x); },
      sinOfCycles,
      { { -3.0, 3.0 }, { 0.0, 1.0 }, { 1e-30, 1e-3 } }, 2.0 },
    { "cosCycles", [] (float x) { return maths::cosCycles (x); },
      cosOfCycles,
      { { -3.0, 3.0 }, { 0.0, 1.0 }, { 1e-30, 1e-3 } }, 2.0 },
    { "decibelsToGain", [] (float x) { return maths::decibelsToGain (x); },
      [] (long double x) { return std::pow (10.0L, x / 20.0L); }, { { -400.0, 380.0 }, { -1.0, 1.0 } }, 1.0 },
    { "gainToDecibels", [] (float x) { return maths::gainToDecibels (x); },
      [] (long double x) { return 20.0L * std::log10 (std::max (x, 1.0e-12L)); }, { { 1e-13, 1e6 }, { 0.5, 2.0 } }, 1.5 },
};

// Arguments where a routine is likely to change its path: both zeros, the ends of the subnormal
// and normal numbers, values far outside the useful range, the infinities and NaN.
template <typename Real>
std::vector<Real> edges()
{
    using limits = std::numeric_limits<Real>;
    // The minus stands outside Real (0) on purpose: negating a floating zero gives -0, while an
    // integer -0 is plain 0.
    return { Real (0), -Real (0), limits::denorm_min(), -limits::denorm_min(), limits::min(), -limits::min(),
             Real (1), Real (-1), Real (0.5), limits::max(), -limits::max(), Real (1e10), Real (-1e10),
             limits::infinity(), -limits::infinity(), limits::quiet_NaN() };
}

// At the edges the routines must agree with the library in kind: NaN where it
// gives NaN, the same infinity, the same signed zero, and within the bound (or
// at a distance no larger than rounding at the smallest subnormals) elsewhere.
// Radian sines and tangents of arguments beyond 2^19 pi are exempt from the
// bound: the routines promise nothing there but a finite value of the right size.
template <typename Real>
void expectLibraryEdges (const Case<Real>& c)
{
    for (const auto x : edges<Real>())
    {
        const Real ours = c.ours (x);
        // Rounded to Real first, since the branches below depend on what the type can hold. A
        // reference that overflows Real is expected as an infinity, and one that underflows as a
        // zero.
        const auto reference = static_cast<Real> (c.reference (static_cast<long double> (x)));
        const std::string at = c.name + " at " + std::to_string (x);
        if (std::isnan (reference))
        {
            EXPECT_TRUE (std::isnan (ours)) << at << " gives " << ours;
            continue;
        }
        ASSERT_FALSE (std::isnan (ours)) << at;
        // Equality treats 0 and -0 as the same, so the sign needs its own check after it. For
        // infinities, equality already compares the sign.
        if (std::isinf (reference) || reference == 0)
        {
            EXPECT_EQ (ours, reference) << at;
            // A phase's whole cycles leave no sign to keep: sin (2 pi k) may be -0.
            if (c.name.find ("Cycles") == std::string::npos)
                EXPECT_EQ (std::signbit (ours), std::signbit (reference)) << at;
            continue;
        }
        // A new routine that takes radians has to be added here, or it will be held to its ulp
        // bound at 1e10 and at the largest finite number.
        const bool radian = c.name == "sin" || c.name == "cos" || c.name == "tan" || c.name == "sinNearest"
                            || c.name == "sinNearestSmall";
        // The limit lies just under 2^19 pi, about 1.647e6. Of the edges, 1e10 and the largest
        // finite number, with either sign, come in here; an infinity has a NaN reference and was
        // dealt with above.
        if (radian && std::fabs (x) > Real (1.6e6))
        {
            if (c.name == "sinNearestSmall")
                continue; // promises nothing there

            // A sine or cosine must stay within 1. A tangent may be as large as it likes but not
            // infinite, which comparing with the largest finite number ensures.
            EXPECT_LE (std::fabs (ours), c.name == "tan" ? std::numeric_limits<Real>::max() : Real (1)) << at;
            continue;
        }
        // Among the subnormals the values are whole steps apart, so the floor of 1 permits one
        // step. It changes only the cases with a bound of 0.51; the other bounds are 1 or more
        // already.
        EXPECT_LE (ulpsApart (ours, c.reference (static_cast<long double> (x))), std::max (c.boundUlps, 1.0)) << at;
    }
}
} // namespace

TEST (EngineMaths, DoublesStayWithinTheirBoundsOverDenseGrids)
{
    for (const auto& c : doubleCases)
        expectWithinBound (c);
}

TEST (EngineMaths, FloatsStayWithinTheirBoundsOverDenseGrids)
{
    for (const auto& c : floatCases)
        expectWithinBound (c);
}

// Searching backwards from position 0 can only match at the start of the name, so the rfind below
// is a test for the prefix "quick".
TEST (EngineMaths, EdgesMatchTheLibraryInKind)
{
    // The quick forms promise nothing outside their stated ranges.
    for (const auto& c : doubleCases)
        if (c.name.rfind ("quick", 0) != 0)
            expectLibraryEdges (c);
    // No filter here, because the float table has no quick forms.
    for (const auto& c : floatCases)
        expectLibraryEdges (c);
}

TEST (EngineMaths, ExactWhereTheEnginesRelyOnIt)
{
    // Whole octaves and unity gain land exactly, so tunings and a 0 dB setting
    // pass a signal bit for bit.
    for (int k = -20; k <= 20; ++k)
    {
        // ldexp builds the power of two without rounding, for example 0.125 for k = -3, so plain
        // equality is the right check and no tolerance is needed.
        EXPECT_EQ (maths::exp2 (double (k)), std::ldexp (1.0, k));
        EXPECT_EQ (maths::exp2 (float (k)), std::ldexp (1.0f, k));
        EXPECT_EQ (maths::log2 (std::ldexp (1.0, k)), double (k));
        EXPECT_EQ (maths::pow (2.0, double (k)), std::ldexp (1.0, k));
    }
    // 0 dB must give exactly 1: a gain one ulp off would alter the samples it multiplies.
    EXPECT_EQ (maths::decibelsToGain (0.0f), 1.0f);
    EXPECT_EQ (maths::decibelsToGain (0.0), 1.0);
    EXPECT_EQ (maths::gainToDecibels (1.0f), 0.0f);
    EXPECT_EQ (maths::sinCycles (0.25), 1.0);
    EXPECT_EQ (maths::cosCycles (0.5f), -1.0f);
    // Half a cycle is exact as a phase, while pi is not exact as a double: its sine in radians is
    // about 1.2e-16, not 0.
    EXPECT_EQ (maths::sinCycles (0.5), 0.0);
    // The true value falls short of 1 by about 2 e^-80, some 4e-35, far less than half a float
    // step, so 1 is the nearest float.
    EXPECT_EQ (maths::tanh (40.0f), 1.0f);
    EXPECT_EQ (maths::tanh (-1e30f), -1.0f);
}

// Tries 401 by 401 pairs, with x from 0.001 to 1000 and y from -8 to 8. The results stay between
// 1e-24 and 1e24, clear of overflow and subnormals.
TEST (EngineMaths, PowerStaysWithinItsBound)
{
    double worst = 0.0;
    for (int i = 0; i <= 400; ++i)
        for (int j = 0; j <= 400; ++j)
        {
            const double x = std::pow (10.0, -3.0 + 6.0 * i / 400), y = -8.0 + 16.0 * j / 400;
            // A power is 2^(y log2 x), so an error in the logarithm grows with the size of that
            // exponent, and the allowance grows with it. At x = 1000 and y = 8 the exponent is
            // about 79.7 and the allowance about 121.6 ulps; at y = 0 it is 2.
            const double allowed = 2.0 + 1.5 * std::fabs (y * std::log2 (x));
            worst = std::max (worst, ulpsApart (maths::pow (x, y), std::pow ((long double) x, (long double) y)) / allowed);
        }
    // worst holds error divided by allowance, so 1 is the limit for each pair.
    EXPECT_LE (worst, 1.0);
}

TEST (EngineMaths, PowerFollowsTheLibrarysRulesForSignsAndZeros)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Picks the special rules one by one: a negative base with an odd, an even and a fractional
    // exponent, zero with either sign of exponent, 1 to infinity, and an underflow to zero. The
    // last few are ordinary values, such as the ratio of seven semitones.
    const double cases[][2] = { { -2.0, 3.0 }, { -2.0, 2.0 }, { -2.0, 0.5 }, { 0.0, 2.0 }, { 0.0, -1.0 }, { -0.0, 3.0 },
                                { 1.0, inf }, { 5.0, 0.0 }, { inf, 2.0 }, { inf, -2.0 }, { 0.5, 1e300 }, { 10.0, 0.05 * 24.0 },
                                { 2.0, 7.0 / 12.0 }, { 1.5, -2.5 } };
    for (const auto& c : cases)
    {
        const double ours = maths::pow (c[0], c[1]);
        // The double result only tells which kind of answer is due. The error itself is measured
        // against the long double power, so that the library's rounding to double is not charged
        // to ours.
        const double reference = std::pow (c[0], c[1]);
        const std::string at = std::to_string (c[0]) + "^" + std::to_string (c[1]);
        // NaN has to be asked for first, because it is unequal even to itself and an equality
        // check would fail on a correct answer.
        if (std::isnan (reference))
            EXPECT_TRUE (std::isnan (ours)) << at;
        else if (std::isinf (reference) || reference == 0.0)
            EXPECT_EQ (ours, reference) << at;
        else
            EXPECT_LE (ulpsApart (ours, std::pow ((long double) c[0], (long double) c[1])), 2.0) << at;
    }
}

// Near 1, where log2 x is tiny, the quick logarithms keep their absolute bound
// (which ulps of so small a result do not show).
TEST (EngineMaths, QuickLogarithmsKeepTheirAbsoluteBoundNearOne)
{
    double worst = 0.0;
    // Visits each float from 0.99 up to 1.01, about 250000 of them. They lie twice as close below
    // 1 as above it.
    for (float x = 0.99f; x < 1.01f; x = std::nextafter (x, 2.0f))
    {
        const long double exact = std::log2 (static_cast<long double> (x));
        // The constant part matters at x = 1, where the logarithm is 0 and a purely relative bound
        // would allow nothing and divide by zero. At 1.01 the logarithm is about 0.0144 and the
        // sum about 8.2e-16.
        const double allowed = 2.5e-16 + 4.0e-14 * std::fabs (static_cast<double> (exact));
        worst = std::max (worst, static_cast<double> (std::fabs (maths::quickLog2Parallel (x) - exact)) / allowed);
        // Widening the float is exact, so both quick forms are judged at the same argument against
        // the same exact value.
        worst = std::max (worst, static_cast<double> (std::fabs (maths::quickLog2 (static_cast<double> (x)) - exact)) / allowed);
    }
    EXPECT_LE (worst, 1.0);
}

// Callers may replace two separate calls by sinCos, or the reverse, without changing a bit of the
// output.
TEST (EngineMaths, SineAndCosineTogetherGiveEachOnesBits)
{
    const double inf = std::numeric_limits<double>::infinity();
    auto points = grid ({ { -1000.0, 1000.0 }, { -4.0, 4.0 }, { 1e-300, 1e-3 }, { 0.0, 3.2 } }, 20000);
    // Huge arguments, infinities and NaN are included although the accuracy of the sines is not
    // promised there: the two ways must still agree.
    points.insert (points.end (), { 0.0, -0.0, 1.0e16, -1.0e300, inf, -inf, std::numeric_limits<double>::quiet_NaN() });
    for (const auto x : points)
    {
        const auto both = maths::sinCos (x);
        const double alone[2] { maths::sin (x), maths::cos (x) };
        // Compares bytes because equality would accept 0 for -0 and reject two identical NaNs.
        ASSERT_EQ (std::memcmp (&both.sin, &alone[0], sizeof (double)), 0) << x;
        ASSERT_EQ (std::memcmp (&both.cos, &alone[1], sizeof (double)), 0) << x;
    }
}

#if VESK_VECTOR_SSE2
// The lanes give each lane the scalar form's bits, so a product renders the same
// with the vector forms compiled in or out.
TEST (EngineMaths, QuickTanhLanesGiveTheScalarBits)
{
    for (const auto point : grid ({ { -30.0, 30.0 }, { -1.0, 1.0 }, { 1e-300, 1e-3 }, { -1e-3, -1e-300 } }, 20000))
    {
        // The two lanes get different sizes and opposite signs, for example 0.3 and -0.15, so
        // swapped lanes, or one lane's choice of path applied to both, would show.
        const double pair[2] { point, -0.5 * point };
        double lanes[2];
        // The unaligned load and store are needed because a local array of doubles need not lie on
        // a 16-byte boundary.
        _mm_storeu_pd (lanes, maths::quickTanh (_mm_loadu_pd (pair)));
        for (int lane = 0; lane < 2; ++lane)
        {
            const double scalar = maths::quickTanh (pair[lane]);
            ASSERT_EQ (std::memcmp (&lanes[lane], &scalar, sizeof scalar), 0) << pair[lane];
        }
    }
}
#endif

// The nearest-float sine rounds the other way than the true sine at most about
// once in a million arguments, over the phase-modulation range and far beyond.
TEST (EngineMaths, NearestSineIsTheNearestFloatNearlyAlways)
{
    const long double pi = 3.141592653589793238462643383279503L;
    int count = 0, otherWay = 0;
    // Adds 1e-5 and then moves one float further, so x advances whatever the rounding does. Near
    // 40, where floats are about 3.8e-6 apart, the step comes to about 1.5e-5; near zero it stays
    // close to 1e-5. The run makes roughly seven million arguments.
    for (float x = -40.0f; x < 40.0f; x = std::nextafter (x + 1.0e-5f, 100.0f), ++count)
        otherWay += maths::sinNearest (x) != static_cast<float> (std::sin (static_cast<long double> (x))) ? 1 : 0;
    // The points are the floats nearest to multiples of pi / 5, up to about 628319. Every fifth
    // lies beside a multiple of pi, where the sine is close to zero and taking off the multiples
    // of pi cancels the most digits.
    for (int i = 0; i <= 1000000; ++i, ++count)
    {
        const auto x = static_cast<float> (pi * 2.0e5L * i / 1000000);
        otherWay += maths::sinNearest (x) != static_cast<float> (std::sin (static_cast<long double> (x))) ? 1 : 0;
    }
    // The integer division allows one miss in 500000, twice the expected rate: about 15 for the
    // nearly eight million arguments tried.
    EXPECT_LE (otherWay, count / 500000) << otherWay << " of " << count;
}
