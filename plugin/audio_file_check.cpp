#include "plugin/audio_file_check.h"

#include <cmath>
#include <cstring>

namespace veskplugin
{

namespace
{
// A compressed stream cannot hold more sample frames per byte than this: a FLAC
// frame of constant samples packs at most 65535 frames into about ten bytes.
constexpr juce::int64 maxFramesPerCompressedByte = 8192;
// No real file of ours needs more chunks than this before its audio.
constexpr int maxChunks = 4096;

struct Reader
{
    juce::InputStream& in;
    juce::int64 size;

    bool read (void* dest, int n) { return in.read (dest, n) == n; }
    bool seek (juce::int64 pos) { return pos >= 0 && pos <= size && in.setPosition (pos); }
    juce::int64 position() const { return in.getPosition(); }
};

juce::uint32 le32 (const unsigned char* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 le16 (const unsigned char* p) { return juce::ByteOrder::littleEndianShort (p); }
juce::uint32 be32 (const unsigned char* p) { return juce::ByteOrder::bigEndianInt (p); }
juce::uint16 be16 (const unsigned char* p) { return juce::ByteOrder::bigEndianShort (p); }
juce::uint64 le64 (const unsigned char* p) { return juce::ByteOrder::littleEndianInt64 (p); }

// The 80-bit extended float of an AIFF header, without relying on long double.
double extendedToDouble (const unsigned char* p)
{
    const int exponent = ((p[0] & 0x7f) << 8) | p[1];
    juce::uint64 mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | p[2 + i];
    if (exponent == 0x7fff || (p[0] & 0x80) != 0)
        return -1.0;
    return std::ldexp ((double) mantissa, exponent - 16383 - 63);
}

juce::String formatRate (double rate)
{
    if (std::isfinite (rate) && rate == std::floor (rate) && std::abs (rate) < 1.0e15)
        return juce::String ((juce::int64) rate);
    return juce::String (rate);
}

AudioFileHeader refuse (AudioFileHeader h, const juce::String& why)
{
    h.problem = why;
    return h;
}

AudioFileHeader checkClaims (AudioFileHeader h, const AudioFileLimits& limits)
{
    if (h.channels < 1 || h.channels > limits.maxChannels)
        return refuse (h, "a channel count of " + juce::String (h.channels));
    if (! std::isfinite (h.sampleRate) || h.sampleRate < limits.minRate || h.sampleRate > limits.maxRate)
        return refuse (h, "a sample rate of " + formatRate (h.sampleRate) + " Hz");
    if (h.frames < 0)
        return refuse (h, "a negative length");
    return h;
}

AudioFileHeader checkWav (Reader& r, bool rf64, const AudioFileLimits& limits)
{
    AudioFileHeader h;
    h.format = "WAV";
    juce::int64 ds64DataSize = -1;
    int bytesPerFrame = 0;
    bool haveFormat = false;

    for (int chunk = 0; chunk < maxChunks; ++chunk)
    {
        unsigned char head[8];
        if (! r.read (head, 8))
            return refuse (h, "no audio data");
        const juce::int64 start = r.position();
        juce::int64 length = le32 (head + 4);

        if (std::memcmp (head, "ds64", 4) == 0 && rf64)
        {
            unsigned char ds[24];
            if (length < 24 || ! r.read (ds, 24))
                return refuse (h, "a damaged size table");
            ds64DataSize = (juce::int64) juce::jmin (le64 (ds + 8), (juce::uint64) 0x7fffffffffffffffULL);
        }
        else if (std::memcmp (head, "fmt ", 4) == 0)
        {
            unsigned char fmt[16];
            if (length < 16 || ! r.read (fmt, 16))
                return refuse (h, "a damaged format chunk");
            h.channels = le16 (fmt + 2);
            h.sampleRate = le32 (fmt + 4);
            const int bits = le16 (fmt + 14);
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
                return refuse (h, juce::String (bits) + " bits per sample");
            bytesPerFrame = h.channels * bits / 8;
            haveFormat = true;
        }
        else if (std::memcmp (head, "data", 4) == 0)
        {
            if (! haveFormat)
                return refuse (h, "audio data before its format");
            if (rf64 && length == 0xffffffff)
                length = ds64DataSize;
            if (length < 0 || length > r.size - start)
                return refuse (h, "a data size larger than the file");
            h = checkClaims (h, limits);
            if (h.plausible())
                h.frames = bytesPerFrame > 0 ? length / bytesPerFrame : 0;
            return h;
        }

        // Chunks are padded to an even length.
        if (! r.seek (start + length + (length & 1)))
            return refuse (h, "a chunk larger than the file");
    }
    return refuse (h, "too many chunks");
}

AudioFileHeader checkAiff (Reader& r, const AudioFileLimits& limits)
{
    AudioFileHeader h;
    h.format = "AIFF";
    bool haveCommon = false;
    juce::int64 claimedFrames = 0;
    int bytesPerFrame = 0;

    for (int chunk = 0; chunk < maxChunks; ++chunk)
    {
        unsigned char head[8];
        if (! r.read (head, 8))
            return refuse (h, "no audio data");
        const juce::int64 start = r.position();
        const juce::int64 length = be32 (head + 4);

        if (std::memcmp (head, "COMM", 4) == 0)
        {
            unsigned char comm[18];
            if (length < 18 || ! r.read (comm, 18))
                return refuse (h, "a damaged common chunk");
            h.channels = (juce::int16) be16 (comm);
            claimedFrames = be32 (comm + 2);
            const int bits = (juce::int16) be16 (comm + 6);
            h.sampleRate = extendedToDouble (comm + 8);
            if (bits < 1 || bits > 64)
                return refuse (h, juce::String (bits) + " bits per sample");
            bytesPerFrame = juce::jmax (1, h.channels) * ((bits + 7) / 8);
            haveCommon = true;
        }
        else if (std::memcmp (head, "SSND", 4) == 0)
        {
            if (! haveCommon)
                return refuse (h, "audio data before its format");
            if (length < 8 || length > r.size - start)
                return refuse (h, "a data size larger than the file");
            h = checkClaims (h, limits);
            if (h.plausible())
                h.frames = juce::jmin (claimedFrames, (length - 8) / bytesPerFrame);
            return h;
        }

        if (! r.seek (start + length + (length & 1)))
            return refuse (h, "a chunk larger than the file");
    }
    return refuse (h, "too many chunks");
}

AudioFileHeader checkFlac (Reader& r, const AudioFileLimits& limits)
{
    AudioFileHeader h;
    h.format = "FLAC";
    unsigned char block[4 + 34];
    // The first metadata block must be the stream information.
    if (! r.read (block, (int) sizeof (block)) || (block[0] & 0x7f) != 0)
        return refuse (h, "no stream information");
    const unsigned char* info = block + 4;
    h.sampleRate = (double) ((info[10] << 12) | (info[11] << 4) | (info[12] >> 4));
    h.channels = ((info[12] >> 1) & 7) + 1;
    const juce::int64 total = ((juce::int64) (info[13] & 0x0f) << 32) | be32 (info + 14);
    h = checkClaims (h, limits);
    if (h.plausible() && total > r.size * maxFramesPerCompressedByte)
        return refuse (h, "a length the file cannot hold");
    h.frames = total;
    return h;
}

AudioFileHeader checkOggVorbis (Reader& r, const AudioFileLimits& limits)
{
    AudioFileHeader h;
    h.format = "Ogg Vorbis";
    unsigned char page[27];
    if (! r.read (page, 27))
        return refuse (h, "a damaged page");
    const int segments = page[26];
    if (! r.seek (r.position() + segments))
        return refuse (h, "a damaged page");
    unsigned char ident[16];
    if (! r.read (ident, 16) || ident[0] != 1 || std::memcmp (ident + 1, "vorbis", 6) != 0)
        return refuse (h, "no Vorbis identification");
    h.channels = ident[11];
    h.sampleRate = le32 (ident + 12);
    h = checkClaims (h, limits);
    // The length sits in the last page; the decoder is bounded by the real data, and
    // no stream holds more frames than its bytes could carry.
    h.frames = h.plausible() ? r.size * maxFramesPerCompressedByte : 0;
    return h;
}
} // namespace

AudioFileHeader checkAudioHeader (juce::InputStream& stream, const AudioFileLimits& limits)
{
    Reader r { stream, stream.getTotalLength() };
    AudioFileHeader none;
    if (r.size < 12 || ! r.seek (0))
        return refuse (none, "too short to be audio");

    unsigned char magic[12];
    if (! r.read (magic, 12))
        return refuse (none, "too short to be audio");

    if ((std::memcmp (magic, "RIFF", 4) == 0 || std::memcmp (magic, "RF64", 4) == 0) && std::memcmp (magic + 8, "WAVE", 4) == 0)
        return checkWav (r, magic[1] == 'F', limits);
    if (std::memcmp (magic, "FORM", 4) == 0 && (std::memcmp (magic + 8, "AIFF", 4) == 0 || std::memcmp (magic + 8, "AIFC", 4) == 0))
        return checkAiff (r, limits);
    if (std::memcmp (magic, "fLaC", 4) == 0)
    {
        r.seek (4);
        return checkFlac (r, limits);
    }
    if (std::memcmp (magic, "OggS", 4) == 0)
    {
        r.seek (0);
        return checkOggVorbis (r, limits);
    }
    return refuse (none, "not a WAV, AIFF, FLAC or Ogg Vorbis file");
}

AudioFileHeader checkAudioHeader (const juce::File& file, const AudioFileLimits& limits)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return refuse ({}, "cannot be opened");
    return checkAudioHeader (in, limits);
}

} // namespace veskplugin
