#include "core/StackCapture.h"

#if defined(__linux__)
#    include <algorithm>
#    include <atomic>
#    include <cerrno>
#    include <chrono>
#    include <csignal>
#    include <cstdio>
#    include <cstdlib>
#    include <cstring>
#    include <cxxabi.h>
#    include <dirent.h>
#    include <dlfcn.h>
#    include <elf.h>
#    include <execinfo.h>
#    include <fcntl.h>
#    include <link.h>
#    include <map>
#    include <new>
#    include <pthread.h>
#    include <semaphore.h>
#    include <sys/syscall.h>
#    include <thread>
#    include <time.h>
#    include <ucontext.h>
#    include <unistd.h>
#elif defined(_WIN32)
#    include <cstdlib>
#    include <cstring>
#    include <cxxabi.h>
#    include <windows.h>
// After windows.h, which they need.
#    include <dbghelp.h>
#    include <tlhelp32.h>
#endif

namespace tamo::core
{
#if defined(__linux__)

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
namespace
{
/** A module as the dynamic loader placed it. */
struct LoadedModule
{
    std::string path;
    std::uintptr_t loadBias = 0; // added to the file's addresses
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
};

int collectModule (dl_phdr_info* info, size_t, void* data)
{
    auto& modules = *static_cast<std::vector<LoadedModule>*> (data);
    LoadedModule module;

    // The executable comes first and without a name.
    const bool isExecutable = modules.empty() && (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0');
    module.path = isExecutable ? "/proc/self/exe" : (info->dlpi_name != nullptr ? info->dlpi_name : "");
    module.loadBias = static_cast<std::uintptr_t> (info->dlpi_addr);

    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD)
        {
            const auto start = module.loadBias + static_cast<std::uintptr_t> (segment.p_vaddr);
            module.ranges.emplace_back (start, start + static_cast<std::uintptr_t> (segment.p_memsz));
        }
    }

    if (! module.path.empty())
        modules.push_back (std::move (module));
    return 0;
}

bool readExactly (int file, void* destination, size_t size, std::uint64_t position)
{
    auto* bytes = static_cast<char*> (destination);
    while (size > 0)
    {
        const auto done = ::pread (file, bytes, size, static_cast<off_t> (position));
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<size_t> (done);
        position += static_cast<std::uint64_t> (done);
    }
    return true;
}

/** The functions of one module's full symbol table (.symtab), sorted by address. */
struct ModuleFunctions
{
    struct Function
    {
        std::uintptr_t start = 0; // file address
        std::uintptr_t size = 0;
        std::uint32_t nameOffset = 0;
    };

    std::vector<Function> functions;
    std::string names;

    bool read (const std::string& path)
    {
        const int file = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return false;

        const bool ok = readFrom (file);
        ::close (file);
        return ok;
    }

    const Function* find (std::uintptr_t fileAddress) const
    {
        auto next = std::upper_bound (functions.begin(), functions.end(), fileAddress,
                                      [] (std::uintptr_t address, const Function& f) { return address < f.start; });
        if (next == functions.begin())
            return nullptr;

        const auto& candidate = *(next - 1);
        return fileAddress < candidate.start + std::max<std::uintptr_t> (candidate.size, 1) ? &candidate : nullptr;
    }

private:
    // Symbol tables larger than this are left alone: a report must not eat the host's memory.
    static constexpr std::uint64_t maxTableBytes = 256u * 1024u * 1024u;

    bool readFrom (int file)
    {
        ElfW (Ehdr) header{};
        if (! readExactly (file, &header, sizeof (header), 0) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0
            || header.e_ident[EI_CLASS] != (sizeof (void*) == 8 ? ELFCLASS64 : ELFCLASS32)
            || header.e_shentsize != sizeof (ElfW (Shdr)) || header.e_shnum == 0)
            return false;

        std::vector<ElfW (Shdr)> sections (header.e_shnum);
        if (! readExactly (file, sections.data(), sections.size() * sizeof (ElfW (Shdr)), header.e_shoff))
            return false;

        for (const auto& table : sections)
        {
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()
                || table.sh_entsize != sizeof (ElfW (Sym)))
                continue;

            const auto& strings = sections[table.sh_link];
            if (table.sh_size > maxTableBytes || strings.sh_size > maxTableBytes)
                return false;

            std::vector<ElfW (Sym)> symbols (table.sh_size / sizeof (ElfW (Sym)));
            names.resize (strings.sh_size);
            if (! readExactly (file, symbols.data(), symbols.size() * sizeof (ElfW (Sym)), table.sh_offset)
                || ! readExactly (file, names.data(), names.size(), strings.sh_offset))
                return false;
            names.push_back ('\0');

            for (const auto& symbol : symbols)
                if (ELF64_ST_TYPE (symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF && symbol.st_value != 0
                    && symbol.st_name < names.size())
                    functions.push_back ({ static_cast<std::uintptr_t> (symbol.st_value),
                                           static_cast<std::uintptr_t> (symbol.st_size), symbol.st_name });

            std::sort (functions.begin(), functions.end(),
                       [] (const Function& a, const Function& b) { return a.start < b.start; });
            return true;
        }
        return false;
    }
};
} // namespace

