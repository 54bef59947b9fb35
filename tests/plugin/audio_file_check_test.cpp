#include "plugin/audio_file_check.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

using veskplugin::checkAudioHeader;

namespace
{
juce::MemoryBlock encode (juce::AudioFormat& format, int channels, double rate, int frames, int bits = 16)
{
    juce::MemoryBlock block;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned) channels, bits, {}, 0));
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, 0.25f * (float) std::sin (0.1 * i));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    return block;
}

juce::MemoryBlock wav (int channels, double rate, int frames) { juce::WavAudioFormat f; return encode (f, channels, rate, frames); }
juce::MemoryBlock aiff (int channels, double rate, int frames) { juce::AiffAudioFormat f; return encode (f, channels, rate, frames, 24); }
juce::MemoryBlock flac (int channels, double rate, int frames) { juce::FlacAudioFormat f; return encode (f, channels, rate, frames); }

size_t offsetOf (const juce::MemoryBlock& b, const char* tag)
{
    const auto* p = static_cast<const char*> (b.getData());
    for (size_t i = 0; i + 4 <= b.getSize(); ++i)
        if (std::memcmp (p + i, tag, 4) == 0)
            return i;
    ADD_FAILURE() << "no " << tag;
    return 0;
}

// Overwrites bytes of an encoded file, as a forged header would carry them.
juce::MemoryBlock patched (juce::MemoryBlock b, size_t at, std::initializer_list<unsigned char> bytes)
{
    for (auto v : bytes)
        static_cast<unsigned char*> (b.getData())[at++] = v;
    return b;
}

juce::MemoryBlock cut (const juce::MemoryBlock& b, size_t size) { return juce::MemoryBlock (b.getData(), size); }

veskplugin::AudioFileHeader check (const juce::MemoryBlock& b)
{
    juce::MemoryInputStream in (b, false);
    return checkAudioHeader (in);
}
} // namespace

TEST (AudioFileCheck, ReadsWhatRealFilesClaim)
{
    struct Case { const char* what; juce::MemoryBlock file; const char* format; int channels; double rate; juce::int64 frames; };
    const Case cases[] = {
        { "16-bit stereo WAV", wav (2, 48000.0, 100), "WAV", 2, 48000.0, 100 },
        { "six-channel WAV", wav (6, 44100.0, 10), "WAV", 6, 44100.0, 10 },
        { "WAV at 768 kHz", wav (1, 768000.0, 10), "WAV", 1, 768000.0, 10 },
        { "WAV at 8 kHz", wav (1, 8000.0, 10), "WAV", 1, 8000.0, 10 },
        { "24-bit AIFF", aiff (2, 96000.0, 50), "AIFF", 2, 96000.0, 50 },
        { "AIFF at 705.6 kHz", aiff (1, 705600.0, 5), "AIFF", 1, 705600.0, 5 },
        { "FLAC", flac (2, 44100.0, 300), "FLAC", 2, 44100.0, 300 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto h = check (c.file);
        EXPECT_TRUE (h.plausible()) << h.problem;
        EXPECT_EQ (h.format, c.format);
        EXPECT_EQ (h.channels, c.channels);
        EXPECT_EQ (h.sampleRate, c.rate);
        EXPECT_EQ (h.frames, c.frames);
    }
}

TEST (AudioFileCheck, RefusesForgedHeadersBeforeAnyDecoderSeesThem)
{
    const auto w = wav (1, 48000.0, 100);
    const auto fmt = offsetOf (w, "fmt ") + 8, data = offsetOf (w, "data") + 4;
    const auto a = aiff (1, 48000.0, 100);
    const auto comm = offsetOf (a, "COMM") + 8, ssnd = offsetOf (a, "SSND") + 4;
    const auto f = flac (1, 48000.0, 100);

    struct Case { const char* what; juce::MemoryBlock file; const char* problem; };
    const Case cases[] = {
        { "WAV claiming 1441 channels", patched (w, fmt + 2, { 0xa1, 0x05 }), "a channel count of 1441" },
        { "WAV claiming 65535 channels", patched (w, fmt + 2, { 0xff, 0xff }), "a channel count of 65535" },
        { "WAV claiming 33 channels", patched (w, fmt + 2, { 33, 0 }), "a channel count of 33" },
        { "WAV claiming no channels", patched (w, fmt + 2, { 0, 0 }), "a channel count of 0" },
        { "WAV with a data size of 0xfffffff0", patched (w, data, { 0xf0, 0xff, 0xff, 0xff }), "a data size larger than the file" },
        { "WAV with one byte of data missing", cut (w, w.getSize() - 1), "a data size larger than the file" },
        { "WAV at 4 kHz", wav (1, 4000.0, 10), "a sample rate of 4000 Hz" },
        { "WAV at 1 MHz", wav (1, 1000000.0, 10), "a sample rate of 1000000 Hz" },
        { "WAV with 0 bits per sample", patched (w, fmt + 14, { 0, 0 }), "0 bits per sample" },
        { "WAV with a chunk size past the end", patched (w, fmt - 4, { 0xf0, 0xff, 0xff, 0x7f }), "a chunk larger than the file" },
        { "WAV cut inside its header", cut (w, 30), "" },
        { "AIFF claiming 1441 channels", patched (a, comm, { 0x05, 0xa1 }), "a channel count of 1441" },
        { "AIFF claiming -1 channels", patched (a, comm, { 0xff, 0xff }), "a channel count of -1" },
        { "AIFF with sound data past the end", patched (a, ssnd, { 0x7f, 0xff, 0xff, 0xff }), "a data size larger than the file" },
        { "AIFF with an infinite rate", patched (a, comm + 8, { 0x7f, 0xff }), "a sample rate of" },
        { "FLAC claiming 2^36 frames", patched (f, 8 + 13, { 0x0f, 0xff, 0xff, 0xff, 0xff }), "a length the file cannot hold" },
        { "FLAC at 0 Hz", patched (f, 8 + 10, { 0, 0, 0x00 }), "a sample rate of 0 Hz" },
        { "text", juce::MemoryBlock ("hello, this is text", 19), "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { "nothing", juce::MemoryBlock(), "too short" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto h = check (c.file);
        EXPECT_FALSE (h.plausible());
        EXPECT_TRUE (h.problem.startsWith (c.problem)) << h.problem;
    }
}

// The import refuses a forged header at once: the decoder would otherwise loop for
// ever on a file claiming 1441 channels and freeze the host's message thread.
TEST (AudioFileCheck, ImportKeepsTheResponseWhenTheHeaderIsForged)
{
    juce::TemporaryFile temp (".wav");
    const auto good = wav (1, 48000.0, 100);
    const auto forged = patched (good, offsetOf (good, "fmt ") + 10, { 0xa1, 0x05 });
    veskplugin::Processor p (53);
    p.prepareToPlay (48000.0, 64);

    ASSERT_TRUE (temp.getFile().replaceWithData (good.getData(), good.getSize()));
    ASSERT_TRUE (p.importImpulseResponse (temp.getFile()));
    ASSERT_EQ (p.storedImpulseResponse().size(), 100u);

    ASSERT_TRUE (temp.getFile().replaceWithData (forged.getData(), forged.getSize()));
    EXPECT_FALSE (p.importImpulseResponse (temp.getFile()));
    EXPECT_EQ (p.storedImpulseResponse().size(), 100u);
}
