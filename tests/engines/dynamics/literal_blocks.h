#pragma once

#include "engines/dynamics/dynamics_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>

// The shared building blocks as the literal references of the tests write them:
// every exponential, logarithm, power and cosine from the C library, worked out
// afresh on every call. The engine evaluates its own maths and caches what does
// not move; its output stays within `literalTolerance` of routines built on these.
namespace vesktest::dynamics
{

// Largest difference allowed between an engine's output sample and its literal
// routine's, for signals up to full scale.
constexpr double literalTolerance = 5.0e-6;
// The meters are display values in dB, which carry the level's own rounding
// (one float ulp of 240 dB is 1.5e-5 dB).
constexpr double literalMeterTolerance = 1.0e-4;

// The largest difference a comparison met, kept with the test's results (in the
// XML report) so that the margin left under the tolerance can be read off.
class LargestDifference
{
public:
    explicit LargestDifference (std::string nameOfCase) : name (std::move (nameOfCase)) {}
    ~LargestDifference()
    {
        std::ostringstream text;
        text << std::scientific << std::setprecision (2) << largest;
        ::testing::Test::RecordProperty ("largestLiteralDifference" + name, text.str());
    }

    void add (float engine, float literal) { largest = std::max (largest, std::fabs (double (engine) - double (literal))); }

private:
    std::string name;
    double largest = 0.0;
};

inline float literalFollow (float state, float target, float milliseconds, double rate, bool flushed = true)
{
    const auto t = milliseconds <= 0.001f ? 0.001f : milliseconds;
    state = static_cast<float> (double (state) - std::expm1 (-1.0 / (rate * double (t) * 0.001)) * (double (target) - double (state)));
    return flushed && std::fabs (state) < 1.0e-25f ? 0.0f : state;
}

inline float literalLevelDb (float envelope)
{
    return 20.0f * std::log10 (std::max (envelope, 1.0e-12f));
}

inline float literalGain (float decibels)
{
    return std::pow (10.0f, 0.05f * decibels);
}

// The cookbook design of one section, with the design limits, keeping its filter
// states. Q is the shelf slope for the shelves.
inline void literalDesign (vesksuite::dynamicsblocks::BiquadSection& s, vesksuite::dynamicsblocks::FilterType type,
                           double f, double q, double gainDb, double rate)
{
    using vesksuite::dynamicsblocks::FilterType;
    f = std::min (0.45 * rate, std::max (5.0, f));
    q = std::min (20.0, std::max (0.2, q));
    const double w0 = 2.0 * 3.14159265358979323846 * f / rate;
    const double cs = std::cos (w0), sn = std::sin (w0), A = std::pow (10.0, gainDb / 40.0);
    const double alpha = sn / (2.0 * q);
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type)
    {
        case FilterType::lowPass: b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = (1 - cs) / 2, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha; break;
        case FilterType::highPass: b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = (1 + cs) / 2, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha; break;
        case FilterType::bandPass: b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha; break;
        case FilterType::peak:
            b0 = 1 + alpha * A, b1 = -2 * cs, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * cs, a2 = 1 - alpha / A;
            break;
        case FilterType::lowShelf:
        case FilterType::highShelf:
        {
            const double e = q < 0.25 ? 3.0 : q > 1.0 ? 0.0 : 1.0 / q - 1.0;
            const double beta = 2.0 * std::sqrt (A) * (sn / 2.0) * std::sqrt ((A + 1.0 / A) * e + 2.0);
            const double sign = type == FilterType::lowShelf ? 1.0 : -1.0; // the high shelf mirrors cos
            b0 = A * ((A + 1) - sign * (A - 1) * cs + beta);
            b1 = sign * 2 * A * ((A - 1) - sign * (A + 1) * cs);
            b2 = A * ((A + 1) - sign * (A - 1) * cs - beta);
            a0 = (A + 1) + sign * (A - 1) * cs + beta;
            a1 = -sign * 2 * ((A - 1) + sign * (A + 1) * cs);
            a2 = (A + 1) + sign * (A - 1) * cs - beta;
            break;
        }
    }
    s.b0 = b0 / a0, s.b1 = b1 / a0, s.b2 = b2 / a0, s.a1 = a1 / a0, s.a2 = a2 / a0;
}

} // namespace vesktest::dynamics
