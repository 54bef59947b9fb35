// What the editor costs, measured as a user has it: the editor of each product in a
// real window on the desktop (an X server; Xvfb will do), every timer of its own
// running, the message loop painting what they ask for, and the processor fed in
// real time from an audio thread of its own.
//
//   vesk-editor-bench [--seconds S] [--width W] [ID...]    ids 2 15 48 57 60 by default
//
// For each product three states are measured, each over S seconds (default 4):
//   playing  music runs through the processor (a chord over noise, notes held on
//            the instruments), so meters, waveform and spectrum move;
//   still    the audio runs on with silence after the meters and the spectrum
//            have settled: nothing on the panel moves;
//   hidden   music plays while the window is hidden.
// The figure is the share of one core that the process spends besides the audio
// thread's own processing: message loop, painting, timers and window system work
// of the editor. The audio thread's own work is taken out by timing each block it
// makes and processes; what remains of it (waking up, the clock) shows in the first
// row, the harness without an editor. Time it on a quiet machine.

#include "editor/editor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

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
            busy = busy.load() + std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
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
// thread's own.
struct Stopwatch
{
    explicit Stopwatch (const AudioFeed& f)
        : feed (f), cpu (processSeconds()), audio (feed.busySeconds()), wall (std::chrono::steady_clock::now())
    {
    }
    double share() const
    {
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall).count();
        const double used = processSeconds() - cpu - (feed.busySeconds() - audio);
        return 100.0 * juce::jmax (0.0, used) / seconds;
    }
    const AudioFeed& feed;
    double cpu, audio;
    std::chrono::steady_clock::time_point wall;
};

struct Window : juce::Component
{
    explicit Window (veskplugin::Editor& e) : editor (e)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }
    void resized() override { editor.setBounds (getLocalBounds()); }
    veskplugin::Editor& editor;
};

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
        window->setTopLeftPosition (0, 0);
        window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window->setVisible (true);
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

    veskplugin::Processor processor;
    std::unique_ptr<veskplugin::Editor> editor;
    std::unique_ptr<Window> window;
    std::unique_ptr<AudioFeed> feed;
    std::unique_ptr<Stopwatch> watch;
    double playing = 0.0, still = 0.0, hidden = 0.0;
};
} // namespace

int main (int argc, char** argv)
{
    // A console program gets JUCE's lenient X error handling only as an application.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI gui;

    double seconds = 4.0;
    int width = 1100;
    juce::Array<int> ids;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (a == "--width" && i + 1 < argc)
            width = juce::String (argv[++i]).getIntValue();
        else if (a.containsOnly ("0123456789") && a.isNotEmpty() && a.getIntValue() <= 62)
            ids.add (a.getIntValue());
        else
        {
            std::cerr << "usage: vesk-editor-bench [--seconds S] [--width W] [ID...]" << std::endl;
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

    std::cout << "editor share of one core (%), window " << width << " wide, " << seconds << " s each\n";
    std::cout << "id\tproduct\tplaying\tstill\thidden" << std::endl;
    const int measure = (int) (1000.0 * seconds);
    std::unique_ptr<Session> session;
    Sequence sequence;

    // What the harness costs by itself: an audio thread feeding a processor, no editor.
    std::unique_ptr<veskplugin::Processor> bare;
    std::unique_ptr<AudioFeed> bareFeed;
    std::unique_ptr<Stopwatch> bareWatch;
    sequence.then (0, [&]
                   {
                       bare = std::make_unique<veskplugin::Processor> (48);
                       bare->setPlayConfigDetails (2, 2, rate, blockSize);
                       bare->prepareToPlay (rate, blockSize);
                       bareFeed = std::make_unique<AudioFeed> (*bare);
                   });
    sequence.then (500, [&] { bareWatch = std::make_unique<Stopwatch> (*bareFeed); });
    sequence.then (measure, [&]
                   {
                       std::cout << "-\tno editor (the harness alone)\t" << juce::String (bareWatch->share(), 2) << std::endl;
                       bareFeed.reset();
                       bare.reset();
                   });
    for (const int id : ids)
    {
        sequence.then (0, [&, id] { session = std::make_unique<Session> (id, width); });
        sequence.then (1000, [&] { session->watch = std::make_unique<Stopwatch> (*session->feed); });
        sequence.then (measure, [&]
                       {
                           session->playing = session->watch->share();
                           session->feed->music = false;
                           session->processor.keyboardState.allNotesOff (0);
                       });
        // Long enough for held peaks, meters and spectrum to fall to rest.
        sequence.then (8000, [&] { session->watch = std::make_unique<Stopwatch> (*session->feed); });
        sequence.then (measure, [&]
                       {
                           session->still = session->watch->share();
                           session->feed->music = true;
                           session->holdNotes();
                           session->window->setVisible (false);
                       });
        sequence.then (300, [&] { session->watch = std::make_unique<Stopwatch> (*session->feed); });
        sequence.then (measure, [&]
                       {
                           session->hidden = session->watch->share();
                           std::cout << session->processor.productId << '\t' << session->processor.descriptor.name << '\t'
                                     << juce::String (session->playing, 2) << '\t' << juce::String (session->still, 2) << '\t'
                                     << juce::String (session->hidden, 2) << std::endl;
                           session.reset();
                       });
    }
    sequence.start();
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
