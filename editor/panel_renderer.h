#pragma once

#include "catalog/product_descriptor.h"
#include "editor/peak_meter.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veskplugin
{

constexpr int waveformPoints = 256;
constexpr int reductionHistoryLength = 120; // four seconds of the editor's ticks

// What the meters show, as the editor holds it at paint time.
struct MeterReadings
{
    const StereoMeter& input;
    const StereoMeter& output;
    float reductionDb;        // the smoothed reduction of the dynamics products
    const float* history;     // reductionHistoryLength readings in dB, oldest first
    const float* bands;       // four: the bands' reductions (10), the bells' gains (17)
    const float* waveform;    // waveformPoints samples, oldest first
    const float* values = nullptr; // the parameters' plain values, for the transfer curve; null for the defaults
};

// Where the moving parts are drawn, in design units; empty where a product has
// none. A tick repaints only those whose readings moved.
struct MeterAreas
{
    juce::Rectangle<int> levels;  // the stereo level meters
    juce::Rectangle<int> middle;  // reduction, band meters or the waveform
    juce::Rectangle<int> history; // the reduction's recent past (dynamics products)
};
MeterAreas meterAreas (int productId);

// The stereo level meters of a panel: name, place (design units), and whether it
// meters the output or the input.
struct LevelMeterSlot
{
    juce::String name;
    juce::Rectangle<float> area;
    bool output;
};
std::vector<LevelMeterSlot> levelMeterSlots (int productId);

// The parts of the panel that do not move: section frames, the display window with
// its illustration, the meters' faces. In design units.
void paintPanelBackground (juce::Graphics&, int productId, const vesksuite::ProductDescriptor&, int designHeight);

// The parts that move: meters, the waveform and the reduction displays.
void paintPanelMeters (juce::Graphics&, int productId, const vesksuite::ProductDescriptor&, int designHeight,
                       const MeterReadings&);

// Both of the above.
void paintPanel (juce::Graphics&, int productId, const vesksuite::ProductDescriptor&, int designHeight,
                 const MeterReadings&);

// The cabinet's header: the preset menu, shortened, and beside the LOAD IR button
// the name of the response it plays. In design units.
const juce::Rectangle<int> cabinetPresetSelectorArea { 290, 79, 250, 28 };
const juce::Rectangle<int> responseNameArea { 550, 79, 184, 28 };

// The product's line drawing in the left part of the display window, with its caption.
void paintIllustration (juce::Graphics&, int productId);

} // namespace veskplugin
