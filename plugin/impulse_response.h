#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace veskplugin
{

// The engine keeps at most this many taps of a cabinet response.
inline constexpr int maxResponseSamples = 2048;

// Linear-interpolation resampling of a stored response to another rate. The result
// covers at most the first 2048 samples at the new rate (a longer response is cut).
// Refuses (returns nothing) when a rate is not finite and positive or the input is empty.
std::vector<float> resampleResponse (const std::vector<float>& samples, double fromRate, double toRate);

// The "cabinetIR" text form: 32-bit little-endian floats in JUCE's Base64 layout.
juce::String encodeResponse (const std::vector<float>& samples);

// Decodes and checks a stored response: 1 to 2048 samples, every one finite and of
// magnitude at most 4. The byte count and the text length are checked before
// anything is decoded, so a forged count never sizes a buffer.
std::optional<std::vector<float>> decodeResponse (const juce::String& text);

// Reads an audio file and turns it into a mono response at the given rate: up to
// 65536 samples per channel of the first two channels, at most 2048 samples out.
std::optional<std::vector<float>> readResponseFile (const juce::File& file, double targetRate);

} // namespace veskplugin
