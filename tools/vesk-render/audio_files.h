#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

namespace veskhost
{

// Reads an audio file into memory, converted to the given rate. Returns nothing and
// sets error when the file is missing or cannot be decoded.
std::optional<juce::AudioBuffer<float>> readAudioFile (const juce::File& file, std::optional<double> targetRate,
                                                       double& fileRate, juce::String& error);

// Band-limited conversion between sample rates: low-pass first when going down,
// then windowed-sinc interpolation.
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate);

// Writes 32-bit float WAV.
bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);

} // namespace veskhost
