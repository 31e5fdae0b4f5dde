// The Linux side of StackCapture and StackSymboliser: stacks asked for with a real-time signal,
// named through the dynamic loader and, for hidden symbols, the module's own symbol table.
#include "core/StackCapture.h"

#if defined(__linux__)
#    include "core/ElfSymbolTable.h"
#    include "core/SymbolNames.h"

#    include <algorithm>
#    include <atomic>
#    include <cerrno>
#    include <chrono>
#    include <csignal>
#    include <cstdio>
#    include <cstdlib>
#    include <cstring>
#    include <ctime>
#    include <dirent.h>
#    include <dlfcn.h>
#    include <execinfo.h>
#    include <map>
#    include <new>
#    include <pthread.h>
#    include <semaphore.h>
#    include <sys/syscall.h>
#    include <thread>
#    include <ucontext.h>
#    include <unistd.h>

namespace tamo::core
{
namespace
{
// The handler's frames and the signal trampoline sit on top of the interrupted ones.
constexpr int rawFrameCapacity = StackCapture::maxFrames + 16;

/** Where the signal handler leaves its answer. It must be reachable without any lookup from inside
    the handler, hence one static slot for the process; open() lets only one StackCapture use it. */
struct CaptureSlot
{
    std::atomic<unsigned> awaitedRequest{ 0 }; // 0: nobody waits for an answer
    std::atomic<int> handlersRunning{ 0 };
    void* frames[StackCapture::maxFrames]{};
    int numFrames = 0;
    sem_t answered{};
};

CaptureSlot captureSlot;
std::atomic<bool> captureSlotTaken{ false };

static_assert (std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
               "the signal handler may only use lock-free atomics");

std::uintptr_t interruptedAddress (void* context) noexcept
{
    const auto* userContext = static_cast<const ucontext_t*> (context);
#    if defined(__x86_64__)
    return static_cast<std::uintptr_t> (userContext->uc_mcontext.gregs[REG_RIP]);
#    elif defined(__i386__)
    return static_cast<std::uintptr_t> (userContext->uc_mcontext.gregs[REG_EIP]);
#    elif defined(__aarch64__)
    return static_cast<std::uintptr_t> (userContext->uc_mcontext.pc);
#    else
    (void) userContext;
    return 0;
#    endif
}

/** Index of the interrupted instruction in a backtrace taken inside the handler. */
int firstInterruptedFrame (void* const* frames, int count, void* context) noexcept
{
    const auto address = interruptedAddress (context);
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<std::uintptr_t> (frames[i]) == address)
            return i;

    // Unknown machine: skip the handler and the signal trampoline.
    return count > 2 ? 2 : count;
}

/** Runs on the interrupted thread: async-signal-safe only (no allocation, no locks). backtrace()
    qualifies once open() has called it: its unwinder is loaded then, and it finds the unwind tables
    without taking the loader's lock (_dl_find_object, glibc 2.35 and GCC 12 on). */
void answerCaptureRequest (int, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    captureSlot.handlersRunning.fetch_add (1);

    const auto request = static_cast<unsigned> (info->si_value.sival_int);
    if (info->si_code == SI_QUEUE && info->si_pid == ::getpid() && request != 0
        && captureSlot.awaitedRequest.load() == request)
    {
        void* frames[rawFrameCapacity];
        const int count = ::backtrace (frames, rawFrameCapacity);
        const int first = firstInterruptedFrame (frames, count, context);

        // Claiming the request makes a late answer to an abandoned one harmless.
        auto expected = request;
        if (captureSlot.awaitedRequest.compare_exchange_strong (expected, 0u))
        {
            int numFrames = 0;
            for (int i = first; i < count && numFrames < StackCapture::maxFrames; ++i)
                captureSlot.frames[numFrames++] = frames[i];

            captureSlot.numFrames = numFrames;
            ::sem_post (&captureSlot.answered);
        }
    }

    captureSlot.handlersRunning.fetch_sub (1);
    errno = savedErrno;
}

bool isOurHandler (const struct sigaction& action) noexcept
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &answerCaptureRequest;
}

bool isDefaultAction (const struct sigaction& action) noexcept
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

/** Whether a thread's signal mask holds a signal at the moment. */
bool signalMaskHolds (unsigned long threadId, int signalNumber)
{
    char path[64];
    std::snprintf (path, sizeof (path), "/proc/self/task/%lu/status", threadId);
    std::FILE* file = std::fopen (path, "r");
    if (file == nullptr)
        return false;

    bool blocked = false;
    char line[256];
    while (std::fgets (line, sizeof (line), file) != nullptr)
    {
        if (std::strncmp (line, "SigBlk:", 7) == 0)
        {
            const auto mask = std::strtoull (line + 7, nullptr, 16);
            blocked = ((mask >> (signalNumber - 1)) & 1u) != 0;
            break;
        }
    }

    std::fclose (file);
    return blocked;
}

