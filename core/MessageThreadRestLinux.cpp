// MessageThreadRest on Linux (MessageThreadRest.h says why).
#include "core/MessageThreadRest.h"

#if defined(__linux__)
#    include <juce_events/juce_events.h>
#    include <juce_events/native/juce_linux_EventLoopInternal.h>

#    include <atomic>
#    include <cstdint>
#    include <mutex>
#    include <poll.h>
#    include <sys/eventfd.h>
#    include <sys/timerfd.h>
#    include <unistd.h>
#    include <vector>

namespace tamo::core
{
namespace
{
/** The thread JUCE's plug-in wrappers run messages on when no host loop does. */
bool onFrameworkMessageThread()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->getThreadName() == "JUCE Plugin Message Thread";
}

void signal (int fd) noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
}

void drain (int fd) noexcept
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto wasRead = ::read (fd, &count, sizeof (count));
}

void setTimer (int fd, int seconds) noexcept
{
    itimerspec timing{};
    timing.it_value.tv_sec = seconds;
    timing.it_interval.tv_sec = seconds;
    ::timerfd_settime (fd, 0, &timing, nullptr);
}

/** The descriptors and what their callbacks do. The framework's run loop holds the callbacks, and
    through them this, until it has called the last one it picked. */
class Rest final : private juce::Thread::Listener
{
public:
    Rest()
        : gate (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
        , wake (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
        , probe (::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (usable())
            signal (gate); // ready until a host's loop is seen
    }

    ~Rest() override
    {
        for (int fd : { gate, wake, probe })
            if (fd >= 0)
                ::close (fd);
    }

    Rest (const Rest&) = delete;
    Rest& operator= (const Rest&) = delete;

    bool usable() const noexcept { return gate >= 0 && wake >= 0 && probe >= 0; }

    void gateReady()
    {
        if (closing)
            return;
        if (! onFrameworkMessageThread())
        {
            // A host's loop dispatches: not ready for it again; the probe looks for the
            // framework's thread coming back.
            drain (gate);
            setTimer (probe, 1);
            return;
        }
        rest();
    }

    void probeFired()
    {
        drain (probe);
        if (closing || ! onFrameworkMessageThread())
            return;
        setTimer (probe, 0);
        signal (gate);
    }

    /** The set of the framework's descriptors changed, or this is going away: a rest under way
        ends and the next one looks again. */
    void interrupt (bool forGood) noexcept
    {
        if (forGood)
            closing = true;
        signal (wake);
    }

    const int gate, wake, probe;

private:
    /** Waits until a descriptor of the framework's has something, the set of them changes, or
        the thread is told to stop. */
    void rest()
    {
        auto* thread = juce::Thread::getCurrentThread();
        thread->addListener (this);
        if (! thread->threadShouldExit() && ! closing)
        {
            std::vector<pollfd> descriptors{ { wake, POLLIN, 0 } };
            for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                if (fd != gate && fd != probe)
                    descriptors.push_back ({ fd, POLLIN, 0 });
            ::poll (descriptors.data(), static_cast<nfds_t> (descriptors.size()), -1);
            drain (wake);
        }
        thread->removeListener (this);
    }

    void exitSignalSent() override { signal (wake); }

    std::atomic<bool> closing{ false };
};

/** The rest installed in the framework's run loop for as long as someone holds it. */
class Installation final : private juce::LinuxEventLoopInternal::Listener
{
public:
    Installation()
        : state (std::make_shared<Rest>())
    {
        if (! state->usable())
            return;
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        juce::LinuxEventLoop::registerFdCallback (state->gate, [rest = state] (int) { rest->gateReady(); });
        juce::LinuxEventLoop::registerFdCallback (state->probe, [rest = state] (int) { rest->probeFired(); });
        installed = true;
    }

    ~Installation() override
    {
        if (! installed)
            return;
        state->interrupt (true);
        juce::LinuxEventLoop::unregisterFdCallback (state->gate);
        juce::LinuxEventLoop::unregisterFdCallback (state->probe);
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

    Installation (const Installation&) = delete;
    Installation& operator= (const Installation&) = delete;

private:
    void fdCallbacksChanged() override { state->interrupt (false); }

    std::shared_ptr<Rest> state;
    bool installed = false;
};

std::mutex holdLock;
std::weak_ptr<Installation> current;
} // namespace

std::shared_ptr<void> MessageThreadRest::hold()
{
    const std::lock_guard<std::mutex> guard (holdLock);
    if (auto existing = current.lock())
        return existing;
    auto made = std::make_shared<Installation>();
    current = made;
    return made;
}
} // namespace tamo::core
#endif
