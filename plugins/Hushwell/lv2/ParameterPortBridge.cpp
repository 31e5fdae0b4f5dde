#include "plugins/Hushwell/lv2/ParameterPortBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace tamo::plugins::hushwell::lv2
{
namespace
{
constexpr float noValue = std::numeric_limits<float>::quiet_NaN();

bool near (float a, float b, float tolerance) noexcept { return std::abs (a - b) <= tolerance; }
} // namespace

ParameterPortBridge::ParameterPortBridge (juce::AudioProcessor& processor)
    : count (static_cast<std::size_t> (processor.getParameters().size()))
    , channels (std::make_unique<Channel[]> (count))
    , relay (processor)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        auto& channel = channels[i];
        channel.parameter = processor.getParameters()[static_cast<int> (i)];
        channel.ranged = dynamic_cast<const juce::RangedAudioParameter*> (channel.parameter);
        // Hosts keep port values as floats and may pass them through doubles: a value is the same
        // when it is within a millionth of the parameter's span.
        const auto low = plainValue (channel, 0.0f);
        const auto high = plainValue (channel, 1.0f);
        channel.tolerance = std::abs (high - low) * 1.0e-6f;
        // A host's ports start at the declared defaults: only a port that moves from there is a
        // host's change, so a state restored before the first block is not overwritten.
        channel.lastPortValue = plainValue (channel, channel.parameter->getDefaultValue());
        channel.portValueSeen = channel.lastPortValue;
        for (auto& slot : channel.reported)
            slot = noValue;
    }
}

ParameterPortBridge::~ParameterPortBridge() = default;

void ParameterPortBridge::connect (std::size_t index, const float* port) noexcept
{
    if (index < count)
        channels[index].port = port;
}

void ParameterPortBridge::applyHostChanges() noexcept
{
    for (std::size_t i = 0; i < count; ++i)
    {
        auto& channel = channels[i];
        if (channel.port == nullptr)
            continue;
        const auto value = *channel.port;
        if (value == channel.lastPortValue || ! std::isfinite (value))
            continue;
        channel.lastPortValue = value;

        if (! consumeEcho (channel, value))
            relay.set (static_cast<int> (i), normalisedValue (channel, value));
        // Published after the parameter: the UI never sees the new port with the old parameter.
        channel.portValueSeen.store (value, std::memory_order_release);
    }
}

bool ParameterPortBridge::consumeEcho (Channel& channel, float value) noexcept
{
    for (auto& slot : channel.reported)
    {
        auto reported = slot.load (std::memory_order_acquire);
        if (! std::isnan (reported) && near (reported, value, channel.tolerance)
            && slot.compare_exchange_strong (reported, noValue))
            return true;
    }
    return false;
}

ParameterPortBridge::Report ParameterPortBridge::changeToReport (std::size_t index)
{
    auto& channel = channels[index];
    const auto port = channel.portValueSeen.load (std::memory_order_acquire);
    const auto value = plainValue (channel, channel.parameter->getValue());
    if (near (value, port, channel.tolerance))
        return {};
    if (channel.hasReported && channel.lastReported == value && channel.portWhenReported == port)
        return {}; // reported; the host has not answered yet

    channel.reported[channel.nextReportSlot].store (value, std::memory_order_release);
    channel.nextReportSlot = (channel.nextReportSlot + 1) % echoSlots;
    channel.hasReported = true;
    channel.lastReported = value;
    channel.portWhenReported = port;
    return { true, value };
}

float ParameterPortBridge::plainValue (const Channel& channel, float normalised) noexcept
{
    return channel.ranged != nullptr ? channel.ranged->convertFrom0to1 (normalised) : normalised;
}

float ParameterPortBridge::normalisedValue (const Channel& channel, float plain) noexcept
{
    return channel.ranged != nullptr ? channel.ranged->convertTo0to1 (plain) : juce::jlimit (0.0f, 1.0f, plain);
}
} // namespace tamo::plugins::hushwell::lv2
