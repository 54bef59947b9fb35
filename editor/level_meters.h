#pragma once

#include "editor/peak_meter.h"

#include <juce_graphics/juce_graphics.h>

namespace veskplugin
{

// The meters of the display windows, drawn in design units on a dark face.

// The scale of the level meters: -60 to +6 dBFS, even in decibels.
constexpr float meterFloorDb = -60.0f;
constexpr float meterTopDb = 6.0f;
float meterFraction (float db) noexcept; // 0 at the floor (and for anything not finite), 1 at the top

// The rows of a stereo meter inside its area: the name and held-peak figure, the
// left and right bars, the clip mark at their end, the scale under them.
struct StereoMeterGeometry
{
    juce::Rectangle<float> caption, left, right, clip, scale;
};
StereoMeterGeometry stereoMeterGeometry (juce::Rectangle<float> area) noexcept;

// A stereo peak meter: each channel's falling level as a bar, its held peak as a
// tick, the higher held peak in figures, and the clip mark. Its face (name,
// channel letters, tracks, scale) never moves and its readings do, so they can be
// painted apart: the face once into a cached picture, the readings over it.
void paintStereoMeter (juce::Graphics&, const juce::String& name, juce::Rectangle<float> area, const StereoMeter&);
void paintStereoMeterFace (juce::Graphics&, const juce::String& name, juce::Rectangle<float> area);
void paintStereoMeterReadings (juce::Graphics&, juce::Rectangle<float> area, const StereoMeter&);
// Where the readings are drawn: repainting these redraws them all.
juce::RectangleList<float> stereoMeterReadingAreas (juce::Rectangle<float> area);

// The reduction of the last seconds as a trace hanging from 0 dB, newest at the
// right; `history` holds `count` readings in dB, oldest first.
constexpr float historyRangeDb = 24.0f;
void paintReductionHistory (juce::Graphics&, juce::Rectangle<float> area, const float* history, int count);
// The same in two parts, its title, grid and scale apart from the trace that scrolls;
// and the plot that the trace stays in.
void paintReductionHistoryFace (juce::Graphics&, juce::Rectangle<float> area);
void paintReductionTrace (juce::Graphics&, juce::Rectangle<float> area, const float* history, int count);
juce::Rectangle<float> reductionHistoryPlot (juce::Rectangle<float> area) noexcept;

// One cell per band, in rows of `columns`: its name, a bar and the figure. Reductions (positive dB, 0 to
// `rangeDb`) grow from the left; signed gains grow from the middle, cuts to the
// left and boosts to the right.
enum class BandScale { reduction, signedGain };
void paintBandMeters (juce::Graphics&, const juce::String& title, juce::Rectangle<float> area,
                      const juce::StringArray& names, const float* values, BandScale, float rangeDb, int columns = 1);

} // namespace veskplugin
