// Measures how long one stack capture interrupts the captured thread: the thread spins on a
// clock and records the longest gap between two readings, once while it is captured and once
// while it is left alone. Prints median and worst case of both. Like a host's audio thread it
// runs with real-time priority where allowed, so that the figures show the capture and not the
// scheduler handing its core to the capturing thread.

#include "core/StackCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

std::atomic<long> longestGapNs{ 0 };
std::atomic<bool> running{ true };
std::atomic<unsigned long> victimThreadId{ 0 };

void spinAndRecordGaps()
{
    victimThreadId = static_cast<unsigned long> (::syscall (SYS_gettid));
    auto previous = Clock::now();
    while (running.load (std::memory_order_relaxed))
    {
        const auto now = Clock::now();
        const long gap = std::chrono::duration_cast<std::chrono::nanoseconds> (now - previous).count();
        if (gap > longestGapNs.load (std::memory_order_relaxed))
            longestGapNs.store (gap, std::memory_order_relaxed);
        previous = now;
    }
}

// A deep stack, so that the capture unwinds as many frames as it keeps.
__attribute__ ((noinline)) int descend (int depth)
{
    if (depth == 0)
    {
        spinAndRecordGaps();
        return 0;
    }
    const int result = descend (depth - 1) + 1;
    asm volatile("" ::: "memory");
    return result;
}

void printFigures (const char* label, std::vector<long> gaps)
{
    const auto worst = std::max_element (gaps.begin(), gaps.end());
    const auto worstRound = worst - gaps.begin();
    std::sort (gaps.begin(), gaps.end());
    std::printf ("%-34s median %7.1f us   90%% %7.1f us   max %8.1f us (round %d)\n", label,
                 gaps[gaps.size() / 2] / 1000.0, gaps[gaps.size() * 9 / 10] / 1000.0, gaps.back() / 1000.0,
                 (int) worstRound);
}
} // namespace

int main()
{
    tamo::core::StackCapture capture;
    if (! capture.open())
    {
        std::printf ("%s\n", tamo::core::StackCapture::unavailableReason());
        return 1;
    }

    std::thread victim ([] { descend (60); });

    sched_param priority{};
    priority.sched_priority = 70;
    const bool realTime = pthread_setschedparam (victim.native_handle(), SCHED_FIFO, &priority) == 0;
    std::printf ("captured thread: %s\n", realTime ? "SCHED_FIFO 70" : "normal priority (no right to real-time)");
    while (victimThreadId.load() == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    std::this_thread::sleep_for (std::chrono::milliseconds (20));

    constexpr int rounds = 300;
    std::vector<long> capturedGaps, idleGaps;
    size_t frames = 0;

    for (int i = 0; i < rounds; ++i)
    {
        tamo::core::ThreadStack stack;
        longestGapNs = 0;
        std::this_thread::sleep_for (std::chrono::microseconds (500));
        idleGaps.push_back (longestGapNs.exchange (0));

        std::this_thread::sleep_for (std::chrono::microseconds (100));
        longestGapNs = 0;
        if (capture.capture (victimThreadId, stack))
            frames = stack.frames.size();
        std::this_thread::sleep_for (std::chrono::microseconds (400));
        capturedGaps.push_back (longestGapNs.exchange (0));
    }

    running = false;
    victim.join();
    capture.close();

    std::printf ("frames per capture: %zu\n", frames);
    printFigures ("longest gap, left alone:", idleGaps);
    printFigures ("longest gap, captured once:", capturedGaps);
    return 0;
}
