/*
 * Holds the names, colours and parameter ranges of products 21 to 30 and 49 to 54 as constants,
 * and turns one of them into a descriptor on request. describeProduct sends an id here when
 * engineFamilyOf calls it colour; the rows are then searched for that id and the match is copied
 * out, or the fallback record if there is none. Nothing here changes at run time, so calls need no
 * set-up or order, and the texts a descriptor points at are literals that last as long as the
 * program.
 */
#include "product_rows.h"

namespace vesksuite
{
namespace
{

// Every id that engineFamilyOf calls colour has a row below, so this record answers a direct call
// with some other id: describeColourProduct (31) gets it, while describeProduct (31) goes to the
// time table. Both parameter slots of FallbackRecord are in use here, so a third parameter would
// need a larger array in that struct.
const catalog::FallbackRecord fallback { "Unknown", "UNSUPPORTED", 0xFF414748u, 2, {
    { "output", "Output", -24.0f, 12.0f, 0.0f, "dB" },
    { "mix", "Mix", 0.0f, 1.0f, 1.0f, "" },
} };

// The number before each parameter list is written by hand and must equal the entries in it: one
// too low drops the last entry, mix, from the descriptor, and one too high adds a slot with null
// texts. Ids must be unique, since the first match wins. Parameter ids also key the style table:
// if "scale" of product 50 were renamed, its range of 0 to 2 without a unit would make it a
// fraction shown in percent, not Chromatic, Major or Minor. A new id needs a matching range in
// engineFamilyOf as well.
const catalog::ProductRow rows[] = {
    {21, "Spool Octet", "MULTITRACK TAPE COLOUR", 0xFF626C51u, 7, {
        {"drive", "Drive", 0.0f, 24.0f, 6.0f, "dB"},
        {"speed", "Speed", 7.5f, 30.0f, 15.0f, "ips"},
        {"bias", "Bias", -1.0f, 1.0f, 0.0f, ""},
        {"wow", "Wow", 0.0f, 1.0f, 0.1f, ""},
        {"tone", "HF trim", -12.0f, 6.0f, -1.0f, "dB"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {22, "Final Spool", "MASTER TAPE PROCESSOR", 0xFFADB2AEu, 6, {
        {"drive", "Drive", 0.0f, 18.0f, 3.0f, "dB"},
        {"bump", "Head bump", 0.0f, 8.0f, 2.0f, "dB"},
        {"air", "High trim", -9.0f, 6.0f, 0.0f, "dB"},
        {"softness", "Softness", 0.5f, 2.0f, 1.0f, ""},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {23, "Pocket Cartridge", "CASSETTE / WOW / FLUTTER", 0xFF383D42u, 7, {
        {"drive", "Drive", 0.0f, 24.0f, 4.0f, "dB"},
        {"age", "Age", 0.0f, 1.0f, 0.3f, ""},
        {"noise", "Noise", 0.0f, 1.0f, 0.05f, ""},
        {"flutter", "Flutter", 0.0f, 1.0f, 0.2f, ""},
        {"bandwidth", "Bandwidth", 2000.0f, 16000.0f, 9000.0f, "Hz"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {24, "Glass Glow", "ASYMMETRIC TUBE-STYLE COLOUR", 0xFFBB9862u, 5, {
        {"drive", "Drive", 0.0f, 30.0f, 6.0f, "dB"},
        {"bias", "Asymmetry", -0.6f, 0.6f, 0.12f, ""},
        {"tone", "Tone", -1.0f, 1.0f, 0.0f, ""},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {25, "Winding Core", "FREQUENCY-DEPENDENT SATURATION", 0xFF647889u, 5, {
        {"drive", "Drive", 0.0f, 30.0f, 6.0f, "dB"},
        {"low", "Low emphasis", 0.0f, 12.0f, 3.0f, "dB"},
        {"damp", "Damping", 1000.0f, 18000.0f, 12000.0f, "Hz"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {26, "Desk Heat", "PRE-EMPHASIS CONSOLE COLOUR", 0xFF8B8F8Bu, 5, {
        {"input", "Input", -18.0f, 18.0f, 0.0f, "dB"},
        {"tone", "Tone", -6.0f, 6.0f, 0.0f, "dB"},
        {"drive", "Drive", 0.0f, 24.0f, 3.0f, "dB"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {27, "Junction Snap", "DIODE-STYLE CLIPPER", 0xFFA79752u, 5, {
        {"drive", "Drive", 0.0f, 36.0f, 9.0f, "dB"},
        {"symmetry", "Symmetry", 0.1f, 1.0f, 0.6f, ""},
        {"tone", "Tone", 1000.0f, 18000.0f, 10000.0f, "Hz"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {28, "Buzz Stack", "CASCADED BUZZ STACK", 0xFF3C4140u, 5, {
        {"fuzz", "Fuzz", 0.0f, 36.0f, 12.0f, "dB"},
        {"bias", "Bias", -0.5f, 0.5f, 0.0f, ""},
        {"tone", "Tone", 500.0f, 10000.0f, 4000.0f, "Hz"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {29, "Crease Furnace", "SYMMETRIC WAVEFOLD ENGINE", 0xFFA66B43u, 5, {
        {"fold", "Fold", 1.0f, 12.0f, 2.0f, ""},
        {"symmetry", "Symmetry", 0.2f, 1.0f, 1.0f, ""},
        {"offset", "Offset", -0.5f, 0.5f, 0.0f, ""},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {30, "Grit Mill", "DIGITAL DEGRADATION", 0xFFC0B7A1u, 6, {
        {"bits", "Bits", 3.0f, 16.0f, 12.0f, ""},
        {"rate", "Sample rate", 1000.0f, 48000.0f, 18000.0f, "Hz"},
        {"jitter", "Clock jitter", 0.0f, 0.8f, 0.1f, ""},
        {"filter", "Filter", 500.0f, 18000.0f, 10000.0f, "Hz"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {49, "Voice Forward", "PRESENCE / CLARITY / WEIGHT", 0xFFBBA579u, 6, {
        {"front", "Front", 0.0f, 1.0f, 0.3f, ""},
        {"clarity", "Clarity", 0.0f, 12.0f, 3.0f, "dB"},
        {"weight", "Weight", 0.0f, 9.0f, 2.0f, "dB"},
        {"body", "Body frequency", 100.0f, 400.0f, 180.0f, "Hz"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {50, "Pitch Mender", "MONOPHONIC PITCH CORRECTION", 0xFF6B7885u, 6, {
        {"key", "Key C=0", 0.0f, 11.0f, 0.0f, ""},
        {"scale", "Chromatic/Major/Minor", 0.0f, 2.0f, 1.0f, ""},
        {"retune", "Retune", 1.0f, 400.0f, 40.0f, "ms"},
        {"amount", "Amount", 0.0f, 1.0f, 1.0f, ""},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {51, "Chord Tower", "KEY-AWARE DUAL HARMONY", 0xFFC8BEA5u, 7, {
        {"key", "Key C=0", 0.0f, 11.0f, 0.0f, ""},
        {"scale", "Chromatic/Major/Minor", 0.0f, 2.0f, 1.0f, ""},
        {"interval1", "Voice 1", -12.0f, 12.0f, 4.0f, "st"},
        {"interval2", "Voice 2", -12.0f, 12.0f, 7.0f, "st"},
        {"spread", "Spread", 0.0f, 1.0f, 0.7f, ""},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 0.5f, ""},
    }},
    {52, "Stack Smith", "THREE-STAGE GUITAR PREAMP", 0xFF685241u, 7, {
        {"gain", "Gain", 0.0f, 42.0f, 16.0f, "dB"},
        {"bass", "Bass", -12.0f, 12.0f, 0.0f, "dB"},
        {"mid", "Mid", -12.0f, 12.0f, 0.0f, "dB"},
        {"treble", "Treble", -12.0f, 12.0f, 0.0f, "dB"},
        {"presence", "Presence", 0.0f, 1.0f, 0.3f, ""},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {53, "Speaker Parlor", "CABINET IR / EARLY REFLECTIONS", 0xFF7B603Du, 5, {
        {"lowcut", "Low cut", 20.0f, 500.0f, 70.0f, "Hz"},
        {"highcut", "High cut", 1000.0f, 18000.0f, 8000.0f, "Hz"},
        {"room", "Room", 0.0f, 1.0f, 0.15f, ""},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
    {54, "Low Anvil", "BASS PREAMP AND DRIVE", 0xFF414748u, 6, {
        {"drive", "Drive", 0.0f, 30.0f, 9.0f, "dB"},
        {"low", "Low", -12.0f, 12.0f, 2.0f, "dB"},
        {"mid", "Mid", -12.0f, 12.0f, 0.0f, "dB"},
        {"high", "High", -12.0f, 12.0f, 0.0f, "dB"},
        {"output", "Output", -24.0f, 12.0f, 0.0f, "dB"},
        {"mix", "Mix", 0.0f, 1.0f, 1.0f, ""},
    }},
};

} // namespace

// Answers any id without failing, as an id with no row gets the fallback. A caller that must tell
// the two apart can't do so from a status, because the descriptor carries neither the product id
// nor a found flag.
ProductDescriptor describeColourProduct (int productId)
{
    // rows must be passed as the array itself, because the template overload takes the row count
    // from its type; through a pointer the count would have to be given by hand. For id 49 the
    // search passes the ten rows 21 to 30 and matches the eleventh.
    return catalog::buildFromTable (rows, fallback, productId);
}

} // namespace vesksuite
