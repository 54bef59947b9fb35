#include "plugin/lv2/message_thread.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <future>

namespace vesklv2
{

MessageThread::MessageThread()
{
    std::promise<void> started;
    thread = std::thread ([&started]
                          {
                              juce::initialiseJuce_GUI();
                              juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
                              started.set_value();
                              juce::MessageManager::getInstance()->runDispatchLoop();
                              juce::shutdownJuce_GUI();
                          });
    // Nothing of JUCE may be touched before the message manager exists on its thread:
    // a processor's parameter tree starts a timer as it is built.
    started.get_future().wait();
}

MessageThread::~MessageThread()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
    thread.join();
}

void MessageThread::call (const std::function<void()>& work)
{
    auto* messages = juce::MessageManager::getInstance();
    if (messages->isThisTheMessageThread())
    {
        work();
        return;
    }
    juce::WaitableEvent done;
    if (! juce::MessageManager::callAsync ([&]
                                           {
                                               work();
                                               done.signal();
                                           }))
        return;
    done.wait();
}

} // namespace vesklv2
