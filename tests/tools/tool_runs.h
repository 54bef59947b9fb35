/*
 * Starts programs as child processes, and makes and measures the sound files their tests compare.
 * render puts the renderer's path in front of the arguments and leaves the rest to runProgram;
 * writeSine supplies input of a known level, and readWav and levelAt turn an output file into
 * numbers. Files live in a TempDir, so they must be read before it goes out of scope.
 */
#pragma once

#include "support/awkward_paths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// Helpers of the tests that run our command-line programs as a user would.
namespace vesktest
{
struct Run
{
    int exitCode;
    juce::String output;
};

// Runs a program with arguments and collects its exit code and everything it printed.
inline Run runProgram (const juce::StringArray& args)
{
    juce::ChildProcess child;
    if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    // Reads until the child closes its output, so the wait that follows covers just the exit
    // itself.
    const auto text = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), text };
}

inline Run render (juce::StringArray args)
{
    // The program comes first in the list ChildProcess starts. args is a copy, so the caller's
    // list stays as it was.
    args.insert (0, VESK_TEST_RENDER);
    return runProgram (args);
}

struct TempDir
{
    // createTempFile picks an unused name without creating anything, hence the createDirectory
    // below.
    juce::File dir = juce::File::createTempFile (awkwardName());
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }
};

inline void writeSine (const juce::String& path, double rate, double hz, double seconds, int channels)
{
    juce::File file (path);
    file.deleteFile(); // an output stream appends to what is there
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) channels, 32, {}, 0));
    // The length is cut to whole frames: 44100 Hz for 0.5 s gives 22050.
    juce::AudioBuffer<float> buffer (channels, (int) (rate * seconds));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// A file that cannot be read as WAV gives an empty buffer and leaves rate and bits untouched.
inline juce::AudioBuffer<float> readWav (const juce::String& path, double& rate, unsigned& bits)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (path).createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    bits = reader->bitsPerSample;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}
// Magnitude of one frequency in the second half of a channel (a plain DFT bin).
inline double levelAt (const juce::AudioBuffer<float>& b, int channel, double rate, double hz)
{
    double re = 0.0, im = 0.0;
    // Skipping the first half keeps start-up transients out of the reading.
    const int start = b.getNumSamples() / 2;
    const int n = b.getNumSamples() - start;
    for (int i = 0; i < n; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * hz * i / rate;
        re += b.getSample (channel, start + i) * std::cos (phase);
        im += b.getSample (channel, start + i) * std::sin (phase);
    }
    // Scaled to give a sine's peak: over whole cycles a 0.5 sine sums to 0.25 n, and 2 / n turns
    // that back into 0.5.
    return 2.0 * std::sqrt (re * re + im * im) / n;
}
} // namespace vesktest
