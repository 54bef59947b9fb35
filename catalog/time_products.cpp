/*
 * Describes products 31 to 48, the delays, reverbs and modulation effects, as constant rows and
 * hands out a descriptor for one id at a time. An id arrives from describeProduct, is looked up in
 * the rows by the shared search, and comes back as a copy that the caller may keep or change
 * without touching the table. The order of parameters within a row carries through to the
 * descriptor, and from there to the value array that the benchmark gives the engine, so the rows
 * are part of the contract with the engine and not just text for the panel.
 */
#include "product_rows.h"

namespace vesksuite
{
namespace
{

// Has a single parameter, so the second slot of FallbackRecord stays zeroed and the count of 1
// keeps the copy loop away from it. Its mix matches the usual one in the rows, 0 to 1 with 0.35 as
// default. Ids 31 to 48 each have a row, so an id outside that range, passed straight to
// describeTimeProduct, is what leads here.
const catalog::FallbackRecord fallback { "Time / Space", "Unsupported ID", 0xFF9BADAFu, 1, {
    { "mix", "Mix", 0.0f, 1.0f, 0.35f, "" },
} };

// The position of a parameter in its row is its index in the engine's value array, which has no
// ids beside it, so moving or inserting a line shifts what the engine reads. In product 39 each
// tap takes three places, time, gain and pan: tap 3 starts at index 6 and its pan is index 8, then
// feedback, damping and mix follow at 12 to 14, which gives the count of 15. Ranges belong to the
// row, not to the id: "delay" is 12 to 40 ms in product 41 but -5 to 5 ms in product 42.
const catalog::ProductRow rows[] = {
    {31, "Vault Amber", "Diffused eight-line chamber", 0xFFBBA06Au, 7, {
        {"size", "Size", 0.4f, 2.0f, 1.0f, ""},
        {"decay", "Decay", 0.15f, 12.0f, 2.5f, "s"},
        {"predelay", "Predelay", 0.0f, 200.0f, 15.0f, "ms"},
        {"damping", "Damping", 500.0f, 18000.0f, 6500.0f, "Hz"},
        {"diffusion", "Diffusion", 0.0f, 0.8f, 0.65f, ""},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {32, "Sheet Zinc", "Cross-coupled all-pass plate", 0xFFB6BBBEu, 7, {
        {"decay", "Decay", 0.15f, 12.0f, 2.5f, "s"},
        {"diffusion", "Diffusion", 0.0f, 0.8f, 0.7f, ""},
        {"predelay", "Predelay", 0.0f, 200.0f, 15.0f, "ms"},
        {"damping", "Damping", 500.0f, 18000.0f, 6500.0f, "Hz"},
        {"modulation", "Modulation", 0.0f, 1.0f, 0.2f, ""},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {33, "Coil Box", "Three dispersive waveguides", 0xFFB8AB8Au, 7, {
        {"tension", "Tension", 0.0f, 1.0f, 0.5f, ""},
        {"decay", "Decay", 0.15f, 12.0f, 2.5f, "s"},
        {"tone", "Tone", 500.0f, 12000.0f, 4500.0f, "Hz"},
        {"dispersion", "Dispersion", 0.0f, 0.85f, 0.65f, ""},
        {"drive", "Drive", 1.0f, 5.0f, 1.0f, ""},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {34, "Booth Space", "Image taps and short scattering tank", 0xFF727C7Bu, 7, {
        {"size", "Size", 0.3f, 2.0f, 1.0f, ""},
        {"earlylate", "Early / Late", 0.0f, 1.0f, 0.5f, ""},
        {"damping", "Damping", 500.0f, 18000.0f, 6500.0f, "Hz"},
        {"decay", "Decay", 0.15f, 12.0f, 2.5f, "s"},
        {"predelay", "Predelay", 0.0f, 200.0f, 15.0f, "ms"},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {35, "Great Nave", "Modulated comb bank and diffusion", 0xFF4E695Fu, 7, {
        {"size", "Size", 0.5f, 2.0f, 1.0f, ""},
        {"decay", "Decay", 0.15f, 12.0f, 2.5f, "s"},
        {"modulation", "Modulation", 0.0f, 1.0f, 0.4f, ""},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"damping", "Damping", 500.0f, 18000.0f, 6500.0f, "Hz"},
        {"predelay", "Predelay", 0.0f, 200.0f, 15.0f, "ms"},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {36, "Ribbon Loop", "Saturating tape echo", 0xFF73734Du, 7, {
        {"time", "Time", 10.0f, 1800.0f, 360.0f, "ms"},
        {"feedback", "Feedback", 0.0f, 0.95f, 0.4f, ""},
        {"age", "Age", 0.0f, 1.0f, 0.3f, ""},
        {"tone", "Tone", 500.0f, 16000.0f, 6500.0f, "Hz"},
        {"wow", "Wow", 0.0f, 1.0f, 0.3f, ""},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {37, "Chain Repeat", "Clocked bucket approximation", 0xFFC6BDA3u, 7, {
        {"time", "Time", 10.0f, 1500.0f, 280.0f, "ms"},
        {"feedback", "Feedback", 0.0f, 0.95f, 0.4f, ""},
        {"colour", "Clock colour", 0.0f, 1.0f, 0.5f, ""},
        {"tone", "Tone", 500.0f, 12000.0f, 4500.0f, "Hz"},
        {"noise", "Clock noise", 0.0f, 0.01f, 0.0f, ""},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {38, "Twin Fall", "Free-time crossed stereo echo", 0xFF445C77u, 7, {
        {"timeL", "Time L", 1.0f, 2000.0f, 300.0f, "ms"},
        {"timeR", "Time R", 1.0f, 2000.0f, 450.0f, "ms"},
        {"feedback", "Feedback", 0.0f, 0.95f, 0.4f, ""},
        {"crossfeed", "Crossfeed", 0.0f, 1.0f, 0.65f, ""},
        {"damping", "Damping", 500.0f, 18000.0f, 6500.0f, "Hz"},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {39, "Quad Scatter", "Four independently placed taps", 0xFF777D81u, 15, {
        {"time1", "Tap 1 time", 1.0f, 2000.0f, 150.0f, "ms"},
        {"gain1", "Tap 1 gain", -1.0f, 1.0f, 0.7f, ""},
        {"pan1", "Tap 1 pan", -1.0f, 1.0f, -0.8f, ""},
        {"time2", "Tap 2 time", 1.0f, 2000.0f, 300.0f, "ms"},
        {"gain2", "Tap 2 gain", -1.0f, 1.0f, 0.5f, ""},
        {"pan2", "Tap 2 pan", -1.0f, 1.0f, 0.8f, ""},
        {"time3", "Tap 3 time", 1.0f, 2000.0f, 450.0f, "ms"},
        {"gain3", "Tap 3 gain", -1.0f, 1.0f, 0.35f, ""},
        {"pan3", "Tap 3 pan", -1.0f, 1.0f, -0.3f, ""},
        {"time4", "Tap 4 time", 1.0f, 2000.0f, 600.0f, "ms"},
        {"gain4", "Tap 4 gain", -1.0f, 1.0f, 0.25f, ""},
        {"pan4", "Tap 4 pan", -1.0f, 1.0f, 0.3f, ""},
        {"feedback", "Feedback", 0.0f, 0.95f, 0.4f, ""},
        {"damping", "Damping", 500.0f, 18000.0f, 6500.0f, "Hz"},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {40, "Glint Heaven", "Pitch-fed scattering reverb", 0xFF9EB8C9u, 7, {
        {"shift", "Shift", -12.0f, 12.0f, 12.0f, "st"},
        {"decay", "Decay", 0.15f, 12.0f, 2.5f, "s"},
        {"feedback", "Shimmer feedback", 0.0f, 0.8f, 0.45f, ""},
        {"damping", "Damping", 500.0f, 18000.0f, 6500.0f, "Hz"},
        {"size", "Size", 0.5f, 2.0f, 1.0f, ""},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {41, "Sextet Swirl", "Six fractional-delay voices", 0xFFB7A77Fu, 6, {
        {"rate", "Rate", 0.02f, 10.0f, 0.4f, "Hz"},
        {"depth", "Depth", 0.0f, 10.0f, 3.0f, "ms"},
        {"voices", "Voices", 1.0f, 6.0f, 6.0f, ""},
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"delay", "Delay", 12.0f, 40.0f, 20.0f, "ms"},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {42, "Comet Comb", "Latency-compensated through-zero flange", 0xFF44494Eu, 7, {
        {"delay", "Offset", -5.0f, 5.0f, 0.0f, "ms"},
        {"depth", "Depth", 0.0f, 5.0f, 3.0f, "ms"},
        {"feedback", "Feedback", -0.9f, 0.9f, 0.3f, ""},
        {"throughzero", "Through zero", 0.0f, 1.0f, 1.0f, ""},
        {"rate", "Rate", 0.02f, 10.0f, 0.4f, "Hz"},
        {"polarity", "Wet polarity", -1.0f, 1.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {43, "Dozen Sweep", "Variable two-to-twelve-stage phaser", 0xFF75637Fu, 7, {
        {"stages", "Stages", 2.0f, 12.0f, 12.0f, ""},
        {"rate", "Rate", 0.02f, 10.0f, 0.4f, "Hz"},
        {"depth", "Depth", 0.0f, 1.0f, 0.7f, ""},
        {"feedback", "Feedback", -0.85f, 0.85f, 0.4f, ""},
        {"centre", "Centre", 100.0f, 3000.0f, 700.0f, "Hz"},
        {"spread", "Stereo phase", 0.0f, 180.0f, 90.0f, "deg"},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {44, "Spin Box", "Accelerating split-band rotor", 0xFFA78D61u, 7, {
        {"fast", "Fast", 0.0f, 1.0f, 0.0f, ""},
        {"acceleration", "Acceleration", 0.1f, 5.0f, 1.0f, "s"},
        {"balance", "Horn balance", 0.0f, 1.0f, 0.6f, ""},
        {"mic", "Mic distance", 0.0f, 1.0f, 0.6f, ""},
        {"crossover", "Crossover", 300.0f, 1800.0f, 800.0f, "Hz"},
        {"drive", "Drive", 1.0f, 4.0f, 1.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {45, "Pulse Waver", "Harmonic-shaped tremolo and pan", 0xFFB8AA8Au, 6, {
        {"rate", "Rate", 0.02f, 10.0f, 0.4f, "Hz"},
        {"shape", "Shape", 0.0f, 1.0f, 0.0f, ""},
        {"depth", "Depth", 0.0f, 1.0f, 0.8f, ""},
        {"phase", "Stereo phase", 0.0f, 180.0f, 0.0f, "deg"},
        {"pan", "Pan mode", 0.0f, 1.0f, 0.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {46, "Wide Plain", "Mid-side width and bass fold", 0xFFA5AFB4u, 6, {
        {"width", "Width", 0.0f, 2.0f, 1.0f, ""},
        {"bassmono", "Bass mono", 0.0f, 1.0f, 1.0f, ""},
        {"frequency", "Bass cutoff", 40.0f, 500.0f, 150.0f, "Hz"},
        {"rotation", "Balance", -1.0f, 1.0f, 0.0f, ""},
        {"output", "Output", -18.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {47, "Tiny Twin", "Opposed micro-pitch voices", 0xFF515B65u, 6, {
        {"detune", "Detune", 0.0f, 30.0f, 9.0f, "cent"},
        {"delay", "Delay", 1.0f, 80.0f, 18.0f, "ms"},
        {"spread", "Spread", 0.0f, 1.0f, 1.0f, ""},
        {"window", "Grain window", 10.0f, 80.0f, 35.0f, "ms"},
        {"balance", "Voice balance", -1.0f, 1.0f, 0.0f, ""},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
    {48, "Hertz Drift", "Hilbert sideband and ring modulation", 0xFF6D7977u, 6, {
        {"shift", "Shift", -2000.0f, 2000.0f, 100.0f, "Hz"},
        {"fine", "Fine", -10.0f, 10.0f, 0.0f, "Hz"},
        {"ring", "Ring blend", 0.0f, 1.0f, 0.0f, ""},
        {"stereo", "Stereo offset", -100.0f, 100.0f, 0.0f, "Hz"},
        {"output", "Output", -18.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 0.35f, ""},
    }},
};

} // namespace

// Reached through describeProduct for ids 31 to 48 only. A row added here under another id, say
// 63, would be found by a direct call but not through describeProduct, which sends 63 to the
// instrument builder, so the ranges in engineFamilyOf have to change along with the table.
// Switches and counts such as "stages", "fast" and "throughzero" also have entries in the style
// table under the same product and parameter ids, and renaming one here alone would lose its
// labels.
ProductDescriptor describeTimeProduct (int productId)
{
    // For id 39 the search passes the eight rows 31 to 38, matches the ninth and copies 15
    // parameters, which leaves 17 of the descriptor's 32 slots zeroed. A row can hold at most 20
    // parameters, so the copy fits as long as maxRowParameters stays no larger than maxParameters.
    // The search is linear and the whole descriptor is returned by value, so code that needs it
    // for each audio block does better to fetch it once and keep it, as the benchmark does before
    // its loop.
    return catalog::buildFromTable (rows, fallback, productId);
}

} // namespace vesksuite
