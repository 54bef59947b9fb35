#pragma once

#include "engines/instrument/instrument_engine.h"
#include "literal_tolerance.h"
#include "support/stereo_signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

// Notes, renders and measurements shared by the tests of the wavetable, piano,
// organ and drum voices.
namespace keystest
{

constexpr double pi = 3.14159265358979323846;
using vesktest::instrumentLiteralTolerance;

// A note event at a frame; velocity 0 is a note-off.
struct NoteEvent
{
    std::size_t frame;
    int note;
    float velocity;
};

struct Stereo
{
    std::vector<float> left, right;

    std::size_t size() const { return left.size(); }
    std::vector<float> mono() const
    {
        std::vector<float> sum (left.size());
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] = left[i] + right[i];
        return sum;
    }
};

inline std::vector<float> defaultValues (int productId)
{
    return vesktest::defaultsOf (vesksuite::describeInstrumentProduct (productId));
}

// The defaults with some entries replaced: { index, value } pairs.
inline std::vector<float> valuesWith (int productId, std::initializer_list<std::pair<int, float>> changes)
{
    return vesktest::changed (defaultValues (productId), changes);
}

// Renders `frames` frames from any engine-like object, delivering each event
// before the frame it falls on.
template <typename Instrument>
Stereo play (Instrument& instrument, std::size_t frames, const std::vector<float>& values, std::vector<NoteEvent> events)
{
    std::stable_sort (events.begin(), events.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.frame < b.frame; });
    Stereo out { std::vector<float> (frames), std::vector<float> (frames) };
    std::size_t next = 0;
    for (std::size_t i = 0; i < frames; ++i)
    {
        for (; next < events.size() && events[next].frame == i; ++next)
        {
            if (events[next].velocity > 0.0f)
                instrument.noteOn (events[next].note, events[next].velocity);
            else
                instrument.noteOff (events[next].note);
        }
        instrument.process (out.left[i], out.right[i], values.data());
    }
    return out;
}

inline Stereo play (int productId, double rate, std::size_t frames, const std::vector<float>& values,
                    std::vector<NoteEvent> events)
{
    vesksuite::InstrumentEngine engine (productId);
    engine.prepare (rate);
    return play (engine, frames, values, std::move (events));
}

inline double noteFrequency (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

// Complex amplitude of `frequency` over [first, first + count) under a four-term
// Blackman-Harris window (side lobes below -92 dB): the amplitude of a steady sine
// at that frequency, and its phase at the window's centre.
struct Component
{
    double amplitude;
    double phase;
};

inline Component componentAt (const std::vector<float>& x, std::size_t first, std::size_t count, double frequency,
                              double rate)
{
    const double centre = 0.5 * double (count - 1);
    const std::complex<double> step = std::polar (1.0, -2.0 * pi * frequency / rate);
    std::complex<double> turn = std::polar (1.0, 2.0 * pi * frequency * centre / rate);
    static thread_local std::vector<double> window;
    static thread_local double windowSum = 0.0;
    if (window.size() != count)
    {
        window.resize (count);
        windowSum = 0.0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const double a = 2.0 * pi * double (i) / double (count - 1);
            window[i] = 0.35875 - 0.48829 * std::cos (a) + 0.14128 * std::cos (2.0 * a) - 0.01168 * std::cos (3.0 * a);
            windowSum += window[i];
        }
    }
    std::complex<double> sum;
    for (std::size_t i = 0; i < count; ++i)
    {
        sum += window[i] * double (x[first + i]) * turn;
        turn *= step;
    }
    return { 2.0 * std::abs (sum) / windowSum, std::arg (sum) };
}

// How far the component near `expected` turns its phase between two windows `gap`
// frames apart, as a frequency; unambiguous within rate / (2 gap) of `expected`.
inline double phaseTurnFrequency (const std::vector<float>& x, std::size_t first, std::size_t count, std::size_t gap,
                                  double expected, double rate)
{
    const auto a = componentAt (x, first, count, expected, rate);
    const auto b = componentAt (x, first + gap, count, expected, rate);
    double turn = b.phase - a.phase - 2.0 * pi * expected * double (gap) / rate;
    turn -= 2.0 * pi * std::round (turn / (2.0 * pi));
    return expected + turn * rate / (2.0 * pi * double (gap));
}

// The frequency of the component near `expected`: a short gap first (good to
// +-50 Hz), then a long one from that estimate; far finer than a cent.
inline double measuredFrequency (const std::vector<float>& x, std::size_t first, std::size_t count, std::size_t gap,
                                 double expected, double rate)
{
    const auto shortGap = static_cast<std::size_t> (rate / 100.0);
    const auto coarse = phaseTurnFrequency (x, first, count, shortGap, expected, rate);
    return phaseTurnFrequency (x, first, count, gap, coarse, rate);
}

inline double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

inline float peak (const Stereo& s)
{
    float m = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i)
        m = std::max ({ m, std::fabs (s.left[i]), std::fabs (s.right[i]) });
    return m;
}

inline bool silentFrom (const Stereo& s, std::size_t first)
{
    for (std::size_t i = first; i < s.size(); ++i)
        if (s.left[i] != 0.0f || s.right[i] != 0.0f)
            return false;
    return true;
}

// Index of the last frame that is not exactly zero, or 0.
inline std::size_t lastSound (const Stereo& s)
{
    for (std::size_t i = s.size(); i-- > 0;)
        if (s.left[i] != 0.0f || s.right[i] != 0.0f)
            return i;
    return 0;
}

} // namespace keystest
