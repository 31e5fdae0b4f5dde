#pragma once

#include "core/Platform.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__linux__)
#    include <csignal>
#    include <pthread.h>
#endif

namespace tamo::test
{
/** A thread that stands still inside a function whose name a stack listing must show: the Linux
    watchdog test and the Windows program run under Wine both look for
    "FrozenThread::standStillUntilReleased". */
class FrozenThread
{
public:
    /** blockAllSignals (Linux): the thread blocks every signal, as some hosts' threads do. */
    explicit FrozenThread (bool blockAllSignals = false)
        : thread ([this, blockAllSignals] { standStillUntilReleased (blockAllSignals); })
    {
        std::unique_lock<std::mutex> lock (mutex);
        condition.wait (lock, [this] { return threadId != 0; });
    }

    ~FrozenThread()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            released = true;
        }
        condition.notify_all();
        thread.join();
    }

    FrozenThread (const FrozenThread&) = delete;
    FrozenThread& operator= (const FrozenThread&) = delete;

    unsigned long getThreadId() const { return threadId; }

    // Never inlined nor cloned, so that it shows up by its own name in a stack listing. Test
    // programs export no symbols, so on Linux the name must come from the full symbol table, as
    // for a plug-in built with hidden symbols.
    __attribute__ ((noinline, noclone)) void standStillUntilReleased (bool blockAllSignals)
    {
#if defined(__linux__)
        if (blockAllSignals)
        {
            sigset_t all;
            sigfillset (&all);
            pthread_sigmask (SIG_BLOCK, &all, nullptr);
        }
#else
        (void) blockAllSignals;
#endif
        std::unique_lock<std::mutex> lock (mutex);
        threadId = core::platform::currentThreadId();
        condition.notify_all();
        condition.wait (lock, [this] { return released; });
        asm volatile("" ::: "memory"); // keeps the wait from becoming a tail call
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    unsigned long threadId = 0;
    bool released = false;
    std::thread thread;
};
} // namespace tamo::test
