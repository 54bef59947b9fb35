// Runs the processor in-process for each product with its default parameters and
// reports how fast it renders and how much memory it needs.
//
//   vesk-bench [ID...]     every product 0 to 62 when no id is given
//   vesk-bench --cabinet-import
//                          the cabinet product playing in real time while
//                          responses are imported and restored: the longest block
//   vesk-bench --voices N [ID...]
//                          instruments hold N notes from the start instead of
//                          playing the chord pattern; the drum kit, whose hits
//                          ring out, strikes its N drums again every second
//                          (a voice-count benchmark)
//   vesk-bench --wall-clock [--voices N] [ID...]
//                          timed by the wall clock, as on Windows (see wallClock)
//
// Each product runs in a child process of its own, so the peak memory reported is
// that product's alone. The 10 seconds are rendered three times in a row and the
// fastest pass counts (by the wall clock: seven times, each stretch at its fastest). For the Time products it also prints how far the engine
// strays from the literal reference routines kept with its tests, over the same
// signal and settings.

#include "bench/cabinet_import.h"
#include "engines/instrument/instrument_engine.h"
#include "engines/time/time_engine.h"
#include "plugin/processor.h"
#include "tests/engines/time/literal_time_engine.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <vector>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX // Microsoft's headers would otherwise define min and max as macros
 #endif
 #include <windows.h>
 #include <psapi.h>
#else
 #include <sys/resource.h>
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double seconds = 10.0;
int heldNotes = 0;

// How a pass is timed. std::clock is the process's processor time where the C
// library keeps one (Linux, macOS), which other programs on the machine do not
// inflate. Microsoft's C library returns wall-clock time from it instead, which
// counts every moment another program holds the core, and the standard library has
// no other processor-time clock. There every stretch of a hundred blocks is timed
// on its own with the steady clock over more passes, and each stretch counts at its
// fastest: a short stretch runs undisturbed in one pass or another even on a busy
// machine, where a whole pass of 10 seconds rarely does. --wall-clock times that
// way on any platform, to compare the two.
#if JUCE_WINDOWS
bool wallClock = true;
#else
bool wallClock = false;
#endif
constexpr int cpuPasses = 3;
constexpr int wallClockPasses = 7;
constexpr int blocksPerStretch = 100;

double secondsNow()
{
    if (wallClock)
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    return (double) std::clock() / CLOCKS_PER_SEC;
}

juce::String wallClockNote()
{
    return "realtime factor: seconds of audio per second of wall-clock time, "
           "each stretch of " + juce::String (blocksPerStretch) + " blocks at its fastest of "
           + juce::String (wallClockPasses) + " passes";
}

double peakMemoryMiB()
{
#if JUCE_WINDOWS
    PROCESS_MEMORY_COUNTERS counters {};
    GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof counters);
    return (double) counters.PeakWorkingSetSize / (1024.0 * 1024.0);
#else
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
   #if JUCE_MAC
    return (double) usage.ru_maxrss / (1024.0 * 1024.0);
   #else
    return (double) usage.ru_maxrss / 1024.0;
   #endif
#endif
}

// A standard stereo programme: a chord with a slow swell, a little noise, and a
// repeating note pattern for the instruments.
juce::AudioBuffer<float> makeSignal (int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random noise (1);
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        const auto chord = (float) (0.2 * std::sin (twoPi * 220.0 * t) + 0.15 * std::sin (twoPi * 330.0 * t)
                                    + 0.1 * std::sin (twoPi * 1250.0 * t));
        const float n = (noise.nextFloat() - 0.5f) * 0.05f;
        buffer.setSample (0, i, chord + n);
        buffer.setSample (1, i, chord * 0.8f - n);
    }
    return buffer;
}

// Largest difference between the Time engine and its literal reference over the
// signal at the product's defaults: the engine in blocks as the processor runs it,
// the reference frame by frame. "-" for products of other engines.
juce::String literalDifference (int productId, const juce::AudioBuffer<float>& signal)
{
    if (productId < vesksuite::TimeEngine::firstProduct || productId > vesksuite::TimeEngine::lastProduct)
        return "-";
    vesksuite::TimeEngine fast (productId);
    vesktest::LiteralTimeEngine literal (productId);
    fast.prepare (sampleRate);
    literal.prepare (sampleRate);

    const auto descriptor = vesksuite::describeProduct (productId);
    std::vector<float> defaults, values;
    for (int n = 0; n < descriptor.parameterCount; ++n)
        defaults.push_back (descriptor.parameters[n].defaultValue);
    values = defaults;

    juce::AudioBuffer<float> block (2, blockSize);
    double largest = 0.0;
    for (int pos = 0; pos < signal.getNumSamples(); pos += blockSize)
    {
        const int n = juce::jmin (blockSize, signal.getNumSamples() - pos);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, signal, ch, pos, n);
        fast.processBlock (block.getWritePointer (0), block.getWritePointer (1), n, defaults.data(), values.data(),
                           descriptor.parameterCount, 0.001f);
        for (int i = 0; i < n; ++i)
        {
            float left = signal.getSample (0, pos + i), right = signal.getSample (1, pos + i);
            literal.process (left, right, defaults.data());
            const auto difference = juce::jmax (std::abs ((double) block.getSample (0, i) - left),
                                                std::abs ((double) block.getSample (1, i) - right));
            if (! (difference <= largest))
                largest = difference;
        }
    }
    return largest == 0.0 ? juce::String ("0") : juce::String (largest, 2, true);
}

