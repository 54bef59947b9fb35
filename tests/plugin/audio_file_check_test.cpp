/*
 * Builds small audio files in memory, damages chosen bytes and checks what the header check says
 * about them before a decoder is involved. The encoders supply valid WAV, AIFF and FLAC fixtures;
 * offsetOf finds a field, and patched, cut, withChunk and rf64 turn a fixture into the file a case
 * needs. One table holds files that must be accepted with the right format, channels, rate and
 * length, the other holds files that must be refused for a stated reason. The last two tests go
 * through the processor's import and check that a refusal leaves the stored response alone.
 */
#include "plugin/audio_file_check.h"
#include "plugin/processor.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

using veskplugin::checkAudioHeader;

namespace
{
juce::MemoryBlock encode (juce::AudioFormat& format, int channels, double rate, int frames, int bits = 16)
{
    // The inner scope matters: the writer completes the header and releases the stream when it is
    // destroyed, and the block is complete only after that.
    juce::MemoryBlock block;
    {
        // The writer takes over the stream and deletes it. The stream itself writes into block,
        // which therefore has to outlive both.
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

// Finds the first place where the four bytes occur, without walking the chunks. Callers add 4 to
// reach a chunk's size field or 8 to reach its contents. A missing tag records a test failure and
// gives 0, so the test goes on with a wrong offset but cannot pass.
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
    // Works on its own copy, so one fixture serves many cases. The bytes replace existing ones and
    // must lie inside the block, as nothing here makes it grow.
    for (auto v : bytes)
        static_cast<unsigned char*> (b.getData())[at++] = v;
    return b;
}

juce::MemoryBlock cut (const juce::MemoryBlock& b, size_t size) { return juce::MemoryBlock (b.getData(), size); }

juce::MemoryBlock bytes (std::initializer_list<unsigned char> values)
{
    juce::MemoryBlock b;
    for (auto v : values)
        b.append (&v, 1);
    return b;
}

// Copies by length and not up to the first zero, since the cue texts contain zero bytes.
juce::MemoryBlock text (const std::string& s) { return juce::MemoryBlock (s.data(), s.size()); }

// Appends a chunk to a RIFF (little-endian) or FORM (big-endian) file and sets the
// container's size to match, as a tool that adds metadata would.
juce::MemoryBlock withChunk (juce::MemoryBlock b, const char* id, const juce::MemoryBlock& body)
{
    // Read before the stream below starts to append to the block.
    const bool bigEndian = std::memcmp (b.getData(), "FORM", 4) == 0;
    {
        // Appends to what the block already holds. Leaving the scope trims the block to the bytes
        // written, and the size computed further down relies on that.
        juce::MemoryOutputStream out (b, true);
        out.write (id, 4);
        bigEndian ? out.writeIntBigEndian ((int) body.getSize()) : out.writeInt ((int) body.getSize());
        out << body;
        // Chunks start at even offsets. The padding byte is not counted in the chunk's own size
        // but does count towards the container's.
        if ((body.getSize() & 1) != 0)
            out.writeByte (0);
    }
    // The container's size leaves out its first 8 bytes, the tag and the size field itself.
    const auto size = (juce::uint32) b.getSize() - 8;
    // Most significant byte first; the loop reads it backwards for RIFF. A size of 0x0102 is
    // stored as 0 0 1 2 in a FORM file and as 2 1 0 0 in a RIFF file.
    const unsigned char be[] = { (unsigned char) (size >> 24), (unsigned char) (size >> 16), (unsigned char) (size >> 8), (unsigned char) size };
    for (int i = 0; i < 4; ++i)
        static_cast<unsigned char*> (b.getData())[4 + i] = bigEndian ? be[i] : be[3 - i];
    return b;
}

// The same audio as a RIFF WAV, in an RF64 container whose size table gives these sizes.
juce::MemoryBlock rf64 (const juce::MemoryBlock& riff, juce::uint64 riffSize, juce::uint64 dataSize)
{
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    // All ones in the 32-bit field means that the real size is in the ds64 table.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    // The table's contents are three 64-bit numbers and one 32-bit count, 28 bytes. With its
    // 8-byte chunk header it makes the file 36 bytes longer than the RIFF original.
    out.writeInt (28);
    out.writeInt64 ((juce::int64) riffSize);
    out.writeInt64 ((juce::int64) dataSize);
    out.writeInt64 (0);
    out.writeInt (0);
    // Skips the original's 12 bytes of RIFF, size and WAVE, which were written anew above.
    out.write (static_cast<const char*> (riff.getData()) + 12, riff.getSize() - 12);
    auto b = out.getMemoryBlock();
    // The data chunk's own size is set to all ones as well, which sends the reader to the table
    // for it.
    return patched (b, offsetOf (b, "data") + 4, { 0xff, 0xff, 0xff, 0xff });
}

// The result is well formed at any depth, so a refusal can only come from the nesting.
std::string nestedXml (int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}

juce::uint32 le32At (const juce::MemoryBlock& b, size_t at)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at);
}

