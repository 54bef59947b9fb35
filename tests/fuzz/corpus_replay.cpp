// Runs a fuzz target without the fuzzing engine, so that any compiler (and the
// sanitizer build) can check it: every file of the given folders goes through the
// target, followed by a fixed set of damaged copies of it (cut short, bits flipped,
// bytes set to extreme values, a slice repeated). The damage is seeded, so a failure
// repeats exactly; the process stops at the first broken property.
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int damagedCopiesPerFile = 48;

using Bytes = std::vector<std::uint8_t>;

// xorshift64: small, and the same sequence on every platform.
struct Damage
{
    std::uint64_t state;

    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::size_t below (std::size_t n) { return n == 0 ? 0 : (std::size_t) (next() % n); }

    Bytes apply (const Bytes& original)
    {
        Bytes bytes = original;
        if (bytes.empty())
            return bytes;
        switch (next() % 4)
        {
            case 0: // cut short
                bytes.resize (below (bytes.size()));
                break;
            case 1: // a few bits flipped
                for (int k = 1 + (int) below (4); k > 0; --k)
                    bytes[below (bytes.size())] ^= (std::uint8_t) (1u << below (8));
                break;
            case 2: // a few bytes set to values that stress length and count fields
            {
                static constexpr std::uint8_t extremes[] = { 0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff };
                for (int k = 1 + (int) below (4); k > 0; --k)
                    bytes[below (bytes.size())] = extremes[below (sizeof (extremes))];
                break;
            }
            default: // a slice repeated in place
            {
                const auto start = below (bytes.size());
                const auto length = 1 + below (bytes.size() - start);
                const Bytes slice (bytes.begin() + (std::ptrdiff_t) start,
                                   bytes.begin() + (std::ptrdiff_t) (start + length));
                for (int k = 1 + (int) below (8); k > 0; --k)
                    bytes.insert (bytes.begin() + (std::ptrdiff_t) start, slice.begin(), slice.end());
                break;
            }
        }
        return bytes;
    }
};

void run (const Bytes& bytes)
{
    LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
}

int replayFile (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
    {
        std::fprintf (stderr, "corpus replay: cannot read %s\n", file.getFullPathName().toRawUTF8());
        return 0;
    }
    const auto* first = static_cast<const std::uint8_t*> (block.getData());
    const Bytes seed (first, first + block.getSize());
    run (seed);

    Damage damage { 0x9e3779b97f4a7c15ull ^ (std::uint64_t) file.getFileName().hashCode64() };
    for (int k = 0; k < damagedCopiesPerFile; ++k)
        run (damage.apply (seed));
    return 1 + damagedCopiesPerFile;
}
} // namespace

int main (int argc, char** argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File path (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        if (path.isDirectory())
        {
            auto files = path.findChildFiles (juce::File::findFiles, false);
            files.sort();
            for (const auto& file : files)
                inputs += replayFile (file);
        }
        else if (path.existsAsFile())
        {
            inputs += replayFile (path);
        }
        else
        {
            std::fprintf (stderr, "corpus replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs == 0)
    {
        std::fprintf (stderr, "corpus replay: no inputs\n");
        return 2;
    }
    std::printf ("corpus replay: %d inputs passed\n", inputs);
    return 0;
}
