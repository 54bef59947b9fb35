// Every factory preset of every product, played on material it is made for, at
// 44.1, 48 and 96 kHz: finite, never past full scale, not silent, and fading
// once the material stops rather than running away.

#include "catalog/factory_presets.h"
#include "engines/colour/colour_engine.h"
#include "engines/dynamics/dynamics_engine.h"
#include "engines/instrument/instrument_engine.h"
#include "engines/time/time_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace vesksuite;

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

// Three kinds of material in a row, half a second each, then a second of silence: a chord
// with a swell, a drum-like pattern (a thump and a noise burst every quarter
// second) and a voice-like tone (a vibrato harmonic series in syllables). Peaks
// stay near -6 dBFS, as a mix's tracks do.
Stereo material (double rate)
{
    const auto part = static_cast<std::size_t> (0.5 * rate);
    const auto total = 3 * part + static_cast<std::size_t> (1.0 * rate);
    Stereo s { std::vector<float> (total), std::vector<float> (total) };
    const double pi = 3.141592653589793;
    unsigned noise = 7u;
    double voicePhase = 0.0;
    for (std::size_t i = 0; i < 3 * part; ++i)
    {
        const double t = double (i) / rate;
        noise = noise * 1664525u + 1013904223u;
        const double white = double (noise >> 8) / double (1 << 24) * 2.0 - 1.0;
        double l = 0.0, r = 0.0;
        if (i < part)
        {
            const double swell = std::min (1.0, t / 0.3);
            const double chord = 0.2 * std::sin (2 * pi * 220 * t) + 0.15 * std::sin (2 * pi * 277.2 * t)
                                 + 0.12 * std::sin (2 * pi * 329.6 * t) + 0.05 * std::sin (2 * pi * 1250 * t);
            l = swell * chord + 0.01 * white;
            r = swell * chord * 0.85 - 0.01 * white;
        }
        else if (i < 2 * part)
        {
            const double beat = std::fmod (t, 0.25);
            const double thump = 0.45 * std::sin (2 * pi * (55 + 90 * std::exp (-beat * 40)) * beat) * std::exp (-beat * 12);
            const double hiss = 0.3 * white * std::exp (-std::fmod (t + 0.125, 0.25) * 60);
            l = thump + hiss;
            r = thump - 0.7 * hiss;
        }
        else
        {
            voicePhase += (150.0 + 4.0 * std::sin (2 * pi * 5.5 * t)) / rate;
            double tone = 0.0;
            for (int h = 1; h <= 12; ++h)
                tone += std::sin (2 * pi * h * voicePhase) / (h * (1.0 + 0.3 * std::abs (h - 4)));
            const double syllable = std::pow (std::sin (pi * std::fmod (t * 3.0, 1.0)), 2.0);
            l = r = 0.35 * tone * syllable;
        }
        s.left[i] = float (l);
        s.right[i] = float (r);
    }
    return s;
}

template <typename Engine>
Stereo playEffect (int productId, const std::vector<float>& values, double rate)
{
    auto s = material (rate);
    Engine engine (productId);
    engine.prepare (rate);
    auto current = values;
    for (std::size_t start = 0; start < s.left.size(); start += 256)
    {
        const int n = static_cast<int> (std::min<std::size_t> (256, s.left.size() - start));
        engine.processBlock (s.left.data() + start, s.right.data() + start, n, values.data(), current.data(),
                             static_cast<int> (values.size()), 0.01f);
    }
    return s;
}

// A drum pattern for the kit, a four-note chord and a bass line for the others,
// then every note released and a second of release.
Stereo playInstrument (int productId, const std::vector<float>& values, double rate)
{
    InstrumentEngine engine (productId);
    engine.prepare (rate);
    const auto beat = static_cast<std::size_t> (0.25 * rate);
    const auto played = 8 * beat;
    Stereo s { std::vector<float> (played + static_cast<std::size_t> (1.0 * rate)), {} };
    s.right.resize (s.left.size());
    const int drums[] = { 36, 42, 38, 42, 36, 46, 38, 39, 45, 47, 49, 51 };
    const int chord[] = { 57, 60, 64, 67 };
    for (std::size_t i = 0; i < s.left.size(); ++i)
    {
        if (i < played && i % beat == 0)
        {
            const auto step = i / beat;
            if (productId == 61)
                engine.noteOn (drums[step], step % 4 == 0 ? 0.9f : 0.7f);
            else if (step == 0)
                for (const int note : chord)
                    engine.noteOn (note, 0.8f);
            else if (step % 2 == 0)
            {
                engine.noteOff (step == 2 ? 0 : 33 + int (step) - 2);
                engine.noteOn (33 + int (step), 0.8f);
            }
        }
        if (i == played)
            for (int note = 0; note < 128; ++note)
                engine.noteOff (note);
        engine.process (s.left[i], s.right[i], values.data());
    }
    return s;
}

Stereo play (int productId, const std::vector<float>& values, double rate)
{
    switch (engineFamilyOf (productId))
    {
        case EngineFamily::dynamics: return playEffect<DynamicsEngine> (productId, values, rate);
        case EngineFamily::colour: return playEffect<ColourEngine> (productId, values, rate);
        case EngineFamily::time: return playEffect<TimeEngine> (productId, values, rate);
        case EngineFamily::instrument: break;
    }
    return playInstrument (productId, values, rate);
}

float peakOf (const Stereo& s, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max ({ peak, std::fabs (s.left[i]), std::fabs (s.right[i]) });
    return peak;
}

class FactoryPresetSound : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (FactoryPresetSound, FiniteUnclippedAudibleAndSettling)
{
    const int id = GetParam();
    for (const auto& preset : factoryPresets (id))
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto s = play (id, preset.values, rate);
            const std::string what = "product " + std::to_string (id) + ", \"" + preset.name + "\" at " + std::to_string (int (rate));
            const bool finite = std::all_of (s.left.begin(), s.left.end(), [] (float x) { return std::isfinite (x); })
                                && std::all_of (s.right.begin(), s.right.end(), [] (float x) { return std::isfinite (x); });
            ASSERT_TRUE (finite) << what;
            const auto end = s.left.size();
            const auto quarter = static_cast<std::size_t> (0.25 * rate);
            const float peak = peakOf (s, 0, end);
            EXPECT_LE (peak, 1.0f) << what << " clips";
            EXPECT_GE (peak, 0.01f) << what << " falls silent";
            // The last quarter second, long after the material stopped, is quieter
            // than the loudest moment: nothing builds up on its own.
            EXPECT_LT (peakOf (s, end - quarter, end), 0.7f * peak) << what << " runs away";
        }
}

INSTANTIATE_TEST_SUITE_P (EveryProduct, FactoryPresetSound, ::testing::Range (2, 63),
                          [] (const ::testing::TestParamInfo<int>& info) { return "id" + std::to_string (info.param); });