int runOne (int productId)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = veskplugin::createProcessor (productId);
    processor->setPlayConfigDetails (vesksuite::isInstrumentProduct (productId) ? 0 : 2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto total = (int) (seconds * sampleRate);
    const auto signal = makeSignal (total); // made before the clock starts
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // The held notes, a minor third apart; on the drum kit, notes that play a drum.
    std::vector<int> notes;
    for (int note = 36; note < 128 && (int) notes.size() < heldNotes; note += productId == 61 ? 1 : 3)
        if (productId != 61 || vesksuite::InstrumentEngine::drumKindFor (note) >= 0)
            notes.push_back (note);

    // The fastest of a few passes, or of each stretch over more passes: the
    // machine's other load only ever slows one down.
    const int passes = wallClock ? wallClockPasses : cpuPasses;
    const int stretches = (total + blockSize * blocksPerStretch - 1) / (blockSize * blocksPerStretch);
    std::vector<double> fastestStretch ((size_t) stretches, 1e9);
    double fastestPass = 1e9;
    for (int pass = 0; pass < passes; ++pass)
    {
    const double begin = secondsNow();
    double stretchBegin = begin;
    for (int pos = 0, block = 0; pos < total; pos += blockSize, ++block)
    {
        const int n = juce::jmin (blockSize, total - pos);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal, ch, pos, n);
        midi.clear();
        // A chord every half second keeps the instruments sounding.
        const auto halfSecond = (int) (sampleRate / 2);
        if (heldNotes > 0)
        {
            const bool strike = productId == 61 ? pos % (int) sampleRate < blockSize : pass == 0 && pos == 0;
            if (strike)
                for (int note : notes)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        }
        else if (pos % halfSecond < blockSize)
        {
            const int note = 48 + (int) ((pos / halfSecond) % 12);
            for (int k : { 0, 4, 7 })
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, note - 1 + k), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, note + k, (juce::uint8) 100), 1);
            }
        }
        processor->processBlock (buffer, midi);
        if ((block + 1) % blocksPerStretch == 0 || pos + blockSize >= total)
        {
            const double now = secondsNow();
            auto& fastest = fastestStretch[(size_t) (block / blocksPerStretch)];
            fastest = std::min (fastest, now - stretchBegin);
            stretchBegin = now;
        }
    }
    fastestPass = std::min (fastestPass, secondsNow() - begin);
    }
    double cpuSeconds = fastestPass;
    if (wallClock)
    {
        cpuSeconds = 0.0;
        for (const double stretch : fastestStretch)
            cpuSeconds += stretch;
    }

    const auto memory = peakMemoryMiB(); // before the reference run adds its own lines
    std::cout << productId << "\t" << processor->getName() << "\t"
              << juce::String (seconds / juce::jmax (cpuSeconds, 1e-9), 1) << "\t"
              << literalDifference (productId, signal) << "\t"
              << juce::String (memory, 1) << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && juce::String (argv[1]) == "--cabinet-import")
        return runCabinetImportBench();
    int first = 1;
    if (argc > first && juce::String (argv[first]) == "--wall-clock")
    {
        wallClock = true;
        ++first;
    }
    if (argc > first + 1 && juce::String (argv[first]) == "--voices")
    {
        heldNotes = juce::jlimit (0, 128, juce::String (argv[first + 1]).getIntValue());
        first += 2;
    }
    if (argc == first + 2 && juce::String (argv[first]) == "--one")
        return runOne (juce::String (argv[first + 1]).getIntValue());

    juce::Array<int> ids;
    for (int i = first; i < argc; ++i)
        ids.add (juce::String (argv[i]).getIntValue());
    if (ids.isEmpty())
        for (int id = 0; id <= 62; ++id)
            ids.add (id);

    if (wallClock)
        std::cout << "# " << wallClockNote() << std::endl;
    std::cout << "id\tproduct\trealtime factor (x)\tdifference from literal\tpeak memory (MiB)" << std::endl;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (int id : ids)
    {
        juce::ChildProcess child;
        juce::StringArray arguments { self };
        if (wallClock)
            arguments.add ("--wall-clock");
        if (heldNotes > 0)
            arguments.addArray ({ "--voices", juce::String (heldNotes) });
        arguments.addArray ({ "--one", juce::String (id) });
        if (! child.start (arguments))
            return 1;
        std::cout << child.readAllProcessOutput() << std::flush;
        if (child.getExitCode() != 0)
            return 1;
    }
    return 0;
}
