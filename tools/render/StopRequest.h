#pragma once

#include <atomic>

namespace tamo::tools
{
/** Turns Ctrl-C (SIGINT) and SIGTERM into a flag that renders check between blocks, so that they
    end cleanly: their temporaries are removed and finished files kept. Restores the previous
    handlers when it goes. One at a time. */
class StopRequest
{
public:
    StopRequest();
    ~StopRequest();

    /** The flag renders watch (RenderOptions::stop). */
    const std::atomic<bool>& flag() const noexcept;
    bool requested() const noexcept { return flag().load(); }
    /** The signal that asked for the stop; 0 while none did. */
    int signalNumber() const noexcept;
    /** The exit status a stopped run ends with: 128 + the signal's number. */
    int exitStatus() const noexcept { return 128 + signalNumber(); }

    StopRequest (const StopRequest&) = delete;
    StopRequest& operator= (const StopRequest&) = delete;

private:
    using Handler = void (*) (int);
    Handler previousInterrupt = nullptr, previousTerminate = nullptr;
};
} // namespace tamo::tools