struct StackSymboliser::Cache
{
    bool modulesListed = false;
    std::vector<LoadedModule> modules;
    std::map<std::string, std::unique_ptr<ModuleFunctions>> functionsByPath;

    const LoadedModule* moduleAt (std::uintptr_t address)
    {
        if (! modulesListed)
        {
            ::dl_iterate_phdr (&collectModule, &modules);
            modulesListed = true;
        }

        for (const auto& module : modules)
            for (const auto& range : module.ranges)
                if (address >= range.first && address < range.second)
                    return &module;
        return nullptr;
    }

    const ModuleFunctions& functionsOf (const std::string& path)
    {
        auto& entry = functionsByPath[path];
        if (entry == nullptr)
        {
            entry = std::make_unique<ModuleFunctions>();
            if (! entry->read (path))
                entry->functions.clear();
        }
        return *entry;
    }
};

namespace
{
std::string demangle (const char* name)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle (name, nullptr, nullptr, &status);
    std::string result = (status == 0 && demangled != nullptr) ? demangled : name;
    std::free (demangled);
    return result;
}
} // namespace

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
    if (::dladdr (reinterpret_cast<void*> (lookupAddress), &info) == 0)
        return frame;

    if (info.dli_fname != nullptr && info.dli_fname[0] != '\0')
    {
        const char* slash = std::strrchr (info.dli_fname, '/');
        frame.module = slash != nullptr ? slash + 1 : info.dli_fname;
    }

    if (info.dli_sname != nullptr && info.dli_saddr != nullptr)
    {
        frame.symbol = demangle (info.dli_sname);
        frame.offset = address - reinterpret_cast<std::uintptr_t> (info.dli_saddr);
        return frame;
    }

    // Not exported: look in the module's full symbol table.
    if (const auto* module = cache->moduleAt (lookupAddress))
    {
        const auto& table = cache->functionsOf (module->path);
        if (const auto* function = table.find (lookupAddress - module->loadBias))
        {
            frame.symbol = demangle (table.names.c_str() + function->nameOffset);
            frame.offset = address - (function->start + module->loadBias);
        }
    }

    return frame;
}

// A minidump is a Windows format; Linux reports keep to the listings.
std::string StackCapture::writeMinidump (const std::string&, const std::string&) { return {}; }

#elif defined(_WIN32)

namespace
{
// dbghelp is single-threaded and keeps one session per process handle; only the watchdog thread
// uses it, between open() and close().
bool symbolsReady = false;

bool ensureSymbols() noexcept
{
    if (! symbolsReady)
    {
        SymSetOptions (SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
        symbolsReady = SymInitialize (GetCurrentProcess(), nullptr, TRUE) != FALSE;
    }
    return symbolsReady;
}

std::string demangle (const char* name)
{
    // MinGW modules carry Itanium-mangled names, which dbghelp does not undecorate.
    if (std::strncmp (name, "_Z", 2) != 0)
        return name;

    int status = 0;
    char* demangled = abi::__cxa_demangle (name, nullptr, nullptr, &status);
    std::string result = (status == 0 && demangled != nullptr) ? demangled : name;
    std::free (demangled);
    return result;
}
} // namespace

struct StackCapture::State
{
    bool open = false;
};

StackCapture::StackCapture()
    : state (std::make_unique<State>())
{
}

StackCapture::~StackCapture() { close(); }

bool StackCapture::isOpen() const noexcept { return state->open; }

const char* StackCapture::unavailableReason() noexcept
{
    return "--- no stack listings: the debug-help library did not start ---";
}

bool StackCapture::open()
{
    // The symbol handler itself starts at the first report, when it is needed.
    state->open = true;
    return true;
}

void StackCapture::close()
{
    if (! state->open)
        return;

    // The module may be unloaded after the last processor; a later one starts a fresh session.
    if (symbolsReady)
        SymCleanup (GetCurrentProcess());
    symbolsReady = false;
    state->open = false;
}

std::vector<unsigned long> StackCapture::listThreads()
{
    std::vector<unsigned long> threads;
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;

    const auto processId = GetCurrentProcessId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof (entry);
    for (auto more = Thread32First (snapshot, &entry); more != FALSE; more = Thread32Next (snapshot, &entry))
        if (entry.th32OwnerProcessID == processId)
            threads.push_back (static_cast<unsigned long> (entry.th32ThreadID));

    CloseHandle (snapshot);
    return threads;
}

bool StackCapture::capture (unsigned long threadId, ThreadStack& result)
{
    result.threadId = threadId;
    result.frames.clear();

    if (! state->open || ! ensureSymbols())
        return false;

    const auto thread = OpenThread (THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE,
                                    static_cast<DWORD> (threadId));
    if (thread == nullptr)
        return false;

    // Stopped only while its registers are read; nothing here may allocate, the thread might
    // hold the heap lock.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    bool haveContext = false;
    if (SuspendThread (thread) != static_cast<DWORD> (-1))
    {
        haveContext = GetThreadContext (thread, &context) != FALSE;
        ResumeThread (thread);
    }

    if (haveContext)
    {
        STACKFRAME64 frame{};
        frame.AddrPC.Offset = context.Rip;
        frame.AddrPC.Mode = AddrModeFlat;
        frame.AddrFrame.Offset = context.Rbp;
        frame.AddrFrame.Mode = AddrModeFlat;
        frame.AddrStack.Offset = context.Rsp;
        frame.AddrStack.Mode = AddrModeFlat;

        result.frames.reserve (maxFrames);
        while (static_cast<int> (result.frames.size()) < maxFrames
               && StackWalk64 (IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), thread, &frame, &context, nullptr,
                               SymFunctionTableAccess64, SymGetModuleBase64, nullptr)
                      != FALSE
               && frame.AddrPC.Offset != 0)
            result.frames.push_back (static_cast<std::uintptr_t> (frame.AddrPC.Offset));
    }

