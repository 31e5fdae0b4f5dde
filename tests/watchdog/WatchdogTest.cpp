/*
 * Drives the freeze watchdog through real Processor objects and judges it by the lines it writes
 * to the log, with one further test that uses the stack capture directly. The tests set a fake
 * clock and the beat fields of the shared Diagnostics instance by hand, wait on real time until
 * more checks have run or given lines have appeared, and then read only what the log gained since
 * the test began. Watchdog settings go in before the first Processor is made, and the thread under
 * test lasts until the last Processor is gone. The tests that depend on signals and kernel thread
 * states are built for Linux only.
 */
#include "core/Diagnostics.h"
#include "core/Platform.h"
#include "plugins/Hushwell/Processor.h"
#include "support/FrozenThread.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#    include "core/StackCapture.h"

#    include <pthread.h>
#    include <sys/wait.h>
#    include <time.h>
#    include <unistd.h>
#endif

namespace
{
using tamo::test::FrozenThread;

#if defined(__linux__)
/** A thread that cannot take signals for a while: it waits in vfork() until its child ends, so
    that it answers a capture request only long after the request was given up. */
class DeafForAWhileThread
{
public:
    // The wait for readiness is bounded at 2000 sleeps of 1 ms and then returns either way, so a
    // test has to confirm isInKernelWait() itself before it relies on the deaf state.
    explicit DeafForAWhileThread (int deafMilliseconds)
        : thread ([this, deafMilliseconds] { waitForChild (deafMilliseconds); })
    {
        // Ready once the kernel holds it in the vfork wait.
        for (int i = 0; i < 2000 && ! isInKernelWait(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ~DeafForAWhileThread() { thread.join(); }

    unsigned long getThreadId() const { return threadId; }

    // A parent waiting in vfork() shows state D in its own status file under /proc. Once the child
    // has ended the state changes, and once the thread has ended the file is gone and reads as
    // empty text; both give false.
    bool isInKernelWait() const
    {
        if (threadId == 0)
            return false;
        const auto status = juce::File ("/proc/self/task/" + juce::String (threadId) + "/status").loadFileAsString();
        return status.contains ("State:\tD");
    }

    // Kept out of line so that the function has a frame of its own, because the late-answer test
    // searches captured stacks for this name.
    __attribute__ ((noinline)) void waitForChild (int deafMilliseconds)
    {
        threadId = tamo::core::platform::currentThreadId();
        // Split so that the nanoseconds stay below one second: 300 ms gives 0 s and 300000000 ns,
        // 1500 ms gives 1 s and 500000000 ns. It is computed before vfork() because the child runs
        // in the parent's memory.
        const timespec pause{ deafMilliseconds / 1000, (deafMilliseconds % 1000) * 1000000L };
        const pid_t child = vfork();
        if (child == 0)
        {
            // Until it ends, the child borrows the parent's address space and stack, so it does
            // nothing but sleep. It leaves by _exit(), since exit() would run the parent's exit
            // handlers and flush its streams.
            nanosleep (&pause, nullptr);
            _exit (0);
        }
        // Reaps the child so that no zombie stays behind. When vfork() fails with -1 there is
        // nothing to wait for and the thread simply ends.
        if (child > 0)
            waitpid (child, nullptr, 0);
        // Leaves something to do after waitpid(), so that the call cannot become a tail call that
        // drops this function's frame from the stack.
        asm volatile("" ::: "memory");
    }

private:
    // Declared before the thread, because members are initialised in this order and the thread
    // writes the id as soon as it runs.
    std::atomic<unsigned long> threadId{ 0 };
    std::thread thread;
};
#endif

using tamo::core::Diagnostics;
using tamo::core::WatchdogSettings;
using tamo::plugins::hushwell::Processor;
using namespace std::chrono_literals;

struct LogLine
{
    unsigned long threadId = 0;
    std::string message;
};

bool startsWith (const std::string& text, const std::string& prefix) { return text.rfind (prefix, 0) == 0; }

// The watchdog's time in these tests; it moves only when a test assigns it. Atomic, so that
// another thread can read it through the clock callback meanwhile.
std::atomic<std::uint64_t> fakeNowMs{ 1000000 };

class WatchdogTest : public ::testing::Test
{
protected:
    // Runs before the first fixture object exists, so APPDATA already points at the temporary
    // folder when the fixture takes the Diagnostics instance. The folder must come first because
    // the variable needs its path.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<tamo::test::TempFolder>();
        appData = std::make_unique<tamo::test::ScopedAppData> (folder->get());
    }

    static void TearDownTestSuite()
    {
        // Restored before the folder is deleted, so that APPDATA does not name a folder that is
        // gone.
        appData.reset();
        folder.reset();
    }

    void SetUp() override
    {
        // The tests of the suite append to one log, so each remembers its length at the start and
        // ignores what lies before it.
        logStart = logSize();
        diagnostics.editorCount = 0;
        diagnostics.lastUiBeatMs = 0;
        diagnostics.lastAudioBeatMs = 0;
    }

    void TearDown() override
    {
        // Default settings take the fake clock out again. This happens here and not at the end of
        // a test because a failed ASSERT leaves the test early.
        diagnostics.setWatchdogSettings ({});
        diagnostics.editorCount = 0;
        diagnostics.lastUiBeatMs = 0;
    }

    static void useFakeClock (std::uint64_t checkPeriodMs)
    {
        WatchdogSettings settings;
        settings.checkPeriodMs = checkPeriodMs;
        settings.clock = [] { return fakeNowMs.load(); };
        Diagnostics::instance().setWatchdogSettings (settings);
    }

    static std::int64_t logSize() { return juce::File (Diagnostics::instance().getLogPath()).getSize(); }

    /** The lines written since the test began. */
    std::vector<LogLine> newLines() const
    {
        juce::MemoryBlock contents;
        juce::File (diagnostics.getLogPath()).loadFileAsData (contents);
        // Clamped so that a log shorter than at the start yields no text: with logStart 500 and
        // 200 bytes read, start is 200 and the length 0, where 200 - 500 would wrap to a huge
        // size.
        const auto start = static_cast<size_t> (std::min<std::int64_t> (logStart, (std::int64_t) contents.getSize()));
        const std::string text (static_cast<const char*> (contents.getData()) + start, contents.getSize() - start);

        std::vector<LogLine> lines;
        size_t begin = 0;
        // Only lines closed by a newline count. A line still being written is left out and turns
        // up whole on a later read.
        for (size_t end; (end = text.find ('\n', begin)) != std::string::npos; begin = end + 1)
        {
            const auto line = text.substr (begin, end - begin);
            const auto open = line.find ("[t");
            const auto close = line.find ("] ");
            if (open == std::string::npos || close == std::string::npos)
                continue;
            // In "x [t4711] watchdog stopped", open is 2 and close is 8, so the id is the 4
            // characters from 4 and the message starts at 10.
            lines.push_back ({ std::stoul (line.substr (open + 2, close - open - 2)), line.substr (close + 2) });
        }
        return lines;
    }

    int countLines (const std::string& prefix) const
    {
        const auto lines = newLines();
        return (int) std::count_if (lines.begin(), lines.end(),
                                    [&] (const LogLine& line) { return startsWith (line.message, prefix); });
    }

    std::optional<LogLine> findLine (const std::string& prefix) const
    {
        for (const auto& line : newLines())
            if (startsWith (line.message, prefix))
                return line;
        return std::nullopt;
    }

    // The deadline runs on the real clock, as the fake one stands still while waiting. More lines
    // than asked for also satisfy it, so tests that need an exact number call countLines()
    // afterwards.
    bool waitForLines (const std::string& prefix, int count) const
    {
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;)
        {
            if (countLines (prefix) >= count)
                return true;
            std::this_thread::sleep_for (2ms);
        }
        return false;
    }

    /** Returns once two more checks have finished: the second one surely saw what was set before. */
    void waitForFreshChecks() const
    {
        // A check may be under way and have read the old values already. If the counter stands at
        // 7, that check makes it 8, and only the one that makes it 9 is certain to have begun
        // after the call.
        const auto target = diagnostics.watchdogChecks.load() + 2;
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             diagnostics.watchdogChecks.load() < target && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for (1ms);
        // A failed ASSERT in a helper returns from the helper alone; the test is marked as failed
        // but carries on.
        ASSERT_GE (diagnostics.watchdogChecks.load(), target) << "the watchdog does not check";
    }

    /** The frame lines listed for a thread; empty when it has no listing. */
    std::vector<std::string> listingOf (unsigned long threadId) const
    {
        std::vector<std::string> frames;
        const auto lines = newLines();
        const auto header = "--- Stack Thread " + std::to_string (threadId) + " ---";
        // A listing ends at the first line not indented by four spaces. If several reports list
        // the same thread, their frames are joined in one result.
        for (auto line = lines.begin(); line != lines.end(); ++line)
            if (line->message == header)
                for (auto frame = line + 1; frame != lines.end() && startsWith (frame->message, "    "); ++frame)
                    frames.push_back (frame->message);
        return frames;
    }

    Diagnostics& diagnostics = Diagnostics::instance();
    std::int64_t logStart = 0;

    static inline std::unique_ptr<tamo::test::TempFolder> folder;
    static inline std::unique_ptr<tamo::test::ScopedAppData> appData;
};

#if defined(__linux__)
/** The dispositions of all real-time signals, to compare before and after. */
std::vector<std::pair<void*, int>> realTimeSignalActions()
{
    std::vector<std::pair<void*, int>> actions;
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    {
        struct sigaction action
        {
        };
        // With a null new action the call only reads the current one.
        sigaction (signalNumber, nullptr, &action);
        // The C library adds flags of its own when an action is set again; the handler is what counts.
        actions.emplace_back (reinterpret_cast<void*> (action.sa_sigaction), action.sa_flags & SA_SIGINFO);
    }
    return actions;
}

TEST_F (WatchdogTest, ReportsAFrozenUiWithTheStackOfEveryOtherThread)
{
    FrozenThread frozen;
    FrozenThread signalBlocking (true);
    // Taken before the processor exists, so that the comparison at the end spans the watchdog's
    // whole life.
    const auto signalsBefore = realTimeSignalActions();

    useFakeClock (10);
    auto processor = std::make_unique<Processor>();
    ASSERT_TRUE (waitForLines ("watchdog started", 1));
    const auto watchdogThreadId = findLine ("watchdog started")->threadId;

    // An open editor whose UI beat never came is not a freeze.
    diagnostics.editorCount = 1;
    fakeNowMs = 2000000;
    waitForFreshChecks();
    EXPECT_EQ (countLines ("!!! FREEZE DETECTED"), 0);

    const std::uint64_t beat = 2000000;
    diagnostics.lastUiBeatMs = beat;
    // Gives the audio beat an age of its own: at beat + 5001 it is 1001 ms old, the figure
    // expected in the freeze line.
    diagnostics.lastAudioBeatMs = beat + 4000;
    fakeNowMs = beat + 5000;
    waitForFreshChecks();
    EXPECT_EQ (countLines ("!!! FREEZE DETECTED"), 0) << "5000 ms is not yet a freeze";

    fakeNowMs = beat + 5001;
    // Waits for the closing line and not the opening one, so that the listings between them are
    // complete when they are read.
    ASSERT_TRUE (waitForLines ("!!! Freeze-Daten geschrieben", 1));
    EXPECT_TRUE (
        findLine ("!!! FREEZE DETECTED: UI-Thread seit 5001 ms ohne Herzschlag (Audio vor 1001 ms, Editoren 1)"));

    const auto frozenFrames = listingOf (frozen.getThreadId());
    ASSERT_FALSE (frozenFrames.empty()) << "no listing for the frozen thread";
    EXPECT_LE (frozenFrames.size(), 40u);
    EXPECT_TRUE (std::any_of (frozenFrames.begin(), frozenFrames.end(),
                              [] (const std::string& frame)
                              { return frame.find ("FrozenThread::standStillUntilReleased") != std::string::npos; }));
    // Takes the first word after the indent, up to the next space, and requires that it holds no
    // directory path.
    for (const auto& frame : frozenFrames)
        EXPECT_EQ (frame.substr (4, frame.find (' ', 4) - 4).find ('/'), std::string::npos) << frame;

    EXPECT_TRUE (listingOf (watchdogThreadId).empty()) << "the watchdog listed itself";
    EXPECT_TRUE (listingOf (signalBlocking.getThreadId()).empty()) << "a thread that cannot answer has no listing";
    EXPECT_EQ (countLines ("Minidump:"), 0);

    // Every line between the freeze line and its closing line belongs to a listing.
    bool inReport = false;
    for (const auto& line : newLines())
    {
        if (startsWith (line.message, "!!! FREEZE DETECTED"))
            inReport = true;
        else if (startsWith (line.message, "!!! Freeze-Daten geschrieben"))
            inReport = false;
        else if (inReport)
        {
            EXPECT_TRUE (startsWith (line.message, "--- Stack Thread ") || startsWith (line.message, "    "))
                << line.message;
        }
    }

    // The freeze goes on: the next report only after more than the spacing.
    fakeNowMs = beat + 5001 + 30000;
    waitForFreshChecks();
    EXPECT_EQ (countLines ("!!! FREEZE DETECTED"), 1);
    fakeNowMs = beat + 5001 + 30001;
    ASSERT_TRUE (waitForLines ("!!! Freeze-Daten geschrieben", 2));

    // Closing the last editor ends the reports, however long the freeze lasts.
    diagnostics.editorCount = 0;
    // Moved only after the editor count is zero; the other way round, a check in between could
    // still report.
    fakeNowMs = beat + 500000;
    waitForFreshChecks();
    EXPECT_EQ (countLines ("!!! FREEZE DETECTED"), 2);

    processor.reset();
    const auto lines = newLines();
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.back().message, "watchdog stopped");
    EXPECT_EQ (realTimeSignalActions(), signalsBefore) << "the capture signal was not given back";
}

TEST (StackCapture, SkipsAThreadThatDoesNotAnswerAndIgnoresItsLateAnswer)
{
    tamo::core::StackCapture capture;
    ASSERT_TRUE (capture.open());
    FrozenThread frozen;
    tamo::core::StackSymboliser symboliser;

    // True if any frame's symbol contains the name; the flag passed along sets the frames after
    // the first apart from it.
    const auto namesFrame = [&] (const tamo::core::ThreadStack& stack, const char* name)
    {
        for (size_t i = 0; i < stack.frames.size(); ++i)
            if (symboliser.describe (stack.frames[i], i > 0).symbol.find (name) != std::string::npos)
                return true;
        return false;
    };

    DeafForAWhileThread deaf (300);
    ASSERT_TRUE (deaf.isInKernelWait());

    tamo::core::ThreadStack stack;
    EXPECT_FALSE (capture.capture (deaf.getThreadId(), stack));

    // The deaf thread answers while later captures are going on: they must keep their own stacks.
    int capturesAfterWait = 0;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         capturesAfterWait < 20 && std::chrono::steady_clock::now() < deadline;)
    {
        // Read before the capture, so that only captures begun after the deaf thread's wait ended
        // count towards the 20.
        const bool waitIsOver = ! deaf.isInKernelWait();
        ASSERT_TRUE (capture.capture (frozen.getThreadId(), stack));
        ASSERT_EQ (stack.threadId, frozen.getThreadId());
        ASSERT_TRUE (namesFrame (stack, "standStillUntilReleased"));
        ASSERT_FALSE (namesFrame (stack, "waitForChild"));
        capturesAfterWait += waitIsOver ? 1 : 0;
    }
    EXPECT_EQ (capturesAfterWait, 20);
}

