// StackCapture where neither the Linux nor the Windows way exists: no listings, no minidumps.
#include "core/StackCapture.h"

#if ! defined(__linux__) && ! defined(_WIN32)
namespace tamo::core
{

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
} // namespace tamo::core
#endif
