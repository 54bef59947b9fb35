#include "plugin/audio_file_check.h"

#include "plugin/bounded_xml.h"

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

// The end of a RIFF or FORM container from its size field. A container that claims
// more than the file holds sends the decoders' chunk walks far past the end of the
// file (an AIFF claiming a gigabyte in 270 bytes keeps one busy for minutes), so it
// is refused; one missing pad byte at the very end is a common writer's slip and
// harmless.
bool containerFits (juce::int64 containerEnd, juce::int64 fileSize)
{
    return containerEnd <= fileSize + 1;
}

// The end of the walk over a container's chunks: the container's end, or the
// file's when the file ends first by a pad byte.
juce::int64 walkEnd (juce::int64 containerEnd, juce::int64 fileSize)
{
    return juce::jmin (containerEnd, fileSize);
}

// Cue labels, notes and text regions inside a LIST chunk: the WAV decoder reads
// each one's text with a length taken from the sub-chunk, and a sub-chunk shorter
// than its fixed part makes it read to the end of the file for every entry.
bool plausibleCueTexts (Reader& r, juce::int64 end)
{
    for (int entries = 0; r.position() < end; ++entries)
    {
        unsigned char head[8];
        if (entries >= maxChunks || r.position() + 8 > end || ! r.read (head, 8))
            return false;
        const juce::int64 length = le32 (head + 4);
        const juce::int64 start = r.position();
        if ((std::memcmp (head, "labl", 4) == 0 || std::memcmp (head, "note", 4) == 0) && length < 4)
            return false;
        if (std::memcmp (head, "ltxt", 4) == 0 && length < 20)
            return false;
        if (start + length > end || ! r.seek (start + length + (length & 1)))
            return false;
    }
    return true;
}

// The WAV decoder hands the text of these chunks to JUCE's XML parser, which must
// never see hostile nesting or a construct it cannot get out of.
bool plausibleMetadataXml (Reader& r, juce::int64 length)
{
    constexpr XmlLimits metadataLimits { 1 << 20, 32, 1 << 16 };
    if (length > (juce::int64) metadataLimits.maxBytes)
        return false;
    juce::HeapBlock<char> text ((size_t) length + 1, true);
    return r.read (text, (int) length) && isWithinXmlLimits (text, (size_t) length, metadataLimits);
}

