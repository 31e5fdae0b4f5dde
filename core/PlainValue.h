#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tamo::core
{
/** A parameter's value in its own units (Hz, dB, 0/1), read from the parameter itself: an atomic
    load, which sees a value stored on the audio thread at once, before any listener has been told
    of it. A missing parameter reads 0. */
class PlainValue
{
public:
    PlainValue() = default;
    explicit PlainValue (juce::AudioProcessorParameter* parameter) noexcept
        : floating (dynamic_cast<juce::AudioParameterFloat*> (parameter))
        , toggle (dynamic_cast<juce::AudioParameterBool*> (parameter))
    {
    }

    /** The order is the parameter's own (its atomic is read sequentially consistent). */
    float load (std::memory_order = std::memory_order_seq_cst) const noexcept
    {
        if (floating != nullptr)
            return floating->get();
        if (toggle != nullptr)
            return toggle->get() ? 1.0f : 0.0f;
        return 0.0f;
    }

private:
    juce::AudioParameterFloat* floating = nullptr;
    juce::AudioParameterBool* toggle = nullptr;
};
} // namespace tamo::core
