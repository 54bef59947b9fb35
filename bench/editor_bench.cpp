// What the editor costs, measured as a user has it: the editor of each product in a
// real window on the desktop (an X server; Xvfb will do), every timer of its own
// running, the message loop painting what they ask for, and the processor fed in
// real time from an audio thread of its own.
//
//   vesk-editor-bench [--seconds S] [--width W] [--rounds N] [ID...]    ids 2 15 48 57 60 by default
//
// For each product three states are measured, each over S seconds (default 4):
//   playing  music runs through the processor (a chord over noise, notes held on
//            the instruments), so meters, waveform and spectrum move;
//   still    the audio runs on with silence after the meters and the spectrum
//            have settled: nothing on the panel moves;
//   hidden   music plays while the window is hidden.
// The pointer rests outside the window, as while the user listens.
// The figure is the share of one core that the process spends besides the audio
// thread: message loop, painting, timers and window system work of the editor.
// Where the platform can tell a thread's own processor time, the audio thread's
// is taken out whole; elsewhere its processing is timed by the wall clock, which
// counts too much on a loaded machine. Two rows come first: the harness without a
// window, and an empty window, which is what the framework costs for any window
// (its frame clock and the window system). Beside the shares stand the frames
// painted per second in each state. With N rounds every round is printed, then
// the median of each figure. Time it on a quiet machine, or compare several
// rounds taken in one sitting.

#include "editor/editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#if JUCE_LINUX || JUCE_MAC
 #include <time.h>
#endif

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// The processor time of the calling thread so far, in seconds, or a negative value
// where the platform cannot tell.
double threadSeconds()
{
#if JUCE_LINUX || JUCE_MAC
    timespec t {};
    if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
#endif
    return -1.0;
}

// Feeds the processor in real time: music, or silence, as asked.
class AudioFeed
{
public:
    explicit AudioFeed (veskplugin::Processor& p) : processor (p), thread ([this] { run(); }) {}
    ~AudioFeed()
    {
        running = false;
        thread.join();
    }

    std::atomic<bool> music { true };
    // What the audio thread has used so far: all of its processor time where the
    // platform tells it, else the wall time of its processing.
    double busySeconds() const noexcept { return busy.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        double phase[3] {};
        const double notes[3] { 110.0, 277.2, 329.6 };
        float brown = 0.0f;
        auto next = std::chrono::steady_clock::now();
        const bool ownClock = threadSeconds() >= 0.0;
        double wallBusy = 0.0;
        while (running)
        {
            const auto start = std::chrono::steady_clock::now();
            const bool playing = music;
            for (int i = 0; i < blockSize; ++i)
            {
                float x = 0.0f;
                for (int k = 0; k < 3; ++k)
                {
                    phase[k] += notes[k] / rate;
                    x += 0.15f * (float) std::sin (juce::MathConstants<double>::twoPi * phase[k]);
                }
                brown = 0.98f * brown + 0.02f * (random.nextFloat() - 0.5f);
                buffer.setSample (0, i, playing ? x + 3.0f * brown : 0.0f);
                buffer.setSample (1, i, playing ? 0.8f * x + 3.0f * brown : 0.0f);
            }
            processor.processBlock (buffer, midi);
            midi.clear();
            wallBusy += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            busy = ownClock ? threadSeconds() : wallBusy;
            next += std::chrono::microseconds ((int) (1.0e6 * blockSize / rate));
            std::this_thread::sleep_until (next);
        }
    }

    veskplugin::Processor& processor;
    std::atomic<bool> running { true };
    std::atomic<double> busy { 0.0 };
    std::thread thread;
};

double processSeconds()
{
    return (double) std::clock() / (double) CLOCKS_PER_SEC;
}

// Counts the process's time over a stretch of the message loop, less the audio
// thread's own, and the frames the window painted meanwhile.
struct Stopwatch
{
    Stopwatch (const AudioFeed& f, const std::atomic<int>* framesPainted)
        : feed (f), frames (framesPainted), cpu (processSeconds()), audio (feed.busySeconds()),
          startFrames (frames != nullptr ? frames->load() : 0), wall (std::chrono::steady_clock::now())
    {
    }
    double seconds() const { return std::chrono::duration<double> (std::chrono::steady_clock::now() - wall).count(); }
    double share() const
    {
        const double used = processSeconds() - cpu - (feed.busySeconds() - audio);
        return 100.0 * juce::jmax (0.0, used) / seconds();
    }
    double framesPerSecond() const { return frames != nullptr ? (double) (frames->load() - startFrames) / seconds() : 0.0; }

