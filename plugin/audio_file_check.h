#pragma once

#include <juce_core/juce_core.h>

namespace veskplugin
{

// What an audio file's header claims, read by hand before any decoder trusts it.
// The decoders size buffers and loops from these numbers, so a forged header (a
// thousand channels, a data size past the end of the file) must never reach them.
struct AudioFileHeader
{
    juce::String problem; // empty when the header is plausible
    juce::String format;  // "WAV", "AIFF", "FLAC" or "Ogg Vorbis"
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 frames = 0; // sample frames the file can really hold

    bool plausible() const noexcept { return problem.isEmpty(); }
};

struct AudioFileLimits
{
    int maxChannels = 32;
    double minRate = 8000.0;
    double maxRate = 768000.0;
};

// Checks a WAV (RIFF or RF64), AIFF, AIFC, FLAC or Ogg Vorbis header: a channel
// count from 1 to the limit, a rate within the limits, and a length that the
// file's real size can hold (PCM data no larger than the bytes present; a
// compressed stream no longer than its best possible compression allows). The
// decoders walk every chunk of a WAV or AIFF file and parse some of them, so the
// check walks them all too: the container, each chunk and each FLAC metadata block
// within the file, one format and one audio chunk, and the metadata the decoders
// parse (XML, cue texts, markers, comments) well-formed and within its chunk.
// Anything else, including a format we do not read, is implausible.
AudioFileHeader checkAudioHeader (juce::InputStream& stream, const AudioFileLimits& limits = {});
AudioFileHeader checkAudioHeader (const juce::File& file, const AudioFileLimits& limits = {});

} // namespace veskplugin
