#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Signals and measurements shared by the pitch correction and harmony tests.
namespace vesktest::pitch
{

constexpr double pi = 3.14159265358979323846;

inline double centsBetween (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

inline double noteFrequency (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

// The mean frequency of a tone over samples [first, end): whole cycles between its
// first and last upward zero crossing, each crossing placed between samples by
// linear interpolation. 0 when fewer than two crossings.
inline double measuredFrequency (const std::vector<float>& x, std::size_t first, std::size_t end, double sampleRate)
{
    double firstCrossing = -1.0, lastCrossing = -1.0;
    int cycles = -1;
    for (std::size_t i = first + 1; i < end && i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const auto t = double (i - 1) + double (x[i - 1]) / (double (x[i - 1]) - double (x[i]));
            if (cycles < 0)
                firstCrossing = t;
            lastCrossing = t;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * sampleRate / (lastCrossing - firstCrossing) : 0.0;
}

// The largest step from one sample to the next over [first, end).
inline float largestStep (const std::vector<float>& x, std::size_t first, std::size_t end)
{
    float largest = 0.0f;
    for (std::size_t i = first + 1; i < end && i < x.size(); ++i)
        largest = std::fmax (largest, std::fabs (x[i] - x[i - 1]));
    return largest;
}

} // namespace vesktest::pitch
