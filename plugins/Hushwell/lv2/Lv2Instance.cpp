/*
 * Stands between the host and the wrapper's instance, handling some ports itself and working
 * around each block the wrapper processes. connect() keeps the parameter and enable ports here and
 * passes the others on, with buffers of its own where the host gives null for an event, latency or
 * free-wheeling port. run() then brings in the parameter ports' values, follows the host's enable
 * port, runs the wrapper and takes the patch:Set messages out of its event output. The pointers
 * stored by connect() are read again in every block.
 */
#include "plugins/Hushwell/lv2/Lv2Instance.h"

#include "core/ProcessorBase.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/patch/patch.h>

#include <cstring>

namespace tamo::plugins::hushwell::lv2
{
namespace
{
/** Atoms in a sequence start on 8-byte boundaries. */
constexpr std::uint32_t padded (std::uint32_t size) noexcept { return (size + 7u) & ~7u; }

// Audio ports come first, so their count is the index of the next port. Stereo in and out give 4:
// events in at 4 and out at 5, latency 6, free-wheeling 7, enable 8, parameters from 9.
std::uint32_t audioPorts (const juce::AudioProcessor& processor)
{
    return static_cast<std::uint32_t> (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels());
}
} // namespace

// The URIs are mapped once here, so that run() only compares numbers and need not call the host's
// map.
Instance::Instance (const LV2_Descriptor& wrapperToUse, LV2_Handle wrapperInstanceToUse,
                    core::ProcessorBase& processorToUse, const LV2_URID_Map& map)
    : wrapper (wrapperToUse)
    , wrapperInstance (wrapperInstanceToUse)
    , processor (processorToUse)
    , base (processorToUse)
    , bypass (processor.getBypassParameter())
    , bypassIndex (bypass != nullptr ? bypass->getParameterIndex() : -1)
    , bridge (processor)
    , sequenceInPort (audioPorts (processor))
    , sequenceOutPort (audioPorts (processor) + 1)
    , latencyPort (audioPorts (processor) + 2)
    , freeWheelingPort (audioPorts (processor) + 3)
    , enabledPort (audioPorts (processor) + 4)
    , parameterPortBase (audioPorts (processor) + 5)
    , atomObject (map.map (map.handle, LV2_ATOM__Object))
    , atomBlank (map.map (map.handle, LV2_ATOM__Blank))
    , patchSet (map.map (map.handle, LV2_PATCH__Set))
{
    // The wrapper reads lv2:enabled from here; the host's port is read by followHostEnable().
    wrapper.connect_port (wrapperInstance, enabledPort, &enabledForWrapper);
    emptyInput.atom.type = map.map (map.handle, LV2_ATOM__Sequence);
    // A sequence's size counts its body header, so this is a sequence without events.
    emptyInput.atom.size = sizeof (LV2_Atom_Sequence_Body);
    for (const auto port : { sequenceInPort, sequenceOutPort, latencyPort, freeWheelingPort })
        connectSubstitute (port);
}

// Lets the wrapper run with valid storage on these four ports even if the host never connects them
// or connects null.
void Instance::connectSubstitute (std::uint32_t port) noexcept
{
    if (port == sequenceInPort)
        wrapper.connect_port (wrapperInstance, port, &emptyInput);
    else if (port == sequenceOutPort)
        wrapper.connect_port (wrapperInstance, port, scratchOutput.data());
    else if (port == latencyPort)
        wrapper.connect_port (wrapperInstance, port, &scratchLatency);
    else if (port == freeWheelingPort)
        wrapper.connect_port (wrapperInstance, port, &freeWheelingOff);
}

void Instance::connect (std::uint32_t port, void* data) noexcept
{
    if (port >= parameterPortBase)
    {
        // With four audio ports, port 11 is parameter 11 - 9 = 2.
        bridge.connect (port - parameterPortBase, static_cast<const float*> (data));
        return;
    }
    if (port == enabledPort)
    {
        hostEnabled = static_cast<const float*> (data);
        return;
    }
    // Stored even when null, which tells run() to prepare the scratch buffer and
    // removeParameterMessages() to do nothing.
    if (port == sequenceOutPort)
        output = static_cast<LV2_Atom_Sequence*> (data);
    if (data == nullptr
        && (port == sequenceInPort || port == sequenceOutPort || port == latencyPort || port == freeWheelingPort))
        connectSubstitute (port);
    else
        wrapper.connect_port (wrapperInstance, port, data);
}

void Instance::activate()
{
    bridge.changes().start();
    if (wrapper.activate != nullptr)
        wrapper.activate (wrapperInstance);
}

void Instance::deactivate()
{
    if (wrapper.deactivate != nullptr)
        wrapper.deactivate (wrapperInstance);
    // The reverse of activate(): the changes start before the wrapper is activated and stop after
    // it is deactivated.
    bridge.changes().stop();
}

void Instance::run (std::uint32_t frames) noexcept
{
    if (output == nullptr)
    {
        // As a host would: the whole buffer is offered before each block. Its events have no reader.
        auto& scratch = *reinterpret_cast<LV2_Atom_Sequence*> (scratchOutput.data());
        // Set again for each block, because the wrapper replaces the capacity with the size it
        // wrote. The atom's own header is not part of its size.
        scratch.atom.size = scratchSequenceBytes - static_cast<std::uint32_t> (sizeof (LV2_Atom));
        scratch.atom.type = 0;
    }
    bridge.applyHostChanges();
    followHostEnable();
    {
        const core::ProcessorBase::BypassHiddenOnThisThread hidden (base);
        wrapper.run (wrapperInstance, frames);
    }
    removeParameterMessages();
}

void Instance::followHostEnable() noexcept
{
    // An unconnected port counts as enabled.
    const bool enabled = hostEnabled == nullptr || *hostEnabled > 0.5f;
    if (bypass == nullptr)
    {
        enabledForWrapper = enabled ? 1.0f : 0.0f; // the wrapper's processBlockBypassed
        return;
    }
    // Only a change of the port is passed on, so a bypass set elsewhere is not overwritten in each
    // block by a port that stays at 1. The sense is inverted: enabled 0 sets bypass 1.
    if (enabled != lastHostEnabled)
    {
        lastHostEnabled = enabled;
        bridge.changes().set (bypassIndex, enabled ? 0.0f : 1.0f);
    }
    // enabledForWrapper stays 1: the wrapper does not see the bypass, processBlock applies it.
}

void Instance::removeParameterMessages() noexcept
{
    if (output == nullptr)
        return;
    // Events lie one after another from the start of the body, each padded to 8 bytes but the
    // last; the kept ones move down over the removed ones.
    auto* body = reinterpret_cast<std::uint8_t*> (&output->body);
    const auto bodySize = output->atom.size;
    std::uint32_t readAt = sizeof (LV2_Atom_Sequence_Body);
    std::uint32_t writeAt = readAt;
    std::uint32_t keptEnd = readAt;
    // Example: a patch:Set of 36 bytes at 8 takes up 40 with padding, so a 19-byte MIDI event
    // follows at 48. The first is skipped and the second moves to 8; keptEnd becomes 8 + 19 = 27.
    while (readAt + sizeof (LV2_Atom_Event) <= bodySize)
    {
        const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + readAt);
        const auto size = static_cast<std::uint32_t> (sizeof (LV2_Atom_Event)) + event->body.size;
        if (size > bodySize - readAt)
            break; // malformed: what follows is dropped
        const bool isObject = event->body.type == atomObject || event->body.type == atomBlank;
        const bool isParameterMessage =
            isObject && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == patchSet;
        if (! isParameterMessage)
        {
            // Source and target may overlap, hence memmove.
            if (writeAt != readAt)
                std::memmove (body + writeAt, body + readAt, size);
            keptEnd = writeAt + size;
            writeAt += padded (size);
        }
        readAt += padded (size);
    }
    // Leaves out the padding after the last kept event; with none kept, it is the body header
    // alone, an empty sequence.
    output->atom.size = keptEnd;
}
} // namespace tamo::plugins::hushwell::lv2
