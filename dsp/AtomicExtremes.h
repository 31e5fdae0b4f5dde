#pragma once

#include <atomic>

namespace tamo::dsp
{
/** Lock-free hand-over helpers: the audio side only raises (or lowers) a value, the reader
    takes it with exchange, so no extreme between two reads is lost. */
inline void raiseToMaximum (std::atomic<float>& target, float value) noexcept
{
    float current = target.load (std::memory_order_relaxed);
    while (current < value
           && ! target.compare_exchange_weak (current, value, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

inline void lowerToMinimum (std::atomic<float>& target, float value) noexcept
{
    float current = target.load (std::memory_order_relaxed);
    while (current > value
           && ! target.compare_exchange_weak (current, value, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}
} // namespace tamo::dsp