    CloseHandle (thread);
    return haveContext;
}

std::string StackCapture::writeMinidump (const std::string& folder, const std::string& productName)
{
    // Without a diagnostics folder the name would point at the root of the current drive.
    if (folder.empty())
        return {};

    const auto library = LoadLibraryA ("dbghelp.dll");
    if (library == nullptr)
        return {};

    using WriteDump = BOOL (WINAPI*) (HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                      PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
    const auto writeDump =
        reinterpret_cast<WriteDump> (reinterpret_cast<void (*)()> (GetProcAddress (library, "MiniDumpWriteDump")));

    std::string path;
    if (writeDump != nullptr)
    {
        path = folder + "\\freeze-" + productName + "-" + std::to_string (GetCurrentProcessId()) + "-"
               + std::to_string (GetTickCount64()) + ".dmp";

        const auto file =
            CreateFileA (path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
        {
            path.clear();
        }
        else
        {
            writeDump (GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithThreadInfo, nullptr, nullptr,
                       nullptr);
            CloseHandle (file);
        }
    }

    FreeLibrary (library);
    return path;
}

struct StackSymboliser::Cache
{
};

StackSymboliser::StackSymboliser() = default;

StackSymboliser::~StackSymboliser() = default;

StackFrameInfo StackSymboliser::describe (std::uintptr_t address, bool isReturnAddress)
{
    StackFrameInfo frame;
    frame.address = address;

    // A return address may already lie in the next function when a call ends its own.
    const auto lookupAddress = isReturnAddress && address > 0 ? address - 1 : address;

    HMODULE module = nullptr;
    if (GetModuleHandleExA (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR> (lookupAddress), &module)
        != FALSE)
    {
        char path[MAX_PATH] = {};
        const auto length = GetModuleFileNameA (module, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
        {
            const char* name = std::strrchr (path, '\\');
            frame.module = name != nullptr ? name + 1 : path;
        }
    }

    if (! ensureSymbols())
        return frame;

    alignas (SYMBOL_INFO) char buffer[sizeof (SYMBOL_INFO) + 256] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*> (buffer);
    symbol->SizeOfStruct = sizeof (SYMBOL_INFO);
    symbol->MaxNameLen = 255;
    DWORD64 displacement = 0;
    if (SymFromAddr (GetCurrentProcess(), lookupAddress, &displacement, symbol) != FALSE && symbol->Name[0] != '\0')
    {
        frame.symbol = demangle (symbol->Name);
        frame.offset = address - symbol->Address;
    }

    return frame;
}

#else

// Other systems: no stacks are captured.

struct StackCapture::State
{
};

StackCapture::StackCapture() = default;

StackCapture::~StackCapture() { close(); }

bool StackCapture::isOpen() const noexcept { return false; }

const char* StackCapture::unavailableReason() noexcept { return "--- no stack listings on this system ---"; }

bool StackCapture::open() { return false; }

void StackCapture::close() {}

std::vector<unsigned long> StackCapture::listThreads() { return {}; }

bool StackCapture::capture (unsigned long threadId, ThreadStack& result)
{
    result.threadId = threadId;
    result.frames.clear();
    return false;
}

std::string StackCapture::writeMinidump (const std::string&, const std::string&) { return {}; }

struct StackSymboliser::Cache
{
};

StackSymboliser::StackSymboliser() = default;

StackSymboliser::~StackSymboliser() = default;

StackFrameInfo StackSymboliser::describe (std::uintptr_t address, bool)
{
    StackFrameInfo frame;
    frame.address = address;
    return frame;
}

#endif
} // namespace tamo::core
