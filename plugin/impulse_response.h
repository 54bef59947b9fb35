#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace veskplugin
{

// The stored state's properties of a loaded cabinet response: the samples in the
// text form below, the file's name and the rate the samples are kept at.
inline constexpr const char* cabinetIrPropertyName = "cabinetIR";
inline constexpr const char* cabinetNamePropertyName = "cabinetName";
inline constexpr const char* cabinetRatePropertyName = "cabinetRate";

// The engine keeps at most this many taps of a cabinet response.
inline constexpr int maxResponseSamples = 2048;

// Linear-interpolation resampling of a stored response to another rate. The result
// covers at most the first 2048 samples at the new rate (a longer response is cut).
// Refuses (returns nothing) when a rate is not finite and positive or the input is empty.
std::vector<float> resampleResponse (const std::vector<float>& samples, double fromRate, double toRate);

// The "cabinetIR" text form: 32-bit little-endian floats in JUCE's Base64 layout.
juce::String encodeResponse (const std::vector<float>& samples);

// The largest sample magnitude a stored response may hold; the import refuses what
// a later restore would refuse.
inline constexpr float maxResponseMagnitude = 4.0f;

// The rates a stored response may be kept at; a restore holds a stored rate to them.
inline constexpr double minStoredRate = 8000.0;
inline constexpr double maxStoredRate = 384000.0;

// Decodes and checks a stored response: 1 to 2048 samples, every one finite and of
// magnitude at most 4. The byte count, the text length and the alphabet are
// checked before anything is decoded, so a forged count never sizes a buffer and
// stray characters are never skipped over.
std::optional<std::vector<float>> decodeResponse (const juce::String& text);

// A response read from a file, at the rate it is kept at.
struct ImportedResponse
{
    std::vector<float> samples;
    double rate = 0.0;
};

// Reads an audio file and turns it into a mono response: up to 65536 samples per
// channel of the first two channels, at most 2048 samples out. The response is
// kept at the file's own rate when that is below the host's (so a high host rate
// does not cut it short), otherwise at the host's rate; either way within the
// rates a stored response may have. Fails (returns nothing) for an unreadable
// file, a rate that is not finite and positive, or a sample above the magnitude a
// stored response may hold.
std::optional<ImportedResponse> readResponseFile (const juce::File& file, double hostRate);

} // namespace veskplugin
