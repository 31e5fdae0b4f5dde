#include "core/ParameterChangeRelay.h"

namespace tamo::core
{
ParameterChangeRelay::ParameterChangeRelay (juce::AudioProcessor& processor)
    : parameters (processor.getParameters())
    , count (parameters.size())
    , marked (std::make_unique<std::atomic<bool>[]> (static_cast<std::size_t> (count)))
{
    for (int i = 0; i < count; ++i)
        marked[static_cast<std::size_t> (i)] = false;
}

ParameterChangeRelay::~ParameterChangeRelay()
{
    stopTimer();
    cancelPendingUpdate();
}

void ParameterChangeRelay::set (int index, float normalised) noexcept
{
    if (index < 0 || index >= count)
        return;
    auto& parameter = *parameters.getUnchecked (index);
    if (parameter.getValue() == normalised)
        return;
    parameter.setValue (normalised);
    marked[static_cast<std::size_t> (index)].store (true, std::memory_order_release);
    anyMarked.store (true, std::memory_order_release);
}

void ParameterChangeRelay::start() { startTimer (busyIntervalMs); }

void ParameterChangeRelay::onTimer()
{
    const bool delivered = deliver();
    const auto interval =
        delivered ? busyIntervalMs : juce::jmin (quietIntervalMs, getTimerInterval() + busyIntervalMs);
    if (interval != getTimerInterval())
        startTimer (interval);
}

void ParameterChangeRelay::stop()
{
    stopTimer();
    triggerAsyncUpdate(); // what the last blocks changed
}

bool ParameterChangeRelay::deliver()
{
    if (! anyMarked.exchange (false, std::memory_order_acq_rel))
        return false;
    const auto tell = [this]
    {
        for (int i = 0; i < count; ++i)
            if (marked[static_cast<std::size_t> (i)].exchange (false, std::memory_order_acq_rel))
            {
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
