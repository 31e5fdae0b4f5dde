#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamo::core
{
/** The return addresses of one thread, innermost first; the first one is where the thread was. */
struct ThreadStack
{
    unsigned long threadId = 0;
    std::vector<std::uintptr_t> frames;
};

/** One stack frame in readable form. */
struct StackFrameInfo
{
    std::string module = "?"; // file name of the module without its folder
    std::string symbol;       // empty when no symbol was found
    std::uint64_t offset = 0; // from the start of the symbol
    std::uint64_t address = 0;
};

/** Reads the call stacks of the other threads of this process, for the freeze watchdog.

    On Linux a thread is asked through a real-time signal that nobody else in the process uses;
    its handler only copies return addresses into preallocated memory, and everything else
    (listing threads, symbol names) runs on the calling thread. On Windows a thread is suspended
    just long enough to read its registers and its stack is walked with the debug-help library.
    At most one StackCapture can be open in the process at a time.
*/
class StackCapture
{
public:
    static constexpr int maxFrames = 40;

    /** How long a thread may take to answer before it is skipped. */
    static constexpr int answerTimeoutMs = 100;

    StackCapture();
    ~StackCapture();

    StackCapture (const StackCapture&) = delete;
    StackCapture& operator= (const StackCapture&) = delete;

    /** Prepares capturing (claims a free signal, warms up the unwinder); false when that is impossible. */
    bool open();

    /** Gives back everything open() took, as it was found; does nothing when not open. */
    void close();

    bool isOpen() const noexcept;

    /** One line for the log that says why no stacks can be listed. */
    static const char* unavailableReason() noexcept;

    /** The ids of all threads of this process. */
    static std::vector<unsigned long> listThreads();

    /** Reads the stack of another thread of this process; false when it did not answer in time. */
    bool capture (unsigned long threadId, ThreadStack& result);

    /** Writes a minidump of this process into the folder as freeze-<product>-<pid>-<tick>.dmp (Windows only).
        Returns its path, or an empty string when none was written. */
    static std::string writeMinidump (const std::string& folder, const std::string& productName);

private:
    struct State;
    std::unique_ptr<State> state;
};

/** Turns captured addresses into module, symbol and offset.

    Where a module does not export the function that holds an address (a plug-in built with hidden
    symbols, an executable), its full symbol table is read from the file, if it has one. What it
    reads stays cached, so keep one only for the listings of one report.
*/
class StackSymboliser
{
public:
    StackSymboliser();
    ~StackSymboliser();

    StackSymboliser (const StackSymboliser&) = delete;
    StackSymboliser& operator= (const StackSymboliser&) = delete;

    /** A return address is looked up one byte back, inside its call. */
    StackFrameInfo describe (std::uintptr_t address, bool isReturnAddress);

private:
    struct Cache;
    std::unique_ptr<Cache> cache;
};
} // namespace tamo::core
