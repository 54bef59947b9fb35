#pragma once

#include <functional>
#include <thread>

namespace vesklv2
{

// The module's own JUCE message thread. An LV2 host calls a plug-in from threads of
// its choosing and runs no JUCE event loop, so the module keeps one thread that owns
// JUCE's message manager: timers, asynchronous updates and the editor's window all
// live on it. Shared by every instance of the module (juce::SharedResourcePointer);
// it starts with the first and ends with the last.
class MessageThread
{
public:
    MessageThread();
    ~MessageThread();

    // Runs `work` on the message thread and returns when it is done.
    void call (const std::function<void()>& work);

private:
    std::thread thread;
};

} // namespace vesklv2