// Does nothing when called; being installed is enough to make a signal count as taken.
void occupySignal (int) {}

TEST_F (WatchdogTest, SaysSoInOneLineWhenNoSignalIsFreeAndLeavesTheHostsHandlersAlone)
{
    // One slot per signal with both ends included; SIGRTMIN is kept at index 0.
    std::vector<struct sigaction> saved (static_cast<size_t> (SIGRTMAX - SIGRTMIN + 1));
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    {
        struct sigaction hostAction
        {
        };
        hostAction.sa_handler = &occupySignal;
        sigaction (signalNumber, &hostAction, &saved[static_cast<size_t> (signalNumber - SIGRTMIN)]);
    }
    const auto hostActions = realTimeSignalActions();

    useFakeClock (10);
    auto processor = std::make_unique<Processor>();
    diagnostics.editorCount = 1;
    diagnostics.lastUiBeatMs = 3000000;
    fakeNowMs = 3000000 + 6000;
    ASSERT_TRUE (waitForLines ("!!! Freeze-Daten geschrieben", 1));
    // Stops the watchdog before the handlers are compared, so that changes made while stopping
    // would show as well.
    processor.reset();

    EXPECT_EQ (countLines ("--- no stack listings: no free real-time signal in this process ---"), 1);
    EXPECT_EQ (countLines ("--- Stack Thread"), 0);
    EXPECT_EQ (realTimeSignalActions(), hostActions);

    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaction (signalNumber, &saved[static_cast<size_t> (signalNumber - SIGRTMIN)], nullptr);
}
#endif

