// The Windows side of StackCapture and StackSymboliser: threads suspended for their registers,
// stacks walked and named through the debug-help library, minidumps written beside the log.
#include "core/StackCapture.h"

#if defined(_WIN32)
#    include "core/SymbolNames.h"

#    include <cstdlib>
#    include <cstring>
#    include <windows.h>

#    include <dbghelp.h>
#    include <tlhelp32.h>

namespace tamo::core
{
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
        frame.symbol = demangleSymbolName (symbol->Name);
        frame.offset = address - symbol->Address;
    }

    return frame;
}
} // namespace tamo::core
#endif
