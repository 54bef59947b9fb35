/*
 * Turns a cabinet impulse response from an audio file into a short mono sample list, and moves
 * such a list to and from the text kept in saved state. readResponseFile returns the samples with
 * the rate they are kept at; the two must stay together, because resampleResponse needs that rate
 * as fromRate. encodeResponse checks nothing itself, while the other three functions report
 * unusable input through an empty result. They share no state.
 */
#include "plugin/impulse_response.h"

#include "plugin/audio_file_check.h"

#include <cmath>
#include <cstring>

namespace veskplugin
{

namespace
{
bool isUsableRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }
// Bounds the read buffer whatever length a header claims. The 2048 output samples use all of it
// when the file's rate is 32 times the kept rate.
constexpr int maxFileSamples = 65536;

// The characters of JUCE's Base64 text after the byte count and its dot.
bool isBase64Text (juce::String::CharPointerType text) noexcept
{
    // The dot is a data character too, so decodeResponse must split at the first dot of the text,
    // not the last.
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // strchr narrows its argument to char, so without the test against 127 a character such as
    // U+0141 would pass as 'A' (0x41).
    for (auto c = text.getAndAdvance(); c != 0; c = text.getAndAdvance())
        if (c > 127 || std::strchr (alphabet, (int) c) == nullptr)
            return false;
    return true;
}

// Byte swapping is done on the integer form, since a swapped pattern held as a float might be a
// NaN whose bits change when copied.
std::uint32_t bitsOf (float v) noexcept { std::uint32_t b; std::memcpy (&b, &v, 4); return b; }
float floatOf (std::uint32_t b) noexcept { float v; std::memcpy (&v, &b, 4); return v; }
} // namespace

std::vector<float> resampleResponse (const std::vector<float>& x, double fromRate, double toRate)
{
    if (x.empty() || ! isUsableRate (fromRate) || ! isUsableRate (toRate))
        return {};

    const auto len = (int) x.size();
    const double exact = (double) len * toRate / fromRate;
    // The limit is compared in double before the cast, as a huge rate ratio could exceed the int
    // range. 1000 samples from 44100 to 88200 Hz give 2000; a strong reduction still leaves one
    // sample.
    const int n = exact >= (double) maxResponseSamples ? maxResponseSamples : juce::jmax (1, (int) exact);

    std::vector<float> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double p = (double) i * fromRate / toRate;
        const int k = juce::jmin ((int) p, len - 1);
        const auto f = (float) (p - std::floor (p));
        const float a = x[(size_t) k];
        // Past the last input sample its value is held: in that example output 1999 sits at 999.5,
        // so both neighbours are sample 999.
        const float b = x[(size_t) juce::jmin (k + 1, len - 1)];
        out[(size_t) i] = a + f * (b - a);
    }
    return out;
}

juce::String encodeResponse (const std::vector<float>& samples)
{
    juce::MemoryBlock block (samples.size() * sizeof (float));
    auto* bytes = static_cast<char*> (block.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto bits = juce::ByteOrder::swapIfBigEndian (bitsOf (samples[i]));
        std::memcpy (bytes + i * 4, &bits, 4);
    }
    return block.toBase64Encoding();
}

std::optional<std::vector<float>> decodeResponse (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    // The largest allowed count, 8192 bytes, has four digits, so a longer one is refused before
    // getIntValue could overflow.
    if (dot <= 0 || dot > 4)
        return std::nullopt;

    const auto countText = text.substring (0, dot);
    if (! countText.containsOnly ("0123456789"))
        return std::nullopt;

    const int byteCount = countText.getIntValue();
    if (byteCount < 4 || byteCount > maxResponseSamples * 4 || byteCount % 4 != 0)
        return std::nullopt;

    // Every six bits of data take one character after the dot.
    const int expectedChars = (byteCount * 8 + 5) / 6;
    if (text.length() - dot - 1 != expectedChars)
        return std::nullopt;
    // JUCE's decoder skips characters outside its alphabet, which would turn any
    // text of the right length into a response.
    if (! isBase64Text (text.getCharPointer() + dot + 1))
        return std::nullopt;

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text) || (int) block.getSize() != byteCount)
        return std::nullopt;

    std::vector<float> samples ((size_t) byteCount / 4);
    const auto* bytes = static_cast<const char*> (block.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, bytes + i * 4, 4);
        const float v = floatOf (juce::ByteOrder::swapIfBigEndian (bits));
        if (! std::isfinite (v) || std::abs (v) > maxResponseMagnitude)
            return std::nullopt;
        samples[i] = v;
    }
    return samples;
}

std::optional<ImportedResponse> readResponseFile (const juce::File& file, double hostRate)
{
    // The decoders trust their headers; a forged one must be refused before they see it.
    if (! checkAudioHeader (file).plausible())
        return std::nullopt;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || ! isUsableRate (hostRate) || ! isUsableRate (reader->sampleRate))
        return std::nullopt;

    const int length = (int) juce::jmin<juce::int64> (reader->lengthInSamples, maxFileSamples);
    if (length < 1)
        return std::nullopt;
    const int channels = (int) juce::jmin<unsigned int> (reader->numChannels, 2);
    if (channels < 1)
        return std::nullopt;

    juce::AudioBuffer<float> buffer (channels, length);
    if (! reader->read (&buffer, 0, length, 0, true, channels > 1))
        return std::nullopt;

    // At a host rate above the file's, the 2048 kept samples reach further into
    // the response at the file's rate; prepare brings it to the host's rate.
    const double fileRate = reader->sampleRate;
    // A 96000 Hz file on a 48000 Hz host is kept at 48000, stepping two file samples at a time; a
    // 44100 Hz file on that host stays at 44100.
    const double keptRate = juce::jlimit (minStoredRate, maxStoredRate, juce::jmin (fileRate, hostRate));
    const double exact = (double) length * keptRate / fileRate;
    const int n = exact >= (double) maxResponseSamples ? maxResponseSamples : (int) exact;
    if (n < 1)
        return std::nullopt;

    ImportedResponse response;
    response.rate = keptRate;
    response.samples.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double p = (double) i * fileRate / keptRate;
        const int h = (int) p;
        const int k0 = juce::jmin (h, length - 1);
        const int k1 = h < length - 1 ? h + 1 : length - 1;
        const auto f = (float) (p - k0);

        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            const float* ch = buffer.getReadPointer (c);
            sum += ch[k0] * (1.0f - f) + ch[k1] * f;
        }
        const float mean = sum / (float) channels;
        // The limit applies to the interpolated channel mean, so 5 and 1 average to 3 and pass. A
        // non-finite mean becomes silence instead of refusing the file.
        const float v = std::isfinite (mean) ? mean : 0.0f;
        if (std::abs (v) > maxResponseMagnitude)
            return std::nullopt;
        response.samples[(size_t) i] = v;
    }
    return response;
}

} // namespace veskplugin