TEST_F (WatchdogTest, OneThreadForAllProcessorsStoppedPromptlyByTheLast)
{
    // With a period this long, only a stop that interrupts the wait lets the test end in time.
    WatchdogSettings settings;
    // No clock is set here, so the fake time plays no part.
    settings.checkPeriodMs = 60000;
    diagnostics.setWatchdogSettings (settings);

    auto first = std::make_unique<Processor>();
    auto second = std::make_unique<Processor>();
    ASSERT_TRUE (waitForLines ("watchdog started", 1));

    first.reset();
    EXPECT_EQ (countLines ("watchdog stopped"), 0);
    {
        // The thread object is shared state, so it is looked at under its mutex. Joinable means
        // that removing the first processor has not joined it.
        std::lock_guard<std::mutex> lock (diagnostics.watchdogMutex);
        EXPECT_TRUE (diagnostics.watchdogThread.joinable());
    }

    const auto stopStart = std::chrono::steady_clock::now();
    second.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - stopStart, 5s) << "stopping waited for the check period";
    // Read without waiting: the line must already be in the log when the last processor's
    // destructor returns.
    EXPECT_EQ (countLines ("watchdog stopped"), 1);
    EXPECT_EQ (newLines().back().message, "watchdog stopped");

    // A new first processor brings a new thread.
    auto third = std::make_unique<Processor>();
    ASSERT_TRUE (waitForLines ("watchdog started", 2));
    third.reset();
    EXPECT_EQ (countLines ("watchdog started"), 2);
    EXPECT_EQ (countLines ("watchdog stopped"), 2);
}
} // namespace
