#pragma once

#include "plugins/Hushwell/lv2/ParameterPortBridge.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>

namespace juce
{
class AudioProcessor;
class AudioProcessorParameter;
} // namespace juce

namespace tamo::core
{
class ProcessorBase;
}

namespace tamo::plugins::hushwell::lv2
{
/** One plug-in instance as the host sees it: JUCE's LV2 wrapper, plus what that wrapper does not
    give hosts.

    - A control port per parameter after the wrapper's own ports, so a host's generic controls,
      automation lanes and scripts show and set the real values (the wrapper offers parameters only
      as LV2 properties, which many hosts cannot show).
    - The power switch: the wrapper sets the bypass parameter from lv2:enabled on every block,
      which undid the editor's switch at once and told its listeners on the audio thread. The
      wrapper runs with the bypass hidden from it and the plug-in always enabled; the host's enabled
      port still switches the plug-in when the host moves it.
    - The wrapper's property messages for parameters are taken out of its output: the ports carry
      those values now, and hosts that get messages for undeclared properties complain per block.
    - Hosts that connect only audio and control ports (PipeWire's filter-chain, lv2apply): the
      sequence, latency and free-wheeling ports are optional, and where one is not connected the
      wrapper is given one of ours (an empty sequence in, a scratch sequence out, a scratch latency,
      free wheeling off), so it never sees a null port. */
class Instance
{
public:
    Instance (const LV2_Descriptor& wrapper, LV2_Handle wrapperInstance, core::ProcessorBase& processor,
              const LV2_URID_Map& map);

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    LV2_Handle wrapperHandle() const noexcept { return wrapperInstance; }
    juce::AudioProcessor& audioProcessor() const noexcept { return processor; }
    const LV2_Descriptor& wrapperDescriptor() const noexcept { return wrapper; }
    ParameterPortBridge& parameterPorts() noexcept { return bridge; }
    std::uint32_t firstParameterPort() const noexcept { return parameterPortBase; }

    void connect (std::uint32_t port, void* data) noexcept;
    /** The host's activate and deactivate: the parameter changes the host's ports make reach their
        listeners from the message thread while active. */
    void activate();
    void deactivate();
    void run (std::uint32_t frames) noexcept;

private:
    void connectSubstitute (std::uint32_t port) noexcept;
    void followHostEnable() noexcept;
    void removeParameterMessages() noexcept;

    const LV2_Descriptor& wrapper;
    const LV2_Handle wrapperInstance;
    juce::AudioProcessor& processor;
    core::ProcessorBase& base;
    juce::AudioProcessorParameter* const bypass;
    const int bypassIndex;
    ParameterPortBridge bridge;

    // The wrapper's ports are the audio ports, then sequence in, sequence out, latency, free
    // wheeling and enabled; the parameter ports follow.
    const std::uint32_t sequenceInPort, sequenceOutPort, latencyPort, freeWheelingPort, enabledPort, parameterPortBase;

    // What the wrapper is connected to in place of the optional ports the host leaves out: its
    // output has room for a message per parameter and its state note (the Turtle's minimum size).
    static constexpr std::uint32_t scratchSequenceBytes = 8552;
    LV2_Atom_Sequence emptyInput{};
    alignas (LV2_Atom_Sequence) std::array<std::uint8_t, scratchSequenceBytes> scratchOutput{};
    float scratchLatency = 0.0f;
    float freeWheelingOff = 0.0f;

    const float* hostEnabled = nullptr;
    bool lastHostEnabled = true;
    float enabledForWrapper = 1.0f;
    LV2_Atom_Sequence* output = nullptr;
    const LV2_URID atomObject, atomBlank, patchSet;
};
} // namespace tamo::plugins::hushwell::lv2
