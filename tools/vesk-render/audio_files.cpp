#include "vesk-render/audio_files.h"

namespace veskhost
{

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate)
{
    if (fromRate == toRate)
        return input;

    const double ratio = fromRate / toRate; // input samples per output sample
    const int outLength = juce::jmax (1, (int) std::ceil (input.getNumSamples() / ratio));
    juce::AudioBuffer<float> source (input);

    if (ratio > 1.0)
    {
        // Remove what the lower rate cannot hold before interpolating: two cascaded
        // second-order low-passes at 45 percent of the new rate.
        const auto coefficients = juce::IIRCoefficients::makeLowPass (fromRate, 0.45 * toRate);
        for (int ch = 0; ch < source.getNumChannels(); ++ch)
        {
            for (int pass = 0; pass < 2; ++pass)
            {
                juce::IIRFilter filter;
                filter.setCoefficients (coefficients);
                filter.processSamples (source.getWritePointer (ch), source.getNumSamples());
            }
        }
    }

    juce::AudioBuffer<float> out (source.getNumChannels(), outLength);
    out.clear();
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
    {
        juce::WindowedSincInterpolator interpolator;
        // The interpolator may read a little past the end; give it silence there.
        juce::HeapBlock<float> padded ((size_t) source.getNumSamples() + 256, true);
        std::copy_n (source.getReadPointer (ch), source.getNumSamples(), padded.get());
        interpolator.process (ratio, padded.get(), out.getWritePointer (ch), outLength);
    }
    return out;
}

std::optional<juce::AudioBuffer<float>> readAudioFile (const juce::File& file, std::optional<double> targetRate,
                                                       double& fileRate, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "input file not found: " + file.getFullPathName();
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0)
    {
        error = "cannot read audio from " + file.getFullPathName();
        return std::nullopt;
    }
    if (reader->lengthInSamples > (juce::int64) 3600 * 384000)
    {
        error = "input file is longer than an hour: " + file.getFullPathName();
        return std::nullopt;
    }

    fileRate = reader->sampleRate;
    const int length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, length);
    if (! reader->read (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, length))
    {
        error = "read error in " + file.getFullPathName();
        return std::nullopt;
    }

    if (targetRate && *targetRate != fileRate)
        return resample (audio, fileRate, *targetRate);
    return audio;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    if (! file.getParentDirectory().createDirectory())
    {
        error = "cannot create the folder of " + file.getFullPathName();
        return false;
    }
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file at " + juce::String (sampleRate) + " Hz";
        return false;
    }
    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        error = "write error in " + file.getFullPathName();
        return false;
    }
    return true;
}

} // namespace veskhost