    const AudioFeed& feed;
    const std::atomic<int>* frames;
    double cpu, audio;
    int startFrames;
    std::chrono::steady_clock::time_point wall;
};

// A top-level window around one component; counts the frames it paints (any
// repaint of the window, however small, is one frame).
struct Window : juce::Component
{
    explicit Window (juce::Component& c) : content (c)
    {
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
        setTopLeftPosition (0, 0);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }
    void resized() override { content.setBounds (getLocalBounds()); }
    void paintOverChildren (juce::Graphics&) override { ++frames; }
    juce::Component& content;
    std::atomic<int> frames { 0 };
};

// The pointer goes to the far corner of the screen, away from every window.
void parkPointer()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));
}

// Steps run one after the other on the message thread, each some time after the
// previous one, while the ordinary message loop runs as in an application.
class Sequence : private juce::Timer
{
public:
    void then (int delayMs, std::function<void()> step) { steps.push_back ({ delayMs, std::move (step) }); }
    void start() { next(); }

private:
    void next()
    {
        if (index < steps.size())
            startTimer (juce::jmax (1, steps[index].first));
        else
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }
    void timerCallback() override
    {
        stopTimer();
        steps[index++].second();
        next();
    }

    std::vector<std::pair<int, std::function<void()>>> steps;
    size_t index = 0;
};

// One product's editor in its window, fed by its audio thread.
struct Session
{
    Session (int id, int width) : processor (id)
    {
        processor.setPlayConfigDetails (processor.getTotalNumInputChannels() > 0 ? 2 : 0, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        holdNotes();
        editor = std::make_unique<veskplugin::Editor> (processor);
        editor->setSize (width, juce::roundToInt (width * editor->getDesignHeight() / 1100.0));
        window = std::make_unique<Window> (*editor);
        feed = std::make_unique<AudioFeed> (processor);
    }
    ~Session()
    {
        feed.reset();
        window.reset();
        editor.reset();
        processor.releaseResources();
    }
    void holdNotes()
    {
        if (vesksuite::isInstrumentProduct (processor.productId))
            for (const int note : { 48, 55, 60, 64, 67 })
                processor.keyboardState.noteOn (1, note, 0.8f);
    }
    void startWatch() { watch = std::make_unique<Stopwatch> (*feed, &window->frames); }

    veskplugin::Processor processor;
    std::unique_ptr<veskplugin::Editor> editor;
    std::unique_ptr<Window> window;
    std::unique_ptr<AudioFeed> feed;
    std::unique_ptr<Stopwatch> watch;
};

// What one row shows: the share in each state, then the frames per second.
enum State { playing, still, hidden, stateCount };
using Figures = std::array<double, 2 * stateCount>;

struct Row
{
    juce::String id, name;
    std::vector<Figures> rounds;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The shares of the first `states` states, then their frames per second.
void printRow (const Row& row, const Figures& f, int states)
{
    std::cout << row.id << '\t' << row.name;
    for (int k = 0; k < stateCount; ++k)
        std::cout << '\t' << (k < states ? juce::String (f[(size_t) k], 2) : juce::String());
    for (int k = 0; k < stateCount; ++k)
        std::cout << '\t' << (k < states ? juce::String (f[(size_t) (stateCount + k)], 1) : juce::String());
    std::cout << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    // A console program gets JUCE's lenient X error handling only as an application.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI gui;

    double seconds = 4.0;
    int width = 1100;
    int roundCount = 1;
    juce::Array<int> ids;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (a == "--width" && i + 1 < argc)
            width = juce::String (argv[++i]).getIntValue();
        else if (a == "--rounds" && i + 1 < argc)
            roundCount = juce::jlimit (1, 100, juce::String (argv[++i]).getIntValue());
        else if (a.containsOnly ("0123456789") && a.isNotEmpty() && a.getIntValue() <= 62)
            ids.add (a.getIntValue());
        else
        {
            std::cerr << "usage: vesk-editor-bench [--seconds S] [--width W] [--rounds N] [ID...]" << std::endl;
            return 2;
        }
    }
    if (ids.isEmpty())
        ids = { 2, 15, 48, 57, 60 };
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::cerr << "vesk-editor-bench: no display; run it under an X server, for example xvfb-run" << std::endl;
        return 1;
    }

