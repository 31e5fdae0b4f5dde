#pragma once

#include "core/ParameterChangeRelay.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

namespace juce
{
class AudioProcessor;
class AudioProcessorParameter;
class RangedAudioParameter;
} // namespace juce

namespace tamo::plugins::hushwell::lv2
{
/** The LV2 control ports that show the processor's parameters to the host, one per parameter in
    the processor's order (the order the Turtle declares them in).

    Two paths meet here. The host moves a port (its own controls, automation, a restored session):
    the parameter follows before the next block. The editor, a preset or a restored state moves a
    parameter: the host cannot see that through an input port, so the plug-in's UI reports the new
    value with its write function and the host sets the port to it. That port change is an echo of
    the parameter, not a new value; it is recognised and not applied, so a knob being dragged is
    never pulled back to a value it already left.

    All values here are the parameters' own units (Hz, dB, 0/1), as the ports carry them. */
class ParameterPortBridge
{
public:
    explicit ParameterPortBridge (juce::AudioProcessor& processor);
    ~ParameterPortBridge();

    ParameterPortBridge (const ParameterPortBridge&) = delete;
    ParameterPortBridge& operator= (const ParameterPortBridge&) = delete;

    std::size_t size() const noexcept { return count; }

    /** Host thread: the port's buffer, or null when the host disconnects it. */
    void connect (std::size_t index, const float* port) noexcept;

    /** Audio thread, before each block: the ports the host moved set their parameters; their
        listeners hear of it from the message thread (changes()). */
    void applyHostChanges() noexcept;

    /** Where the audio thread's parameter changes wait for the message thread. */
    core::ParameterChangeRelay& changes() noexcept { return relay; }

    /** UI thread: calls report (index, value) for every parameter whose port does not show its
        value and that was not reported yet. */
    template <typename Report>
    void reportPluginChanges (Report&& report)
    {
        for (std::size_t i = 0; i < count; ++i)
            if (const auto value = changeToReport (i); value.has)
                report (i, value.value);
    }

private:
    static constexpr std::size_t echoSlots = 16;

    struct Channel
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        const juce::RangedAudioParameter* ranged = nullptr; // null: the value is the normalised one
        float tolerance = 0.0f;
        const float* port = nullptr;
        float lastPortValue = 0.0f;                           // audio thread
        std::atomic<float> portValueSeen{ 0.0f };             // published for the UI thread
        std::array<std::atomic<float>, echoSlots> reported{}; // awaiting the host's echo
        std::size_t nextReportSlot = 0;                       // UI thread
        float lastReported = 0.0f, portWhenReported = 0.0f;   // UI thread
        bool hasReported = false;                             // UI thread
    };

    struct Report
    {
        bool has = false;
        float value = 0.0f;
    };

    Report changeToReport (std::size_t index);
    bool consumeEcho (Channel& channel, float value) noexcept;
    static float plainValue (const Channel& channel, float normalised) noexcept;
    static float normalisedValue (const Channel& channel, float plain) noexcept;

    std::size_t count = 0;
    std::unique_ptr<Channel[]> channels;
    core::ParameterChangeRelay relay;
};
} // namespace tamo::plugins::hushwell::lv2
