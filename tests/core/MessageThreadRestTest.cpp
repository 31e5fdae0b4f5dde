// JUCE's own plug-in message thread (the one its LV2 and VST3 wrappers run while no host loop drives
// them) with the rest held: it sleeps until there is something to do, still runs posted messages and
// timers, stops when told, and rests again after a host's loop has dispatched for a while.
#include "core/MessageThreadRest.h"
#include "core/Platform.h"

#include <gtest/gtest.h>

// The plug-in wrappers' message thread needs the window system's declarations, as in the wrappers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

/** How often a thread has gone to sleep of its own accord so far. */
long voluntarySwitches (unsigned long threadId)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (threadId) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
            return std::stol (line.substr (line.find (':') + 1));
    return -1;
}

/** Runs fn on the message thread and waits for it; false when it did not run within 2 s. */
template <typename Fn>
bool onMessageThread (Fn&& fn)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync (
        [&]
        {
            fn();
            done.signal();
        });
    return done.wait (2000);
}

/** Wake-ups of the thread over one second with nothing to do. JUCE's own loop, unrested, wakes
    about a thousand times. */
long wakeUpsInASecond (unsigned long threadId)
{
    const auto before = voluntarySwitches (threadId);
    std::this_thread::sleep_for (1s);
    return voluntarySwitches (threadId) - before;
}

struct CountingTimer final : juce::Timer
{
    std::atomic<int> calls{ 0 };
    void timerCallback() override { ++calls; }
};

// One test: once JUCE's plug-in message thread is gone, its message manager takes no more posts in
// this process (as in a plug-in module being unloaded).
TEST (MessageThreadRest, JucesPlugInThreadSleepsRunsMessagesAndTimersAndHandsOverToAHostLoopAndBack)
{
    const auto rest = tamo::core::MessageThreadRest::hold();
    const juce::SharedResourcePointer<juce::MessageThread> thread;

    unsigned long threadId = 0;
    ASSERT_TRUE (onMessageThread ([&] { threadId = tamo::core::platform::currentThreadId(); }));
    EXPECT_LT (wakeUpsInASecond (threadId), 100);

    CountingTimer timer;
    timer.startTimer (20);
    for (int i = 0; i < 100 && timer.calls < 5; ++i)
        std::this_thread::sleep_for (20ms);
    timer.stopTimer();
    EXPECT_GE (timer.calls.load(), 5);

    // As JUCE's LV2 UI and VST3 editor do when the host drives: the thread stops (a resting one
    // must wake for that), the host's thread dispatches until nothing is pending.
    thread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    for (int round = 0; round < 5; ++round)
    {
        int dispatched = 0;
        while (juce::dispatchNextMessageOnSystemQueue (true))
            ASSERT_LT (++dispatched, 100) << "the host's loop keeps finding something to do";
    }

    thread->start();
    ASSERT_TRUE (onMessageThread ([&] { threadId = tamo::core::platform::currentThreadId(); }));
    std::this_thread::sleep_for (1500ms); // the once-a-second look for the thread's return
    EXPECT_LT (wakeUpsInASecond (threadId), 100);
    EXPECT_TRUE (onMessageThread ([] {}));

    thread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}
} // namespace
