/*
 * Carries parameter changes from the audio thread to the listeners. The audio side stores the
 * value, marks the parameter and raises one shared flag, without taking a lock. The reading side
 * goes through Schedule, whose timer, posted update and direct deliver() call tellMarked() under
 * one mutex, so deliveries never overlap and detach() cannot return in the middle of one.
 */
#include "core/ParameterChangeRelay.h"

#include <mutex>

namespace tamo::core
{
class ParameterChangeRelay::Schedule final : private ExitSafeTimer, private juce::AsyncUpdater
{
public:
    explicit Schedule (ParameterChangeRelay& relayToTell)
        : relay (&relayToTell)
    {
    }

    ~Schedule() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    void start()
    {
        const std::lock_guard<std::mutex> guard (lock);
        active = true;
        startTimer (busyIntervalMs);
    }

    void stop()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            active = false;
            // A tick already waiting for the lock finds active false and returns without starting
            // the timer again.
            stopTimer();
        }
        triggerAsyncUpdate(); // what the last blocks changed
    }

    bool deliver()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return relay != nullptr && relay->tellMarked();
    }

    /** Waits for a delivery under way; the callbacks that come after tell no one. */
    void detach()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            relay = nullptr;
            active = false;
        }
        stopTimer();
        cancelPendingUpdate();
    }

private:
    void onTimer() override
    {
        // Under the lock, so that a stop or detach on another thread is never undone here.
        const std::lock_guard<std::mutex> guard (lock);
        if (relay == nullptr || ! active)
            return;
        const bool delivered = relay->tellMarked();
        // Without changes the interval grows by 33 ms a look: 33, 66, 99 and so on to 231, then
        // 250, where 264 is capped. One delivery brings it back to 33.
        const auto interval =
            delivered ? busyIntervalMs : juce::jmin (quietIntervalMs, getTimerInterval() + busyIntervalMs);
        if (interval != getTimerInterval())
            startTimer (interval);
    }

    void handleAsyncUpdate() override { deliver(); }

    // Held while the listeners run and not recursive, so a listener must not call start, stop or
    // deliver on the same thread.
    std::mutex lock;
    ParameterChangeRelay* relay;
    bool active = false;
};

// The count is taken once, so the processor must have all its parameters by now.
ParameterChangeRelay::ParameterChangeRelay (juce::AudioProcessor& processor)
    : parameters (processor.getParameters())
    , count (parameters.size())
    , marked (std::make_unique<std::atomic<bool>[]> (static_cast<std::size_t> (count)))
    , schedule (std::make_shared<Schedule> (*this))
{
    for (int i = 0; i < count; ++i)
        marked[static_cast<std::size_t> (i)] = false;
}

ParameterChangeRelay::~ParameterChangeRelay()
{
    schedule->detach();
    // A callback the message thread has already picked may still be on its way into the schedule.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && ! messages->isThisTheMessageThread())
        juce::MessageManager::callAsync ([last = std::move (schedule)] {});
}

void ParameterChangeRelay::set (int index, float normalised) noexcept
{
    if (index < 0 || index >= count)
        return;
    auto& parameter = *parameters.getUnchecked (index);
    if (parameter.getValue() == normalised)
        return;
    parameter.setValue (normalised);
    // The mark must come before anyMarked: the other way round, a delivery could clear the flag,
    // find no mark and leave this one waiting for a later change.
    marked[static_cast<std::size_t> (index)].store (true, std::memory_order_release);
    anyMarked.store (true, std::memory_order_release);
}

void ParameterChangeRelay::start() { schedule->start(); }

void ParameterChangeRelay::stop() { schedule->stop(); }

bool ParameterChangeRelay::deliver() { return schedule->deliver(); }

bool ParameterChangeRelay::tellMarked()
{
    if (! anyMarked.exchange (false, std::memory_order_acq_rel))
        return false;
    const auto tell = [this]
    {
        for (int i = 0; i < count; ++i)
            if (marked[static_cast<std::size_t> (i)].exchange (false, std::memory_order_acq_rel))
            {
                // The mark is cleared before the value is read, so a change landing in between is
                // marked and told again, not lost.
                auto& parameter = *parameters.getUnchecked (i);
                parameter.sendValueChangedMessageToListeners (parameter.getValue());
            }
    };
    if (aroundDelivery)
        aroundDelivery (tell);
    else
        tell();
    return true;
}
} // namespace tamo::core