    std::cout << "editor share of one core (%), window " << width << " wide, " << seconds << " s each";
    if (threadSeconds() < 0.0)
        std::cout << " (audio thread taken out by wall time)";
    std::cout << "\nid\tproduct\tplaying\tstill\thidden\tframes/s: playing\tstill\thidden" << std::endl;
    const int measure = (int) (1000.0 * seconds);
    Sequence sequence;
    std::vector<Row> rows;
    rows.push_back ({ "-", "no window (the harness alone)", {} });
    rows.push_back ({ "-", "empty window (the framework alone)", {} });
    for (const int id : ids)
        rows.push_back ({ juce::String (id), vesksuite::describeProduct (id).name, {} });

    // Without an editor: an audio thread feeding a processor, first with no window,
    // then with an empty one on the screen.
    std::unique_ptr<veskplugin::Processor> bare;
    std::unique_ptr<AudioFeed> bareFeed;
    std::unique_ptr<juce::Component> emptyContent;
    std::unique_ptr<Window> emptyWindow;
    std::unique_ptr<Stopwatch> bareWatch;
    std::unique_ptr<Session> session;

    for (int round = 0; round < roundCount; ++round)
    {
        sequence.then (0, [&]
                       {
                           parkPointer();
                           bare = std::make_unique<veskplugin::Processor> (48);
                           bare->setPlayConfigDetails (2, 2, rate, blockSize);
                           bare->prepareToPlay (rate, blockSize);
                           bareFeed = std::make_unique<AudioFeed> (*bare);
                       });
        sequence.then (500, [&] { bareWatch = std::make_unique<Stopwatch> (*bareFeed, nullptr); });
        sequence.then (measure, [&]
                       {
                           Figures f {};
                           f[playing] = bareWatch->share();
                           rows[0].rounds.push_back (f);
                           printRow (rows[0], f, 1);
                           emptyContent = std::make_unique<juce::Component>();
                           emptyContent->setSize (width, juce::roundToInt (width * 0.5));
                           emptyWindow = std::make_unique<Window> (*emptyContent);
                       });
        sequence.then (1000, [&] { bareWatch = std::make_unique<Stopwatch> (*bareFeed, &emptyWindow->frames); });
        sequence.then (measure, [&]
                       {
                           Figures f {};
                           f[0] = bareWatch->share();
                           f[stateCount + playing] = bareWatch->framesPerSecond();
                           rows[1].rounds.push_back (f);
                           printRow (rows[1], f, 1);
                           emptyWindow.reset();
                           emptyContent.reset();
                           bareFeed.reset();
                           bare.reset();
                       });
        for (size_t r = 2; r < rows.size(); ++r)
        {
            const int id = rows[r].id.getIntValue();
            auto figures = std::make_shared<Figures>();
            sequence.then (0, [&, id] { session = std::make_unique<Session> (id, width); });
            sequence.then (1000, [&] { session->startWatch(); });
            sequence.then (measure, [&, figures]
                           {
                               (*figures)[playing] = session->watch->share();
                               (*figures)[stateCount + playing] = session->watch->framesPerSecond();
                               session->feed->music = false;
                               session->processor.keyboardState.allNotesOff (0);
                           });
            // Long enough for held peaks, meters and spectrum to fall to rest.
            sequence.then (8000, [&] { session->startWatch(); });
            sequence.then (measure, [&, figures]
                           {
                               (*figures)[still] = session->watch->share();
                               (*figures)[stateCount + still] = session->watch->framesPerSecond();
                               session->feed->music = true;
                               session->holdNotes();
                               session->window->setVisible (false);
                           });
            sequence.then (300, [&] { session->startWatch(); });
            sequence.then (measure, [&, figures, r]
                           {
                               (*figures)[hidden] = session->watch->share();
                               (*figures)[stateCount + hidden] = session->watch->framesPerSecond();
                               rows[r].rounds.push_back (*figures);
                               printRow (rows[r], *figures, stateCount);
                               session.reset();
                           });
        }
    }
    sequence.start();
    juce::MessageManager::getInstance()->runDispatchLoop();

    if (roundCount > 1)
    {
        std::cout << "median of " << roundCount << " rounds" << std::endl;
        for (size_t r = 0; r < rows.size(); ++r)
        {
            Figures m {};
            for (size_t k = 0; k < m.size(); ++k)
            {
                std::vector<double> values;
                for (const auto& f : rows[r].rounds)
                    values.push_back (f[k]);
                m[k] = median (values);
            }
            printRow (rows[r], m, r >= 2 ? stateCount : 1);
        }
    }
    return 0;
}
