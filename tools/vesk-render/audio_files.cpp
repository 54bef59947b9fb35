#include "vesk-render/audio_files.h"

#include "plugin/audio_file_check.h"

namespace veskhost
{

namespace
{
// 2^28 samples over all channels: a gigabyte of floats, about 45 minutes of stereo at 48 kHz.
constexpr juce::int64 maxInputSamples = (juce::int64) 1 << 28;
} // namespace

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

    // The decoders size their buffers and loops from the header, so it is checked
    // by hand first: a forged channel count or data size never reaches them.
    const auto header = veskplugin::checkAudioHeader (file);
    if (! header.plausible())
    {
        error = "cannot read audio from " + file.getFullPathName() + ": its header claims " + header.problem;
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || (int) reader->numChannels != header.channels || std::abs (reader->sampleRate - header.sampleRate) > 0.5)
    {
        error = "cannot read audio from " + file.getFullPathName();
        return std::nullopt;
    }

    // Only what the file can really hold is read, and never more than fits in memory.
    const auto length = juce::jmin (reader->lengthInSamples, header.frames);
    if (length * header.channels > maxInputSamples)
    {
        error = "input file is too long to render in memory: " + file.getFullPathName();
        return std::nullopt;
    }

    fileRate = reader->sampleRate;
    juce::AudioBuffer<float> audio (header.channels, (int) length);
    if (! reader->read (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, (int) length))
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