veskplugin::AudioFileHeader check (const juce::MemoryBlock& b)
{
    // The stream reads the block in place without a copy, which is fine as b outlives the call.
    juce::MemoryInputStream in (b, false);
    return checkAudioHeader (in);
}
} // namespace

TEST (AudioFileCheck, ReadsWhatRealFilesClaim)
{
    struct Case { const char* what; juce::MemoryBlock file; const char* format; int channels; double rate; juce::int64 frames; };
    // The rates run from 8 kHz to 768 kHz, both accepted. The metadata here is valid, so the check
    // must not refuse chunks merely for being there: the label's size of 8 covers a 4-byte id and
    // "cue" with its closing zero, and the MARK chunk holds one marker with id 1, position 5 and a
    // name of length 3.
    const Case cases[] = {
        { "16-bit stereo WAV", wav (2, 48000.0, 100), "WAV", 2, 48000.0, 100 },
        { "six-channel WAV", wav (6, 44100.0, 10), "WAV", 6, 44100.0, 10 },
        { "WAV at 768 kHz", wav (1, 768000.0, 10), "WAV", 1, 768000.0, 10 },
        { "WAV at 8 kHz", wav (1, 8000.0, 10), "WAV", 1, 8000.0, 10 },
        { "24-bit AIFF", aiff (2, 96000.0, 50), "AIFF", 2, 96000.0, 50 },
        { "AIFF at 705.6 kHz", aiff (1, 705600.0, 5), "AIFF", 1, 705600.0, 5 },
        { "FLAC", flac (2, 44100.0, 300), "FLAC", 2, 44100.0, 300 },
        { "WAV with cue texts and XML metadata",
          withChunk (withChunk (wav (1, 48000.0, 100), "LIST", text (std::string ("adtllabl\x08\0\0\0\1\0\0\0cue", 19) + std::string (1, '\0'))),
                     "iXML", text ("<?xml version=\"1.0\"?>\n<BWFXML><NOTE>take 1 &amp; 2</NOTE><A/></BWFXML>")),
          "WAV", 1, 48000.0, 100 },
        { "AIFF with a marker", withChunk (aiff (1, 48000.0, 20), "MARK", bytes ({ 0, 1, 0, 1, 0, 0, 0, 5, 3, 'a', 'b', 'c' })),
          "AIFF", 1, 48000.0, 20 },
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

    const auto w = wav (2, 48000.0, 100);
    // The table adds 36 bytes and the container size leaves out 8, hence + 36 - 8. The data size
    // is read back from the original file, so both entries are true and the file must pass.
    const auto h = check (rf64 (w, w.getSize() + 36 - 8, le32At (w, offsetOf (w, "data") + 4)));
    EXPECT_TRUE (h.plausible()) << h.problem;
    EXPECT_EQ (h.frames, 100);
}

TEST (AudioFileCheck, RefusesForgedHeadersBeforeAnyDecoderSeesThem)
{
    const auto w = wav (1, 48000.0, 100);
    // Mind the different bases: fmt points at the chunk's contents, but data points at its size
    // field. The same holds for comm and ssnd below.
    const auto fmt = offsetOf (w, "fmt ") + 8, data = offsetOf (w, "data") + 4;
    const auto a = aiff (1, 48000.0, 100);
    const auto comm = offsetOf (a, "COMM") + 8, ssnd = offsetOf (a, "SSND") + 4;
    const auto f = flac (1, 48000.0, 100);
    // The top bit of byte 4 marks the last metadata block. It must be clear, because one case
    // below forges the size of the block after the stream information.
    ASSERT_EQ (static_cast<const unsigned char*> (f.getData())[4] & 0x80, 0) << "the fixture has a block after the stream information";

    struct Case { const char* what; juce::MemoryBlock file; const char* problem; };
    // Byte order follows the format: 1441 is 0x05a1, written a1 05 in the WAV and 05 a1 in the
    // AIFF. The FLAC length sets all 36 bits of the frame count, the low half of one byte and the
    // four after it. In the "junk" case the added chunk starts at the old end of the file, so its
    // size field lies 4 bytes further on, and 0 0 0 1 reads as 16,777,216.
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
        // A container or chunk that claims more than the file holds, and a second
        // format after the audio (which the decoders take over the first): either
        // keeps a decoder reading or looping far beyond the file.
        { "AIFF whose container claims a gigabyte", patched (a, 4, { 0x40, 0x00, 0x7e, 0x5e }), "a container larger than the file" },
        { "WAV whose container claims more than the file", patched (w, 4, { 0xf0, 0xff, 0xff, 0x7f }), "a container larger than the file" },
        { "AIFF with a second common chunk after its sound",
          withChunk (a, "COMM", patched (juce::MemoryBlock (static_cast<const char*> (a.getData()) + comm, 18), 0, { 0x12, 0x00 })),
          "a second common chunk" },
        { "WAV with a second format chunk after its data",
          withChunk (w, "fmt ", patched (juce::MemoryBlock (static_cast<const char*> (w.getData()) + fmt, 16), 2, { 0xff, 0xff })),
          "a second format chunk" },
        { "WAV with a second data chunk", withChunk (w, "data", bytes ({ 1, 2 })), "a second data chunk" },
        { "WAV with a chunk past the end after its data", patched (withChunk (w, "junk", bytes ({ 1, 2 })), w.getSize() + 4, { 0, 0, 0, 1 }),
          "a chunk larger than the file" },
        { "RF64 whose size table claims more than the file", rf64 (w, 0x40000000, le32At (w, data)), "a container larger than the file" },
        { "RF64 whose size table claims more data than the file", rf64 (w, w.getSize() + 28, 0x40000000), "a data size larger than the file" },
        { "RF64 without its size table", patched (w, 0, { 'R', 'F', '6', '4' }), "a damaged size table" },
        // Metadata the decoders parse: XML goes to JUCE's parser, counted entries drive loops.
        { "WAV with deeply nested XML metadata", withChunk (w, "iXML", text (nestedXml (40))), "damaged XML metadata" },
        { "WAV with an instruction inside its XML metadata", withChunk (w, "axml", text ("<a><?x?>t</a>")), "damaged XML metadata" },
        { "WAV with a cue label shorter than its id", withChunk (w, "LIST", text (std::string ("adtllabl\0\0\0\0", 12))), "damaged cue texts" },
        { "WAV with a cue text past its list", withChunk (w, "LIST", text (std::string ("adtlltxt\x40\0\0\0", 12))), "damaged cue texts" },
        { "AIFF with more markers than its chunk holds", withChunk (a, "MARK", bytes ({ 0xff, 0xff })), "damaged markers or comments" },
        { "AIFF with a comment longer than its chunk", withChunk (a, "COMT", bytes ({ 0, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff })), "damaged markers or comments" },
        { "AIFF with 12 bits per sample", patched (a, comm + 6, { 0, 12 }), "12 bits per sample" },
        { "FLAC with a metadata block larger than the file", patched (f, 4 + 4 + 34 + 1, { 0x7f, 0xff, 0xff }), "a metadata block larger than the file" },
        { "FLAC whose stream information is cut short", patched (f, 4 + 1, { 0, 0, 20 }), "no stream information" },
        { "text", juce::MemoryBlock ("hello, this is text", 19), "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { "nothing", juce::MemoryBlock(), "too short" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto h = check (c.file);
        // The reason is compared by its beginning, so a case can leave the tail of the message
        // open, as the infinite rate does. An empty text, used for the WAV cut inside its header,
        // accepts any reason, and being refused is what counts there.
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
    // 8 bytes of chunk header and 2 of format tag lead to the channel count.
    const auto forged = patched (good, offsetOf (good, "fmt ") + 10, { 0xa1, 0x05 });
    veskplugin::Processor p (53);
    p.prepareToPlay (48000.0, 64);

    // The valid file goes in first, so there is a response that a failed import could lose. File
    // and processor both use 48 kHz, and the 100 frames are stored as 100 samples.
    ASSERT_TRUE (temp.getFile().replaceWithData (good.getData(), good.getSize()));
    ASSERT_TRUE (p.importImpulseResponse (temp.getFile()));
    ASSERT_EQ (p.storedImpulseResponse().size(), 100u);

    // Same path, new contents: the refusal has to come from what is in the file now.
    ASSERT_TRUE (temp.getFile().replaceWithData (forged.getData(), forged.getSize()));
    EXPECT_FALSE (p.importImpulseResponse (temp.getFile()));
    EXPECT_EQ (p.storedImpulseResponse().size(), 100u);
}

// Each of these kept JUCE's decoder busy for longer than any host waits (the second
// common chunk, 4608 channels of 2560 bits, for ever): the import refuses them at
// once and keeps the response it had.
TEST (AudioFileCheck, ImportRefusesFilesThatWouldKeepTheDecoderBusy)
{
    const auto a = aiff (1, 48000.0, 100);
    // Takes the 18 bytes of a real common chunk: channels (2), frames (4), bits (2) and rate (10).
    auto secondCommon = juce::MemoryBlock (static_cast<const char*> (a.getData()) + offsetOf (a, "COMM") + 8, 18);
    // Replaces the first 8 of them, big-endian: 0x1200 channels, 0x02000000 or 33,554,432 frames,
    // and 0x0a00 bits. The sample rate keeps its valid value.
    secondCommon = patched (secondCommon, 0, { 0x12, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0a, 0x00 });
    // The second file adds a false container size of about a gigabyte to the same extra chunk, so
    // the two faults are also tried together.
    const juce::MemoryBlock files[] = {
        withChunk (a, "COMM", secondCommon),
        patched (withChunk (a, "COMM", secondCommon), 4, { 0x40, 0x00, 0x7e, 0x5e }),
    };

    juce::TemporaryFile temp (".aiff");
    veskplugin::Processor p (53);
    p.prepareToPlay (48000.0, 64);
    ASSERT_TRUE (temp.getFile().replaceWithData (a.getData(), a.getSize()));
    // The unchanged AIFF must import, which shows that the refusals below are due to the changes
    // and not to the format.
    ASSERT_TRUE (p.importImpulseResponse (temp.getFile()));
    for (const auto& file : files)
    {
        ASSERT_TRUE (temp.getFile().replaceWithData (file.getData(), file.getSize()));
        EXPECT_FALSE (p.importImpulseResponse (temp.getFile()));
        // Checked after each file, so a refusal that cleared or replaced the response would be
        // caught at the file that did it.
        EXPECT_EQ (p.storedImpulseResponse().size(), 100u);
    }
}