/** Whether a thread blocks a signal; it would keep a request pending instead of answering it, or
    take it with sigwait as one of its own. A thread still returning from the handler of the last
    request blocks the signal for a moment, hence the second look. */
bool threadBlocksSignal (unsigned long threadId, int signalNumber)
{
    if (! signalMaskHolds (threadId, signalNumber))
        return false;

    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return signalMaskHolds (threadId, signalNumber);
}

bool waitForAnswer (int timeoutMs) noexcept
{
    timespec deadline{};
    ::clock_gettime (CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long> (timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }

    for (;;)
    {
        if (::sem_timedwait (&captureSlot.answered, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
} // namespace

struct StackCapture::State
{
    int signalNumber = 0;
    struct sigaction previousAction
    {
    };
    unsigned lastRequest = 0;
    bool broken = false; // an answer got stuck half-written: the slot cannot be trusted any more
};

StackCapture::StackCapture() = default;

StackCapture::~StackCapture() { close(); }

bool StackCapture::isOpen() const noexcept { return state != nullptr; }

const char* StackCapture::unavailableReason() noexcept
{
    return "--- no stack listings: no free real-time signal in this process ---";
}

bool StackCapture::open()
{
    if (state != nullptr)
        return true;

    auto newState = std::unique_ptr<State> (new (std::nothrow) State());
    if (newState == nullptr || captureSlotTaken.exchange (true))
        return false;

    // The unwinder loads its library and allocates on first use; do that here, not in the handler.
    void* warmUp[4];
    ::backtrace (warmUp, 4);

    // A signal this thread blocks is probably consumed with sigwait by the host: leave it alone.
    sigset_t ownMask;
    ::pthread_sigmask (SIG_BLOCK, nullptr, &ownMask);

    struct sigaction ourAction
    {
    };
    ourAction.sa_sigaction = &answerCaptureRequest;
    ourAction.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset (&ourAction.sa_mask);

    // From the top down: libraries that take real-time signals tend to take the lowest ones.
    for (int signalNumber = SIGRTMAX; signalNumber >= SIGRTMIN; --signalNumber)
    {
        struct sigaction current
        {
        };
        if (::sigaction (signalNumber, nullptr, &current) != 0 || ! isDefaultAction (current)
            || sigismember (&ownMask, signalNumber) == 1)
            continue;

        struct sigaction replaced
        {
        };
        if (::sigaction (signalNumber, &ourAction, &replaced) != 0)
            continue;

        if (! isDefaultAction (replaced))
        {
            // Someone took it in the meantime: give it back.
            ::sigaction (signalNumber, &replaced, nullptr);
            continue;
        }

        ::sem_init (&captureSlot.answered, 0, 0);
        captureSlot.awaitedRequest.store (0);
        state = std::move (newState);
        state->signalNumber = signalNumber;
        state->previousAction = replaced;
        return true;
    }

    captureSlotTaken.store (false);
    return false;
}

void StackCapture::close()
{
    if (state == nullptr)
        return;

    captureSlot.awaitedRequest.store (0);
    const int signalNumber = state->signalNumber;

    struct sigaction current
    {
    };
    const bool stillOurs = ::sigaction (signalNumber, nullptr, &current) == 0 && isOurHandler (current);
    if (stillOurs)
    {
        // Ignoring discards requests still pending on threads that block the signal for the
        // moment; with the default action restored at once they would end the process.
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset (&ignore.sa_mask);
        ::sigaction (signalNumber, &ignore, nullptr);
    }

    // A handler that is still running must finish before its slot goes away.
    for (int i = 0; i < 1000 && captureSlot.handlersRunning.load() != 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Put back what was there, unless the host has changed the signal since.
    if (stillOurs && ::sigaction (signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0
        && current.sa_handler == SIG_IGN)
        ::sigaction (signalNumber, &state->previousAction, nullptr);

    ::sem_destroy (&captureSlot.answered);
    state.reset();
    captureSlotTaken.store (false);
}

std::vector<unsigned long> StackCapture::listThreads()
{
    std::vector<unsigned long> threadIds;

    if (DIR* tasks = ::opendir ("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir (tasks))
        {
            char* end = nullptr;
            const auto id = std::strtoul (entry->d_name, &end, 10);
            if (id != 0 && end != entry->d_name && *end == '\0')
                threadIds.push_back (id);
        }
        ::closedir (tasks);
    }

    return threadIds;
}

bool StackCapture::capture (unsigned long threadId, ThreadStack& result)
{
    result.threadId = threadId;
    result.frames.clear();

    if (state == nullptr || state->broken || threadBlocksSignal (threadId, state->signalNumber))
        return false;

    // Answers to earlier, abandoned requests may have left the semaphore raised.
    while (::sem_trywait (&captureSlot.answered) == 0)
    {
    }

    if (++state->lastRequest > 0x7fffffffu)
        state->lastRequest = 1;
    const unsigned request = state->lastRequest;

    captureSlot.numFrames = 0;
    captureSlot.awaitedRequest.store (request);

    siginfo_t info{};
    info.si_signo = state->signalNumber;
    info.si_code = SI_QUEUE;
    info.si_pid = ::getpid();
    info.si_uid = ::getuid();
    info.si_value.sival_int = static_cast<int> (request);

    if (::syscall (SYS_rt_tgsigqueueinfo, ::getpid(), static_cast<pid_t> (threadId), state->signalNumber, &info) != 0)
    {
        captureSlot.awaitedRequest.store (0); // the thread has ended
        return false;
    }

    if (! waitForAnswer (answerTimeoutMs))
    {
        auto expected = request;
        if (captureSlot.awaitedRequest.compare_exchange_strong (expected, 0u))
            return false; // no answer; a late one finds nobody waiting and writes nothing

        // The handler claimed the request just now and is copying its frames.
        if (! waitForAnswer (1000))
        {
            state->broken = true;
            return false;
        }
    }

    for (int i = 0; i < captureSlot.numFrames; ++i)
        result.frames.push_back (reinterpret_cast<std::uintptr_t> (captureSlot.frames[i]));

    return ! result.frames.empty();
}

//==============================================================================
struct StackSymboliser::Cache
{
    bool modulesListed = false;
    std::vector<LoadedModule> modules;
    std::map<std::string, std::unique_ptr<ElfFunctionTable>> functionsByPath;

    const LoadedModule* moduleAt (std::uintptr_t address)
    {
        if (! modulesListed)
        {
            modules = listLoadedModules();
            modulesListed = true;
        }

        for (const auto& module : modules)
            for (const auto& range : module.ranges)
                if (address >= range.first && address < range.second)
                    return &module;
        return nullptr;
    }

    const ElfFunctionTable& functionsOf (const std::string& path)
    {
        auto& entry = functionsByPath[path];
        if (entry == nullptr)
        {
            entry = std::make_unique<ElfFunctionTable>();
            entry->read (path);
        }
        return *entry;
    }
};

StackSymboliser::StackSymboliser()
    : cache (std::make_unique<Cache>())
{
}

StackSymboliser::~StackSymboliser() = default;

StackFrameInfo StackSymboliser::describe (std::uintptr_t address, bool isReturnAddress)
{
    StackFrameInfo frame;
    frame.address = address;

    const auto lookupAddress = isReturnAddress && address > 0 ? address - 1 : address;
    Dl_info info{};
    // The captured frames are plain addresses; dladdr wants them as pointers.
    if (::dladdr (reinterpret_cast<void*> (lookupAddress), &info) == 0) // NOLINT(performance-no-int-to-ptr)
        return frame;

    if (info.dli_fname != nullptr && info.dli_fname[0] != '\0')
    {
        const char* slash = std::strrchr (info.dli_fname, '/');
        frame.module = slash != nullptr ? slash + 1 : info.dli_fname;
    }

    if (info.dli_sname != nullptr && info.dli_saddr != nullptr)
    {
        frame.symbol = demangleSymbolName (info.dli_sname);
        frame.offset = address - reinterpret_cast<std::uintptr_t> (info.dli_saddr);
        return frame;
    }

    // Not exported: look in the module's full symbol table.
    if (const auto* module = cache->moduleAt (lookupAddress))
    {
        const auto& table = cache->functionsOf (module->path);
        if (const auto* function = table.find (lookupAddress - module->loadBias))
        {
            frame.symbol = demangleSymbolName (table.nameOf (*function));
            frame.offset = address - (function->start + module->loadBias);
        }
    }

    return frame;
}
// A minidump is a Windows format; Linux reports keep to the listings.
std::string StackCapture::writeMinidump (const std::string&, const std::string&) { return {}; }
} // namespace tamo::core
#endif