// The WAV decoder walks every chunk up to the end of the container, and a later
// format chunk overrides the first, so the walk here covers the same chunks and
// refuses a second format or data chunk.
AudioFileHeader checkWav (Reader& r, bool rf64, juce::int64 riffEnd, const AudioFileLimits& limits)
{
    AudioFileHeader h;
    h.format = "WAV";
    juce::int64 ds64DataSize = -1;
    int bytesPerFrame = 0;
    bool haveFormat = false, haveData = false;
    juce::int64 dataLength = 0;

    if (rf64)
    {
        // The decoder reads the sizes only from a size table right after "WAVE".
        unsigned char head[8], ds[28];
        if (! r.read (head, 8) || std::memcmp (head, "ds64", 4) != 0 || le32 (head + 4) < 28 || ! r.read (ds, 28))
            return refuse (h, "a damaged size table");
        const auto riffSize = (juce::int64) juce::jmin (le64 (ds), (juce::uint64) 0x7fffffffffffffffULL);
        ds64DataSize = (juce::int64) juce::jmin (le64 (ds + 8), (juce::uint64) 0x7fffffffffffffffULL);
        riffEnd = 8 + juce::jmin (riffSize, r.size);
        const juce::int64 length = le32 (head + 4);
        if (! r.seek (20 + length + (length & 1)))
            return refuse (h, "a chunk larger than the file");
    }
    if (! containerFits (riffEnd, r.size))
        return refuse (h, "a container larger than the file");
    const juce::int64 end = walkEnd (riffEnd, r.size);

    for (int chunk = 0; r.position() + 8 <= end; ++chunk)
    {
        unsigned char head[8];
        if (chunk >= maxChunks)
            return refuse (h, "too many chunks");
        if (! r.read (head, 8))
            return refuse (h, "a damaged chunk");
        const juce::int64 start = r.position();
        juce::int64 length = le32 (head + 4);

        if (std::memcmp (head, "data", 4) == 0)
        {
            if (! haveFormat)
                return refuse (h, "audio data before its format");
            if (haveData)
                return refuse (h, "a second data chunk");
            // The decoder takes an RF64 file's data size from its size table.
            if (rf64 && ds64DataSize > 0)
                length = ds64DataSize;
            if (length > r.size - start)
                return refuse (h, "a data size larger than the file");
            haveData = true;
            dataLength = length;
        }
        else if (length > r.size - start)
        {
            return refuse (h, "a chunk larger than the file");
        }
        else if (std::memcmp (head, "fmt ", 4) == 0)
        {
            unsigned char fmt[16];
            if (haveFormat)
                return refuse (h, "a second format chunk");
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
        else if (std::memcmp (head, "LIST", 4) == 0)
        {
            unsigned char type[4];
            if (length >= 4 && r.read (type, 4) && std::memcmp (type, "adtl", 4) == 0
                && ! plausibleCueTexts (r, start + length + (length & 1)))
                return refuse (h, "damaged cue texts");
        }
        else if (std::memcmp (head, "iXML", 4) == 0 || std::memcmp (head, "axml", 4) == 0)
        {
            if (! plausibleMetadataXml (r, length))
                return refuse (h, "damaged XML metadata");
        }

        // Chunks are padded to an even length.
        if (! r.seek (juce::jmin (start + length + (length & 1), r.size)))
            return refuse (h, "a chunk larger than the file");
    }

    if (! haveData)
        return refuse (h, "no audio data");
    h = checkClaims (h, limits);
    if (h.plausible())
        h.frames = bytesPerFrame > 0 ? dataLength / bytesPerFrame : 0;
    return h;
}

// Markers and comments: the AIFF decoder loops over the count each chunk claims,
// so the entries must fit in the chunk.
bool plausibleAiffEntries (Reader& r, bool comments, juce::int64 end)
{
    unsigned char countBytes[2];
    if (r.position() + 2 > end || ! r.read (countBytes, 2))
        return false;
    for (int n = be16 (countBytes); n > 0; --n)
    {
        // A marker: id (2), position (4), then a counted name padded to an even size.
        // A comment: time (4), marker id (2), then a 16-bit counted text, padded.
        unsigned char entry[8];
        const int fixed = comments ? 8 : 7;
        if (r.position() + fixed > end || ! r.read (entry, fixed))
            return false;
        const juce::int64 text = comments ? be16 (entry + 6) : entry[6];
        const juce::int64 skip = comments ? text + (text & 1) : text + ((text & 1) == 0 ? 1 : 0);
        if (r.position() + skip > end || ! r.seek (r.position() + skip))
            return false;
    }
    return true;
}

// The AIFF decoder walks every chunk up to the end of the FORM container and a
// later common chunk overrides the first, so the walk here covers the same chunks.
AudioFileHeader checkAiff (Reader& r, juce::int64 formEnd, const AudioFileLimits& limits)
{
    AudioFileHeader h;
    h.format = "AIFF";
    if (! containerFits (formEnd, r.size))
        return refuse (h, "a container larger than the file");
    const juce::int64 end = walkEnd (formEnd, r.size);

    bool haveCommon = false, haveSound = false;
    juce::int64 claimedFrames = 0, soundLength = 0;
    int bytesPerFrame = 0;

    for (int chunk = 0; r.position() + 8 <= end; ++chunk)
    {
        unsigned char head[8];
        if (chunk >= maxChunks)
            return refuse (h, "too many chunks");
        if (! r.read (head, 8))
            return refuse (h, "a damaged chunk");
        const juce::int64 start = r.position();
        const juce::int64 length = be32 (head + 4);

        if (std::memcmp (head, "SSND", 4) == 0)
        {
            if (! haveCommon)
                return refuse (h, "audio data before its format");
            if (haveSound)
                return refuse (h, "a second sound chunk");
            if (length < 8 || length > r.size - start)
                return refuse (h, "a data size larger than the file");
            haveSound = true;
            soundLength = length;
        }
        else if (length > r.size - start)
        {
            return refuse (h, "a chunk larger than the file");
        }
        else if (std::memcmp (head, "COMM", 4) == 0)
        {
            unsigned char comm[18];
            if (haveCommon)
                return refuse (h, "a second common chunk");
            if (length < 18 || ! r.read (comm, 18))
                return refuse (h, "a damaged common chunk");
            h.channels = (juce::int16) be16 (comm);
            claimedFrames = be32 (comm + 2);
            const int bits = (juce::int16) be16 (comm + 6);
            h.sampleRate = extendedToDouble (comm + 8);
            // The only sizes the decoder reads.
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return refuse (h, juce::String (bits) + " bits per sample");
            bytesPerFrame = juce::jmax (1, h.channels) * (bits / 8);
            haveCommon = true;
        }
        else if (std::memcmp (head, "MARK", 4) == 0 || std::memcmp (head, "COMT", 4) == 0)
        {
            const bool comments = std::memcmp (head, "COMT", 4) == 0;
            if (! plausibleAiffEntries (r, comments, start + length))
                return refuse (h, "damaged markers or comments");
        }

        if (! r.seek (juce::jmin (start + length + (length & 1), r.size)))
            return refuse (h, "a chunk larger than the file");
    }

    if (! haveSound)
        return refuse (h, "no audio data");
    h = checkClaims (h, limits);
    if (h.plausible())
        h.frames = juce::jmin (claimedFrames, (soundLength - 8) / bytesPerFrame);
    return h;
}

AudioFileHeader checkFlac (Reader& r, const AudioFileLimits& limits)
{
    AudioFileHeader h;
    h.format = "FLAC";
    unsigned char block[4 + 34];
    // The first metadata block must be the stream information.
    if (! r.read (block, (int) sizeof (block)) || (block[0] & 0x7f) != 0 || ((block[1] << 16) | (block[2] << 8) | block[3]) < 34)
        return refuse (h, "no stream information");
    const unsigned char* info = block + 4;
    h.sampleRate = (double) ((info[10] << 12) | (info[11] << 4) | (info[12] >> 4));
    h.channels = ((info[12] >> 1) & 7) + 1;
    const juce::int64 total = ((juce::int64) (info[13] & 0x0f) << 32) | be32 (info + 14);

    // Every metadata block lies within the file; the audio frames follow the last.
    unsigned char header[4];
    std::memcpy (header, block, 4);
    juce::int64 position = 4;
    for (int blocks = 0; (header[0] & 0x80) == 0; ++blocks)
    {
        const juce::int64 length = (header[1] << 16) | (header[2] << 8) | header[3];
        position += 4 + length;
        if (position > r.size)
            return refuse (h, "a metadata block larger than the file");
        if (blocks >= maxChunks)
            return refuse (h, "too many metadata blocks");
        if (! r.seek (position) || ! r.read (header, 4))
            return refuse (h, "no audio data");
    }
    if (position + 4 + ((header[1] << 16) | (header[2] << 8) | header[3]) > r.size)
        return refuse (h, "a metadata block larger than the file");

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
        return checkWav (r, magic[1] == 'F', 8 + (juce::int64) le32 (magic + 4), limits);
    if (std::memcmp (magic, "FORM", 4) == 0 && (std::memcmp (magic + 8, "AIFF", 4) == 0 || std::memcmp (magic + 8, "AIFC", 4) == 0))
        return checkAiff (r, 8 + (juce::int64) be32 (magic + 4), limits);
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
