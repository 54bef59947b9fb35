#include "engines/colour/colour_engine.h"

#include "colour_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

// How much a full-scale 5 kHz sine at 44.1 kHz folds back below the Nyquist
// frequency through each shaper: the harmonics of 5 kHz that fit (10, 15 and
// 20 kHz) against every other 100 Hz line of a 0.1 s window, where all the
// aliases of the harmonics fall. The figures are printed for the record; the
// check is loose and catches a shaper that stops oversampling.
namespace
{

using vesksuite::ColourEngine;
using namespace colourtest;

struct Spectrum
{
    double fundamental = 0.0, harmonics = 0.0, aliases = 0.0;
};

Spectrum measure (int id, const std::vector<float>& values)
{
    constexpr double rate = 44100.0;
    constexpr std::size_t window = 4410;
    ColourEngine engine (id);
    engine.prepare (rate);
    const auto input = sine (2 * window, 5000.0, rate, 1.0f);
    const auto out = render (engine, input, values.data());
    Spectrum s;
    for (int line = 1; line <= 220; ++line)
    {
        const auto a = amplitudeAt (out, false, window, window, 100.0 * line, rate);
        const auto power = a * a;
        if (line == 50)
            s.fundamental += power;
        else if (line % 50 == 0)
            s.harmonics += power;
        else
            s.aliases += power;
    }
    return s;
}

double db (double ratio) { return 10.0 * std::log10 (ratio); }

TEST (Aliasing, AFullScale5kHzSineAt44kHz)
{
    for (int id : { 21, 22, 23, 24, 25, 26, 27, 28, 29, 52, 54 })
    {
        const auto descriptor = vesksuite::describeColourProduct (id);
        const int drive = id == 26 ? 2 : 0;
        for (bool maximum : { false, true })
        {
            auto values = defaultValues (id);
            if (maximum)
                values[static_cast<std::size_t> (drive)] = descriptor.parameters[drive].maximum;
            if (id == 23)
                values[2] = 0.0f; // no hiss, which would count as aliasing
            if (id == 21 || id == 23)
                values[3] = 0.0f; // nor wow and flutter, whose sidebands would
            const auto s = measure (id, values);
            std::cout << "id " << id << (maximum ? " at full drive" : " at default drive") << ": harmonics "
                      << db (s.harmonics / s.fundamental) << " dB, aliases " << db (s.aliases / s.fundamental)
                      << " dB of the fundamental, aliases " << db (s.aliases / s.harmonics) << " dB of the harmonics\n";
            if (! maximum)
                EXPECT_LT (db (s.aliases / s.fundamental), -20.0) << id;
        }
    }
}

} // namespace
